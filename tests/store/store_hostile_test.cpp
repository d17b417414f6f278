// Hostile and broken files at the store's path, one table of cases each way:
// what is not a regular file, or cannot be written, is refused with a message
// and left exactly as it was; rows of the wrong type or range read as the
// key's default without costing the rest; a schema with anything beside the
// one table is set aside unrun; what a kill during creation leaves opens as a
// new store.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/store/prefs.h"
#include "app/runtime.h"
#include "platform/store/sqlite_store.h"
#include "store/store_test_util.h"

namespace hm {
namespace {

using test::FileExists;
using test::Set;
using test::TempFolder;
using Keys = std::map<std::string, PrefValue>;

// A closed store at path holding Good = 7 and Other = "kept".
void MakeStore(const std::string& path) {
    // Both helpers return void because a gtest ASSERT can only return from a void function. A
    // failure here ends the helper, not the test that called it.
    std::string message, error;
    auto store = SqliteStore::Open(path, message);
    ASSERT_TRUE(store) << message;
    // Both keys go in through one commit, and the store closes when the pointer goes out of scope,
    // so callers can then edit the file or reopen it.
    ASSERT_TRUE(store->Commit({Set("Good", PrefValue::Int(7)), Set("Other", PrefValue::String("kept"))}, error))
        << error;
}

// Runs SQL on a file behind the store's back, as an editing tool would.
void RawSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    // SQLite leaves err null on success, and streaming a null char pointer is undefined, hence the
    // fallback to an empty string. sqlite3_free accepts null too.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
    // Closing matters to callers that read the file next: in WAL mode the last connection to close
    // normally folds the log into the main file.
    sqlite3_close(db);
}

// A listening Unix socket at path, closed (the name stays) on return.
void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating zero. A longer path would be cut short
    // by snprintf, and the socket would appear under another name.
    ASSERT_LT(path.size(), sizeof addr.sun_path) << "the temp path is too long for a socket";
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // It is bind that creates the file at the path. Closing the descriptor does not unlink it.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
}

// ---------------------------------------------------------------- refused

struct RefusedCase {
    const char* name;
    // Runs on a path in a fresh folder where nothing exists yet. An ASSERT inside it only leaves
    // the lambda; the test goes on to its own lstat, which fails if nothing was made.
    std::function<void(const std::string& path)> make;
    const char* message;  // in the refusal
    bool rootIgnores = false;  // root writes read-only files, so the case does not apply
};

// Each message is a substring of the refusal. For links it describes what the link leads to:
// /dev/null is reported as a character device, and the relative target gone.sqlite3 resolves
// inside the temp folder, where no such file exists.
const RefusedCase kRefused[] = {
    {"a named pipe (it must not hang)", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     "is a named pipe (FIFO), not a regular file"},
    {"a socket", [](const std::string& p) { MakeSocket(p); }, "is a socket, not a regular file"},
    {"a folder", [](const std::string& p) { ASSERT_TRUE(std::filesystem::create_directory(p)); },
     "is a folder, not a regular file"},
    {"a link to a character device",
     [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }, "is a character device"},
    {"a link to nothing", [](const std::string& p) { ASSERT_EQ(symlink("gone.sqlite3", p.c_str()), 0); },
     "is a link to nothing"},
    {"a valid store with a named pipe as its log",
     [](const std::string& p) {
         MakeStore(p);
         // The main file is valid here, so only the pipe beside it can cause the refusal. mkfifo
         // fails if the name is taken, so this also needs the closed store to have left no log
         // behind.
         ASSERT_EQ(mkfifo((p + "-wal").c_str(), 0600), 0);
     },
     "-wal is a named pipe (FIFO)"},
    {"a read-only store",
     [](const std::string& p) {
         MakeStore(p);
         // 0400 leaves the owner read access only: the content is a good store, and being unable
         // to write it is the sole reason to refuse.
         ASSERT_EQ(chmod(p.c_str(), 0400), 0);
     },
     "it cannot be written", true},
};

TEST(HostileStore, WhatIsNotAWritableRegularFileIsRefusedAndLeftAsItWas) {
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.name);
        // The effective user id is the one that decides whether permission bits are bypassed. Only
        // the row that sets rootIgnores is skipped.
        if (c.rootIgnores && geteuid() == 0) continue;
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        c.make(path);
        struct stat before, after;
        // lstat looks at the link itself, where stat would follow it: it would describe /dev/null
        // for one case and fail outright for the link to nothing.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        std::string message;
        auto store = SqliteStore::Open(path, message);
        EXPECT_FALSE(store);
        // The refusal has to name the full path as well as the reason, so the user can find the
        // file.
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        ASSERT_EQ(lstat(path.c_str(), &after), 0) << "the file was moved";
        // A file moved away and replaced by a new one would normally have another inode, even if
        // its type and permissions matched. The mode check below covers both the file type and the
        // permission bits.
        EXPECT_EQ(before.st_ino, after.st_ino) << "something else now sits at the path";
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_FALSE(FileExists(path + ".broken-1")) << "nothing may be set aside";
        EXPECT_FALSE(FileExists(path + "-journal"));
    }
}

