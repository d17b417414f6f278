#include "platform/store/sqlite_store.h"

#include "platform/store/wal_checkpointer.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include "engine/core/log.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// The one table of schema version 1. Compared as text with what the file
// holds, so any other layout counts as not ours. No declared type on value:
// SQLite then applies no conversion and each value keeps the storage class
// it was bound with.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

enum Kind : int { KindInt = 0, KindFloat = 1, KindString = 2 };

// Side files SQLite keeps beside a database; they travel with it when it is
// moved aside, so a stale log never replays onto the fresh store.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// How long a write waits for another connection's lock before giving up,
// in milliseconds. Only a second process on the same file (or a reader's
// checkpoint) ever holds one; normally no wait happens.
constexpr int kBusyTimeoutMs = 1000;

// Most numbered names tried when moving a broken file aside.
constexpr int kMaxAsideNumber = 100000;

enum class OpenResult { Ok, Invalid, Failed };

// A damaged or foreign file is moved aside; anything else (no permission,
// disk full, locked) is reported without touching the file.
OpenResult Classify(int rc) {
    int primary = rc & 0xff;
    return (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? OpenResult::Invalid
                                                                   : OpenResult::Failed;
}

std::string ErrorText(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    return msg ? std::string(msg) : std::string(sqlite3_errstr(rc));
}

// Runs a statement that yields at most one integer (a pragma).
int QueryInt(sqlite3* db, const char* sql, int& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            out = 0;
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    out.clear();
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            if (text) out = reinterpret_cast<const char*>(text);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Steps a kept statement once and leaves it ready for the next use.
int StepOnce(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

// At most this many bytes of a damaged key or value go into a log line.
constexpr size_t kExcerptBytes = 80;

std::string Excerpt(const char* bytes, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && out.size() < kExcerptBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (size > kExcerptBytes) out += "...";
    return out;
}

const char* StorageName(int storage) {
    switch (storage) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "null";
    }
}

// Reads one row in its declared kind and range. False with why when the row
// holds anything else: the key then reads as its default.
bool ReadRow(sqlite3_stmt* select, PrefValue& value, std::string& why) {
    const int kindStorage = sqlite3_column_type(select, 1);
    const sqlite3_int64 kind = sqlite3_column_int64(select, 1);
    if (kindStorage != SQLITE_INTEGER || kind < KindInt || kind > KindString) {
        why = "its kind is not 0, 1 or 2";
        return false;
    }
    const int storage = sqlite3_column_type(select, 2);
    if (kind == KindInt) {
        const sqlite3_int64 v = sqlite3_column_int64(select, 2);
        if (storage != SQLITE_INTEGER) {
            why = std::string("an int holds ") + StorageName(storage);
            return false;
        }
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            why = "the int " + std::to_string(v) + " is outside the 32-bit range";
            return false;
        }
        value = PrefValue::Int(static_cast<int32_t>(v));
        return true;
    }
    if (kind == KindFloat) {
        if (storage == SQLITE_NULL) {  // how SQLite keeps a NaN
            value = PrefValue::Float(std::numeric_limits<float>::quiet_NaN());
            return true;
        }
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) {
            why = std::string("a float holds ") + StorageName(storage);
            return false;
        }
        const double v = sqlite3_column_double(select, 2);
        // Infinities are written as such; a finite value past float range is not ours.
        if (!std::isinf(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", v);
            why = std::string("the float ") + text + " is outside the float range";
            return false;
        }
        value = PrefValue::Float(static_cast<float>(v));
        return true;
    }
    if (storage != SQLITE_TEXT) {
        why = std::string("a string holds ") + StorageName(storage);
        return false;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
    value = PrefValue::String(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select, 2))));
    return true;
}

// Reads every row with the kept select statement. Returns an SQLite code.
// A row that does not hold its kind in range is left out (the key reads as
// its default) and named in skipped; it never makes the whole store invalid.
int ReadAll(sqlite3* db, sqlite3_stmt* select, std::map<std::string, PrefValue>& out, std::string& error,
            std::vector<std::string>* skipped) {
    out.clear();
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        PrefValue value;
        std::string why;
        if (sqlite3_column_type(select, 0) != SQLITE_TEXT) why = "its key is not text";
        else if (ReadRow(select, value, why)) {
            out[std::move(key)] = std::move(value);
            continue;
        }
        if (skipped) skipped->push_back("key '" + Excerpt(key.data(), key.size()) + "': " + why);
    }
    sqlite3_reset(select);
    if (rc != SQLITE_DONE) {
        error = ErrorText(db, rc);
        return rc;
    }
    return SQLITE_OK;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status: a dangling link still occupies the name.
    return fs::exists(fs::symlink_status(path, ec));
}

