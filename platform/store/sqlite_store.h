#pragma once
// The saved-state store on SQLite: one file, one table of typed keys, written
// in WAL mode with one transaction per frame.
//
// File layout (schema version 1, kept in PRAGMA user_version; the file is
// marked as ours by PRAGMA application_id):
//   prefs(key TEXT PRIMARY KEY, kind INTEGER, value)  WITHOUT ROWID
//   kind 0: int, value INTEGER in the 32-bit range
//   kind 1: float, value REAL (every float is exact as a double); NULL is NaN,
//           since SQLite stores a NaN as NULL
//   kind 2: string, value TEXT, bytes kept as given (embedded zeros too)
//
// A file that is not such a store (another program's database, a newer
// schema, anything in it beside the one table, damaged pages, not SQLite at
// all) is renamed aside to PATH.broken-N (its -wal, -shm and -journal beside
// it with the same N, N the first number free for all of them) and a fresh
// store starts at PATH. Nothing is ever overwritten or deleted. A missing
// file, an empty one, or an SQLite database with no tables and no marks at
// all becomes a fresh store; a new file is laid out under PATH.new-PID and
// renamed into place whole, so a kill at any moment leaves no store or a
// valid one.
//
// Only a regular file (or a link to one) is ever opened, created or moved
// aside: a folder, device, FIFO, socket or dangling link at PATH or at one of
// its side files is refused untouched. So is a store that cannot be written
// at start (a read-only file, another process holding the write lock).
//
// Each row is read in its declared kind and range; a row that holds anything
// else (an unknown kind, text in an int, a float past float range) is left
// out with a log line naming the key, so that key reads as its default. A
// wrong row never sets the whole store aside.
//
// One store is used from one thread at a time; a second store (or process)
// may open the same file and reads whole frames only. The log is moved into
// the file by a thread of the store's own (platform/store/wal_checkpointer.h),
// so no commit waits for a disk sync.
#include <memory>
#include <string>

#include "engine/store/prefs_backend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hm {

class WalCheckpointer;

class SqliteStore : public PrefsBackend {
public:
    // Opens the store at path, creating missing parent folders and a fresh
    // store when the file is missing or empty. Returns null with message
    // set when the store cannot be opened at all (folder not writable, path
    // is not a regular file, the file cannot be written, I/O error). On success message is empty, or holds a
    // warning for the caller to log: the old file was not a valid store and
    // was moved aside (the message names both paths).
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& message);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool Load(std::map<std::string, PrefValue>& out, std::string& error) override;
    // One transaction for the whole list; an empty list touches nothing.
    // On failure nothing of the list is kept and the store stays usable.
    bool Commit(const std::vector<PrefChange>& changes, std::string& error) override;

    const std::string& Path() const { return path_; }

    // The version this build writes and reads.
    static constexpr int kSchemaVersion = 1;
    // "Hmln": marks the file as a Hemline store for PRAGMA application_id.
    static constexpr int kApplicationId = 0x486d6c6e;

private:
    // Rows in one many-row upsert: 96 parameters, under SQLite's 999.
    static constexpr int kUpsertRows = 32;
    SqliteStore() = default;
    bool Prepare(std::string& error);
    void Close();

    std::string path_;
    sqlite3* db_ = nullptr;
    // Checkpoints the log on its own thread and connection, off the frame's
    // commit; null when that connection could not be opened.
    std::unique_ptr<WalCheckpointer> checkpointer_;
    // Kept for the life of the store and reset after each use.
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* upsertMany_ = nullptr;  // kUpsertRows rows at once
    sqlite3_stmt* selectAll_ = nullptr;
};

// Where the store lives unless --save says otherwise:
// $XDG_DATA_HOME/hemline/save.sqlite3 when XDG_DATA_HOME is set, non-empty
// and absolute (the XDG rule: relative values are ignored), else
// $HOME/.local/share/hemline/save.sqlite3; HOME unset or empty falls back
// to the password database's home folder, and failing that to
// hemline/save.sqlite3 under the current folder.
std::string DefaultSavePath();

}  // namespace hm