TEST(HostileStore, AStoreAnotherProgramHoldsLockedIsRefusedAtStart) {
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    MakeStore(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would put off locking until the first
    // statement, and the open below would meet no lock.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string message;
    auto store = SqliteStore::Open(path, message);
    EXPECT_FALSE(store);
    EXPECT_NE(message.find("another program holds its lock"), std::string::npos) << message;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(FileExists(path + ".broken-1"));
    // The same path opens once the lock is gone, which shows that the refusal was about the lock
    // and left the content usable.
    store = SqliteStore::Open(path, message);
    ASSERT_TRUE(store) << message;
    Keys keys;
    std::string error;
    ASSERT_TRUE(store->Load(keys, error)) << error;
    EXPECT_EQ(keys["Good"], PrefValue::Int(7)) << "the store was not touched";
}

// ---------------------------------------------------------------- wrong rows

struct RowCase {
    const char* name;
    const char* insert;  // the damaged row, key 'Bad'
    // Matched as a substring, and expected in exactly one log line.
    const char* log;     // what the log line says about it
};

// Kind 0 is an int, 1 a float and 2 a string. Several values would look valid after a careless
// conversion: 4294967296 is 2^32, which cut to 32 bits becomes 0, so as a kind it would pass for
// an int holding 5. Likewise SQLite turns the text 'zero' into 0 and 2.5 into 2 when asked for an
// integer, and 1e300 is far above the float maximum of about 3.4e38.
const RowCase kRows[] = {
    {"a kind past 32 bits", "INSERT INTO prefs VALUES('Bad', 4294967296, 5)", "its kind is not 0, 1 or 2"},
    {"a kind that is text", "INSERT INTO prefs VALUES('Bad', 'zero', 5)", "its kind is not 0, 1 or 2"},
    {"an unknown kind", "INSERT INTO prefs VALUES('Bad', 7, 5)", "its kind is not 0, 1 or 2"},
    {"text in an int", "INSERT INTO prefs VALUES('Bad', 0, 'zero')", "an int holds text"},
    {"an int past 32 bits", "INSERT INTO prefs VALUES('Bad', 0, 4294967296)", "outside the 32-bit range"},
    {"a real number in an int", "INSERT INTO prefs VALUES('Bad', 0, 2.5)", "an int holds a real number"},
    {"a float past float range", "INSERT INTO prefs VALUES('Bad', 1, 1e300)", "outside the float range"},
    {"text in a float", "INSERT INTO prefs VALUES('Bad', 1, 'one')", "a float holds text"},
    {"a blob in a string", "INSERT INTO prefs VALUES('Bad', 2, x'00ff')", "a string holds a blob"},
    {"null in a string", "INSERT INTO prefs VALUES('Bad', 2, NULL)", "a string holds null"},
};

TEST(HostileStore, ARowOfTheWrongTypeOrRangeReadsAsTheDefaultAndTheRestIsKept) {
    Log::SetEcho(false);
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        MakeStore(path);
        RawSql(path, c.insert);
        // The log is shared by all rows of the table, so it is emptied just before the open.
        // Otherwise the exact counts below would include lines from earlier cases.
        Log::Clear();
        std::string message;
        auto store = SqliteStore::Open(path, message);
        ASSERT_TRUE(store) << message;
        // A successful open can still carry a message, as when a file is set aside, so success
        // alone does not show that the original store was kept.
        EXPECT_EQ(message, "") << "one wrong row set the whole store aside";
        Prefs prefs;
        std::string error;
        ASSERT_TRUE(prefs.Attach(store.get(), error)) << error;
        EXPECT_EQ(prefs.GetInt("Good"), 7);
        EXPECT_EQ(prefs.GetString("Other"), "kept");
        // Find tells a missing key from one that holds a default-looking value. The fallback of 42
        // below does the same for GetInt, since a row misread as 0 would not give 42.
        EXPECT_EQ(prefs.Find("Bad"), nullptr) << "the wrong row was read as a value";
        EXPECT_EQ(prefs.GetInt("Bad", 42), 42);
        EXPECT_EQ(Log::CountContaining("key 'Bad': "), 1) << "one line naming the key";
        EXPECT_EQ(Log::CountContaining(c.log), 1);
        // The game writing the key mends the row.
        prefs.SetInt("Bad", 3);
        ASSERT_TRUE(prefs.Commit(error)) << error;
        // Closing and reopening makes the last check read the row from the file, not from what
        // prefs holds in memory.
        store.reset();
        store = SqliteStore::Open(path, message);
        ASSERT_TRUE(store) << message;
        Keys keys;
        ASSERT_TRUE(store->Load(keys, error)) << error;
        EXPECT_EQ(keys["Bad"], PrefValue::Int(3));
    }
}

// ---------------------------------------------------------------- extra schema

struct SchemaCase {
    const char* name;
    const char* sql;
};