// What sits at a path. The store only ever opens, creates or moves aside a
// regular file (a link to one is followed); anything else is refused
// untouched.
enum class Node { Missing, Regular, Other };

Node NodeAt(const std::string& path, std::string& what) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) return Node::Regular;
        what = S_ISDIR(st.st_mode)    ? "a folder"
               : S_ISFIFO(st.st_mode) ? "a named pipe (FIFO)"
               : S_ISSOCK(st.st_mode) ? "a socket"
               : S_ISCHR(st.st_mode)  ? "a character device"
               : S_ISBLK(st.st_mode)  ? "a block device"
                                      : "not a regular file";
        return Node::Other;
    }
    const int err = errno;
    struct stat lst;
    if (err == ENOENT && lstat(path.c_str(), &lst) == 0) {
        what = "a link to nothing";
        return Node::Other;
    }
    if (err == ENOENT) return Node::Missing;
    what = std::string("cannot be looked at (") + std::strerror(err) + ")";
    return Node::Other;
}

// Reads up to size bytes from the start of a regular file without ever
// blocking: the file is opened non-blocking and checked again once open, so
// a FIFO swapped in after NodeAt cannot hang the game. -1 when it cannot be
// read or is not a regular file.
long ReadHead(const std::string& path, char* head, size_t size) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    long got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        got = 0;
        while (static_cast<size_t>(got) < size) {
            const ssize_t n = read(fd, head + got, size - static_cast<size_t>(got));
            if (n <= 0) break;
            got += n;
        }
    }
    close(fd);
    return got;
}

// True for a missing or empty file and for one that starts with SQLite's
// 16-byte magic and is at least one header (100 bytes) long.
bool LooksLikeSqlite(const std::string& path) {
    char head[100];
    const long got = ReadHead(path, head, sizeof head);
    if (got < 0) return true;  // missing, or unreadable: SQLite reports which
    if (got == 0) return true;
    return got == static_cast<long>(sizeof head) && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// A side file that is missing, empty or all zeros holds nothing: what a
// kill while SQLite was first laying out a file leaves behind.
bool HoldsNothing(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    bool nothing = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[4096];
    while (nothing) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) nothing = false;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && nothing; ++i) nothing = buf[i] == 0;
    }
    close(fd);
    return nothing;
}

// Renames without ever replacing an existing file. Returns 0 or an errno.
int RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    // File systems without the no-replace rename: a hard link also fails on
    // an existing name.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // No hard links either (FAT and friends): check, then rename.
    if (Exists(to)) return EEXIST;
    if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
    return errno;
}

// Moves path and its side files to path.broken-N, N the first number free
// for all of them. False with error when something could not be moved.
bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
    for (int n = 1; n <= kMaxAsideNumber; ++n) {
        std::string base = path + ".broken-" + std::to_string(n);
        bool taken = Exists(base);
        for (const char* suffix : kSideSuffixes) taken = taken || Exists(base + suffix);
        if (taken) continue;
        // A missing main file (only its log was left) moves just the side files.
        int err = Exists(path) ? RenameNoReplace(path, base) : 0;
        if (err == EEXIST) continue;  // taken since we looked
        if (err != 0) {
            error = "could not move " + path + " to " + base + ": " + std::strerror(err);
            return false;
        }
        for (const char* suffix : kSideSuffixes) {
            if (!Exists(path + suffix)) continue;
            err = RenameNoReplace(path + suffix, base + suffix);
            if (err != 0) {
                error = "moved " + path + " to " + base + " but could not move " + path + suffix +
                        ": " + std::strerror(err);
                return false;
            }
        }
        aside = base;
        return true;
    }
    error = "no free name " + path + ".broken-N to move it to";
    return false;
}

// A fresh store is laid out under this name beside its path and renamed
// into place once whole, so a kill at any moment leaves either no store or
// a valid one. The process id keeps two games starting at once apart.
std::string CreatingName(const std::string& path) { return path + ".new-" + std::to_string(getpid()); }