// Only the trigger would do damage: updating Good would delete Other. The index, the view and the
// extra table are harmless in themselves but are held to the same rule.
const SchemaCase kSchemas[] = {
    {"a trigger that deletes the other keys on the next write",
     "CREATE TRIGGER wipe AFTER UPDATE ON prefs BEGIN DELETE FROM prefs WHERE key <> new.key; END"},
    {"an index", "CREATE INDEX by_kind ON prefs(kind)"},
    {"a view", "CREATE VIEW everything AS SELECT * FROM prefs"},
    {"another table", "CREATE TABLE extra(x)"},
};

TEST(HostileStore, AnythingInTheSchemaBesideTheOneTableIsSetAsideUnrun) {
    for (const SchemaCase& c : kSchemas) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        MakeStore(path);
        RawSql(path, c.sql);
        // Taken after the SQL edit and before the open, so it is the exact content that must turn
        // up under the .broken-1 name.
        const std::string bytes = test::ReadBytes(path);
        std::string message;
        auto store = SqliteStore::Open(path, message);
        // Unlike the refused cases, the open succeeds here: the old file is moved aside and a new
        // store takes its place, with the message telling of it.
        ASSERT_TRUE(store) << message;
        EXPECT_NE(message.find("not a valid store"), std::string::npos) << message;
        EXPECT_NE(message.find("nothing else"), std::string::npos) << message;
        EXPECT_TRUE(test::ReadBytes(path + ".broken-1") == bytes) << "the kept file changed";
        std::string error;
        ASSERT_TRUE(store->Commit({Set("Good", PrefValue::Int(8))}, error)) << error;
        Keys keys;
        ASSERT_TRUE(store->Load(keys, error)) << error;
        // Good alone, at 8, is the whole content. Other is missing because the replacement starts
        // empty and nothing is carried over from the file set aside.
        test::ExpectSameKeys({{"Good", PrefValue::Int(8)}}, keys);
    }
}

// ---------------------------------------------------------------- killed creation

TEST(HostileStore, WhatAKillDuringCreationLeavesOpensAsANewStore) {
    struct Case {
        const char* name;
        // Null means no second file is written, while an empty sideBytes with a suffix still
        // creates one of zero length.
        const char* side;        // beside an empty file
        std::string sideBytes;
    };
    // The zero-filled strings are built from a count, because a literal of zeros would end at its
    // first character.
    const Case cases[] = {
        {"an empty file alone", nullptr, ""},
        {"an empty file and a log of zeros", "-wal", std::string(4096, '\0')},
        {"an empty file and a journal of zeros", "-journal", std::string(512, '\0')},
        {"an empty file and an empty log", "-wal", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        test::WriteBytes(path, "");
        if (c.side) test::WriteBytes(path + c.side, c.sideBytes);
        std::string message, error;
        auto store = SqliteStore::Open(path, message);
        ASSERT_TRUE(store) << message;
        // An empty message separates this from the set-aside path: an empty main file counts as a
        // new store, not a broken one.
        EXPECT_EQ(message, "");
        EXPECT_FALSE(FileExists(path + ".broken-1"));
        ASSERT_TRUE(store->Commit({Set("Good", PrefValue::Int(1))}, error)) << error;
        // The temporary name ends in the id of the process that opens the store, which is this
        // test process.
        EXPECT_FALSE(FileExists(path + ".new-" + std::to_string(getpid()))) << "the file it was made under stayed";
    }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// ---------------------------------------------------------------- stops saving

TEST(HostileStore, AStoreThatStopsBeingWritableIsShownAndQuitSaysProgressWasNotSaved) {
    Log::SetEcho(false);
    TempFolder dir;
    Options options;
    options.headless = true;
    options.savePath = dir.File("save.sqlite3");
    options.seed = 1;
    Runtime runtime;
    std::string error;
    ASSERT_TRUE(runtime.Init(options, error)) << error;
    std::string saving;
    // Checked before the lock is taken, so that the later "failing" is known to be a change.
    ASSERT_TRUE(runtime.console().Evaluate("saving", saving, error)) << error;
    EXPECT_EQ(saving, "ok");

    // Another program takes the write lock and keeps it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(options.savePath.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The game's store is written off the frame: a failed write shows at the
    // next frame that commits, which waits for it.
    runtime.world().prefs().SetInt("Yourcash", 998);
    runtime.Frame(Runtime::kHeadlessFrame);
    // The second change gives the next frame something to commit. That commit waits for the write
    // of 998 and so learns that it failed.
    runtime.world().prefs().SetInt("Yourcash", 999);
    runtime.Frame(Runtime::kHeadlessFrame);
    EXPECT_TRUE(runtime.world().StoreFailing());
    ASSERT_TRUE(runtime.console().Evaluate("saving", saving, error)) << error;
    EXPECT_EQ(saving, "failing") << "the player is shown that saving fails";
    EXPECT_EQ(runtime.world().prefs().GetInt("Yourcash"), 999) << "the game goes on with what it wrote";

    std::string quit;
    // The lock is still held at this point and must be: if the ROLLBACK came first, the final save
    // could succeed and there would be no loss to report.
    EXPECT_FALSE(runtime.Finish(quit));
    EXPECT_NE(quit.find("your progress was NOT saved"), std::string::npos) << quit;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

}  // namespace
}  // namespace hm