void RemoveWithSideFiles(const std::string& path) {
    unlink(path.c_str());
    for (const char* suffix : kSideSuffixes) unlink((path + suffix).c_str());
}

// Removes what games killed while making a store left: PATH.new-PID files
// (and their side files) whose process is gone. A live one is another game
// making the store at this moment, and is left to it.
void RemoveStaleCreations(const std::string& path) {
    const fs::path p(path);
    const std::string prefix = p.filename().string() + ".new-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        const std::string suffix = end;
        const bool side = suffix.empty() || suffix == "-wal" || suffix == "-shm" || suffix == "-journal";
        if (pid <= 0 || end == rest.c_str() || !side) continue;
        if (pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        std::error_code removeError;
        if (entry.is_regular_file(removeError)) fs::remove(entry.path(), removeError);
    }
}

// Makes an empty store at path, which is missing or an empty regular file.
// False with reason when it cannot be made; path is then as it was.
bool CreateFresh(const std::string& path, std::string& reason) {
    const std::string temp = CreatingName(path);
    RemoveStaleCreations(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string mode;
    if (rc == SQLITE_OK) {
        const std::string setup = std::string("BEGIN; ") + kCreateTable + "; PRAGMA application_id=" +
                                  std::to_string(SqliteStore::kApplicationId) + "; PRAGMA user_version=" +
                                  std::to_string(SqliteStore::kSchemaVersion) + "; COMMIT;";
        rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    }
    // WAL is a mark in the file's header, kept after the connection closes.
    if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
    if (rc == SQLITE_OK && mode != "wal") {
        reason = "the file system does not allow WAL mode";
        sqlite3_close_v2(db);
        RemoveWithSideFiles(temp);
        return false;
    }
    if (rc != SQLITE_OK) reason = "could not create the store: " + ErrorText(db, rc);
    // Closing the only connection folds the log into the file and removes it.
    const int closed = sqlite3_close(db);
    if (rc == SQLITE_OK && closed != SQLITE_OK) {
        rc = closed;
        reason = std::string("could not create the store: ") + sqlite3_errstr(closed);
    }
    if (rc != SQLITE_OK) {
        RemoveWithSideFiles(temp);
        return false;
    }
    std::string what;
    int err = 0;
    if (NodeAt(path, what) == Node::Missing) {
        err = RenameNoReplace(temp, path);
        // Another game made the store meanwhile: use that one.
        if (err == EEXIST) err = 0;
    } else if (std::rename(temp.c_str(), path.c_str()) != 0) {  // over an empty file: nothing is lost
        err = errno;
    }
    RemoveWithSideFiles(temp);
    if (err != 0) {
        reason = "could not move the new store into place: " + std::string(std::strerror(err));
        return false;
    }
    return true;
}

// Exactly what a store holds in sqlite_schema: its one table and nothing
// else (no index, trigger or view).
bool SchemaIsOurs(sqlite3* db, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &stmt, nullptr);
    int rows = 0;
    bool ours = rc == SQLITE_OK;
    while (ours && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [stmt](int column) {
            const unsigned char* t = sqlite3_column_text(stmt, column);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        ours = ++rows == 1 && text(0) == "table" && text(1) == "prefs" && text(2) == "prefs" &&
               text(3) == kCreateTable;
    }
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
    sqlite3_finalize(stmt);
    return ours && rows == 1;
}

}  // namespace

SqliteStore::~SqliteStore() { Close(); }

void SqliteStore::Close() {
    checkpointer_.reset();  // its thread and connection go first
    for (sqlite3_stmt** stmt : {&begin_, &commit_, &rollback_, &deleteAll_, &upsert_, &upsertMany_, &selectAll_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    // The last connection to close checkpoints the log into the file.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteStore::Prepare(std::string& error) {
    // kUpsertRows rows in one statement: the statement's own start and end
    // (most of a one-row upsert's cost) paid once for the lot.
    std::string many = "INSERT INTO prefs(key, kind, value) VALUES(?, ?, ?)";
    for (int row = 1; row < kUpsertRows; ++row) many += ", (?, ?, ?)";
    many += " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
    struct Item {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Item items[] = {
        // IMMEDIATE takes the write lock at the start, so a busy file shows
        // before any change is applied.
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&deleteAll_, "DELETE FROM prefs"},
        {&upsert_,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&upsertMany_, many.c_str()},
        {&selectAll_, "SELECT key, kind, value FROM prefs"},
    };
    for (const Item& item : items) {
        int rc = sqlite3_prepare_v3(db_, item.sql, -1, SQLITE_PREPARE_PERSISTENT, item.stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = ErrorText(db_, rc);
            return false;
        }
    }
    return true;
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& message) {
    message.clear();
    if (path.empty()) {
        message = "saved state: no file path given";
        return nullptr;
    }
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            message = "saved state " + path + ": could not create folder " + parent.string() + ": " +
                      ec.message();
            return nullptr;
        }
    }
    // Looked at before anything opens them: a FIFO would block the open, a
    // device would be read and written as if it were a store.
    for (const std::string& file : {path, path + "-wal", path + "-shm", path + "-journal"}) {
        std::string what;
        if (NodeAt(file, what) != Node::Other) continue;
        message = "saved state " + path + ": " + (file == path ? "" : file + " ") + "is " + what +
                  ", not a regular file; nothing was changed";
        return nullptr;
    }

    // Tries once; on an invalid file, reason says what is wrong with it.
    auto attempt = [&path](std::unique_ptr<SqliteStore>& out, std::string& reason) -> OpenResult {
        // A file that is not SQLite at all is judged before SQLite opens it:
        // SQLite looks at a -wal beside it first and would rewrite the -shm
        // of a file that is about to be kept aside.
        if (!LooksLikeSqlite(path)) {
            reason = "it is not an SQLite database";
            return OpenResult::Invalid;
        }
        std::string what;
        const Node node = NodeAt(path, what);
        if (node == Node::Other) {
            reason = "it is " + what + ", not a regular file";
            return OpenResult::Failed;
        }
        std::error_code sizeError;
        const uintmax_t size = node == Node::Missing ? 0 : fs::file_size(path, sizeError);
        if (node == Node::Missing || (!sizeError && size == 0)) {
            // SQLite deletes the log beside a missing or empty file, and a
            // fresh store would write over it: a log that holds something is
            // kept. One of zeros is what a kill during SQLite's first write leaves.
            for (const char* suffix : {"-wal", "-journal"}) {
                if (!HoldsNothing(path + suffix)) {
                    reason = std::string("it is empty but has a leftover ") + suffix + " file";
                    return OpenResult::Invalid;
                }
            }
            for (const char* suffix : {"-wal", "-journal"}) unlink((path + suffix).c_str());
            if (!CreateFresh(path, reason)) return OpenResult::Failed;
        }
        std::unique_ptr<SqliteStore> store(new SqliteStore());
        store->path_ = path;
        int rc = sqlite3_open_v2(path.c_str(), &store->db_, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            reason = ErrorText(store->db_, rc);
            return Classify(rc);
        }
        sqlite3* db = store->db_;
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the file is known to be ours, closing must not checkpoint
        // (write) into it: a file moved aside keeps its bytes as found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Nothing a file brings along runs: no triggers, no views, no
        // functions named in its schema, no writes to the schema itself.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        // SQLite opens a file it may not write read-only without a word.
        if (sqlite3_db_readonly(db, "main") == 1) {
            reason = "it cannot be written (the file is read-only)";
            return OpenResult::Failed;
        }

        auto fail = [&](int code, const std::string& what) {
            reason = what;
            return Classify(code);
        };
        int appId = 0, version = 0, objects = 0;
        if ((rc = QueryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK ||
            (rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
            (rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK) {
            return fail(rc, ErrorText(db, rc));
        }

        if (appId == 0 && version == 0 && objects == 0) {
            // An SQLite file with nothing in it at all: lay out a fresh store
            // in place. One transaction, so a kill leaves it as it was.
            std::string mode;
            if ((rc = QueryText(db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
                return fail(rc, ErrorText(db, rc));
            if (mode != "wal") return fail(SQLITE_CANTOPEN, "the file system does not allow WAL mode");
            std::string setup = std::string("BEGIN; ") + kCreateTable + "; PRAGMA application_id=" +
                                std::to_string(kApplicationId) + "; PRAGMA user_version=" +
                                std::to_string(kSchemaVersion) + "; COMMIT;";
            if ((rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
                std::string what = ErrorText(db, rc);
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return fail(rc, "could not create the store: " + what);
            }
            version = kSchemaVersion;
            appId = kApplicationId;
        }

        if (appId != kApplicationId) return fail(SQLITE_NOTADB, "it is an SQLite database of another program");
        if (version > kSchemaVersion) {
            return fail(SQLITE_NOTADB, "it was written by a newer version of the game (schema " +
                                           std::to_string(version) + ", this build reads " +
                                           std::to_string(kSchemaVersion) + ")");
        }
        // Later schema versions migrate older files here, one step at a
        // time, before the layout check below.
        if (version < 1) {
            return fail(SQLITE_NOTADB, "unknown schema version " + std::to_string(version));
        }
        const bool ours = SchemaIsOurs(db, rc);
        if (rc != SQLITE_OK) return fail(rc, ErrorText(db, rc));
        if (!ours) {
            return fail(SQLITE_NOTADB,
                        "its layout is not the store's (it must hold the one table prefs and nothing else)");
        }

        // Reads every page once; a store holds a few thousand keys at most.
        std::string check;
        if ((rc = QueryText(db, "PRAGMA quick_check", check)) != SQLITE_OK) return fail(rc, ErrorText(db, rc));
        if (check != "ok") return fail(SQLITE_CORRUPT, "it is damaged (" + check + ")");

        std::string mode;
        if ((rc = QueryText(db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
            return fail(rc, ErrorText(db, rc));
        if (mode != "wal") return fail(SQLITE_CANTOPEN, "the file system does not allow WAL mode");
        // NORMAL in WAL mode syncs only at checkpoints, not at each commit.
        // A commit is complete once its log frames are written to the file,
        // which the kernel keeps when the process is killed or crashes; a
        // power cut may lose the last few frames' commits but never leaves a
        // half transaction (log frames are checksummed and replayed only up
        // to the last whole commit). FULL would add a disk sync to every
        // frame, 60 a second.
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc, ErrorText(db, rc));

        std::string error;
        if (!store->Prepare(error)) return fail(SQLITE_NOTADB, "its table cannot be used: " + error);
        std::map<std::string, PrefValue> rows;
        if ((rc = ReadAll(db, store->selectAll_, rows, error, nullptr)) != SQLITE_OK) {
            return fail(rc, "reading it failed: " + error);
        }
        // A store that cannot be written would lose every save quietly:
        // take the write lock once now (another game holding it, a file
        // system gone read-only) and give it back unchanged.
        if ((rc = StepOnce(store->begin_)) != SQLITE_DONE) {
            const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
            return fail(SQLITE_CANTOPEN, "it cannot be written (" +
                                             (busy ? std::string("another program holds its lock")
                                                   : ErrorText(db, rc)) +
                                             ")");
        }
        StepOnce(store->rollback_);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        // Checkpoints off the frame; without the second connection SQLite's
        // automatic ones stay. A log longer than this is cut back once a
        // checkpoint has taken it in.
        std::string ckptError;
        store->checkpointer_ = WalCheckpointer::Start(path, ckptError);
        if (store->checkpointer_) store->checkpointer_->Watch(db);
        sqlite3_exec(db, "PRAGMA journal_size_limit=8388608", nullptr, nullptr, nullptr);
        out = std::move(store);
        return OpenResult::Ok;
    };

    std::unique_ptr<SqliteStore> store;
    std::string reason;
    OpenResult result = attempt(store, reason);
    if (result == OpenResult::Ok) return store;
    if (result == OpenResult::Failed) {
        message = "saved state " + path + ": could not open: " + reason;
        return nullptr;
    }
    // The failed attempt's connection is closed by now (its store was
    // dropped), so the file can be moved.
    std::string aside, error;
    if (!MoveAside(path, aside, error)) {
        message = "saved state " + path + " is not a valid store (" + reason + ") and " + error;
        return nullptr;
    }
    std::string reason2;
    if (attempt(store, reason2) != OpenResult::Ok) {
        message = "saved state " + path + " is not a valid store (" + reason + "), moved it to " + aside +
                  ", but a fresh store could not be made: " + reason2;
        return nullptr;
    }
    message = "saved state " + path + " is not a valid store (" + reason + "); kept it as " + aside +
              " and started a fresh store";
    return store;
}

bool SqliteStore::Load(std::map<std::string, PrefValue>& out, std::string& error) {
    if (!db_) {
        error = "saved state " + path_ + ": store is closed";
        return false;
    }
    std::string what;
    std::vector<std::string> skipped;
    if (ReadAll(db_, selectAll_, out, what, &skipped) != SQLITE_OK) {
        out.clear();
        error = "saved state " + path_ + ": could not read: " + what;
        return false;
    }
    for (const std::string& line : skipped) Log::Warning("saved state " + path_ + ": " + line + "; it reads as its default");
    return true;
}

namespace {

// Binds one write's key, kind and value at parameters first..first+2.
void BindChange(sqlite3_stmt* stmt, int first, const PrefChange& change) {
    const PrefValue& v = change.value;
    sqlite3_bind_text64(stmt, first, change.key.data(), change.key.size(), SQLITE_STATIC, SQLITE_UTF8);
    switch (v.type) {
        case PrefValue::Type::Int:
            sqlite3_bind_int(stmt, first + 1, KindInt);
            sqlite3_bind_int(stmt, first + 2, v.i);
            break;
        case PrefValue::Type::Float:
            sqlite3_bind_int(stmt, first + 1, KindFloat);
            // SQLite keeps NaN as NULL; said so explicitly here.
            if (std::isnan(v.f)) sqlite3_bind_null(stmt, first + 2);
            else sqlite3_bind_double(stmt, first + 2, static_cast<double>(v.f));
            break;
        case PrefValue::Type::String:
            sqlite3_bind_int(stmt, first + 1, KindString);
            sqlite3_bind_text64(stmt, first + 2, v.s.data(), v.s.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
    }
}

}  // namespace

bool SqliteStore::Commit(const std::vector<PrefChange>& changes, std::string& error) {
    if (changes.empty()) return true;
    if (!db_) {
        error = "saved state " + path_ + ": store is closed";
        return false;
    }
    int rc = StepOnce(begin_);
    if (rc != SQLITE_DONE) {
        error = "saved state " + path_ + ": could not start saving: " + ErrorText(db_, rc);
        return false;
    }
    // Runs of writes between delete-alls go kUpsertRows at a time through the
    // many-row statement (rows are applied in order, so a key written twice
    // keeps its last value), the rest one by one.
    const PrefChange* failed = nullptr;
    for (size_t at = 0; at < changes.size() && !failed;) {
        const PrefChange& change = changes[at];
        if (change.deleteAll) {
            rc = StepOnce(deleteAll_);
            if (rc != SQLITE_DONE) failed = &change;
            ++at;
            continue;
        }
        size_t run = 0;
        while (run < static_cast<size_t>(kUpsertRows) && at + run < changes.size() && !changes[at + run].deleteAll) ++run;
        sqlite3_stmt* stmt = run == static_cast<size_t>(kUpsertRows) ? upsertMany_ : upsert_;
        const size_t rows = stmt == upsertMany_ ? run : 1;
        for (size_t r = 0; r < rows; ++r) BindChange(stmt, static_cast<int>(3 * r) + 1, changes[at + r]);
        rc = StepOnce(stmt);
        // The bound text belongs to the caller; drop it now.
        sqlite3_clear_bindings(stmt);
        // A failing many-row statement names its first key.
        if (rc != SQLITE_DONE) failed = &change;
        at += rows;
    }
    if (!failed) rc = StepOnce(commit_);
    if (rc == SQLITE_DONE) return true;

    error = "saved state " + path_ + ": could not save " + std::to_string(changes.size()) + " changes";
    if (failed) error += failed->deleteAll ? " (at delete all)" : " (at key '" + failed->key + "')";
    error += ": " + ErrorText(db_, rc);
    // A failed COMMIT can leave the transaction open; end it so the next
    // frame starts clean and nothing of this one is kept.
    if (!sqlite3_get_autocommit(db_)) StepOnce(rollback_);
    return false;
}

std::string DefaultSavePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "hemline" / "save.sqlite3").string();
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home && home[0]) return (fs::path(home) / ".local" / "share" / "hemline" / "save.sqlite3").string();
    return (fs::path("hemline") / "save.sqlite3").string();
}

}  // namespace hm
