// The SQLite store through its own API: values round-trip exactly across a
// reopen, a frame's changes apply in order and all at once, failures come
// back as messages.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/store/sqlite_store.h"
#include "store/store_test_util.h"

namespace hm {
namespace {

using test::DeleteAll;
using test::ExpectSameKeys;
using test::FileExists;
using test::Set;
using test::TempFolder;
using Keys = std::map<std::string, PrefValue>;

// Drives the store through Open, Commit and Load and compares whole key maps, so a stray key fails
// a test as surely as a lost one. Many tests write in an inner scope, which closes the store at
// its end, and then open the same path again to prove the values reached the file. Others get in
// the way: a reader on a second connection, a file size limit, paths that cannot be opened. Open
// can succeed and still leave a warning in its message, so this helper insists on an empty one,
// while the tests of failing opens call Open themselves.
std::unique_ptr<SqliteStore> OpenQuiet(const std::string& path) {
    std::string message;
    auto store = SqliteStore::Open(path, message);
    EXPECT_TRUE(store) << message;
    EXPECT_EQ(message, "") << "a valid store opened with a warning";
    return store;
}

// A failed load is recorded against the running test but does not stop it; the caller then gets
// whatever the map holds.
Keys LoadAll(SqliteStore& store) {
    Keys keys;
    std::string error;
    EXPECT_TRUE(store.Load(keys, error)) << error;
    return keys;
}

TEST(SqliteStore, ValuesRoundTripExactlyAcrossReopen) {
    // Chosen to break careless storage: quotes and SQL text in keys and values, an empty key, a
    // string of digits that must stay a string, and a negative zero. The string with a zero byte
    // is built with its length, 6 + 1 + 5 = 12, because a plain literal would end at the zero.
    const Keys values = {
        {"IntMax", PrefValue::Int(std::numeric_limits<int32_t>::max())},
        {"IntMin", PrefValue::Int(std::numeric_limits<int32_t>::min())},
        {"IntZero", PrefValue::Int(0)},
        {"IntMinusOne", PrefValue::Int(-1)},
        {"FloatThird", PrefValue::Float(1.0f / 3.0f)},
        {"FloatNegativeZero", PrefValue::Float(-0.0f)},
        {"FloatMax", PrefValue::Float(std::numeric_limits<float>::max())},
        {"FloatLowest", PrefValue::Float(std::numeric_limits<float>::lowest())},
        {"FloatSmallestDenormal", PrefValue::Float(std::numeric_limits<float>::denorm_min())},
        {"FloatInfinity", PrefValue::Float(std::numeric_limits<float>::infinity())},
        {"FloatMinusInfinity", PrefValue::Float(-std::numeric_limits<float>::infinity())},
        {"FloatWhole", PrefValue::Float(4000.0f)},
        {"StringQuotes", PrefValue::String("it's \"Hemline\" \\ 'n' \"\"")},
        {"StringUnicode", PrefValue::String("Näherei 服装店 👗 \u00e9")},
        {"StringEmpty", PrefValue::String("")},
        {"StringZeroByte", PrefValue::String(std::string("before\0after", 12))},
        {"StringLong", PrefValue::String(std::string(100000, 'w'))},
        {"StringLooksLikeNumber", PrefValue::String("42")},
        {"a'; DROP TABLE x;--", PrefValue::Int(7)},
        {"x'); DELETE FROM prefs; --", PrefValue::String("'); DROP TABLE prefs; --")},
        {"", PrefValue::Int(5)},
        {"key with spaces\tand\nnewline", PrefValue::Float(2.5f)},
        {"FurnitureSavePosition112", PrefValue::Int(1)},
        {"Ünïcödé kéy 服", PrefValue::Int(-42)},
    };
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    {
        auto store = OpenQuiet(path);
        ASSERT_TRUE(store);
        std::vector<PrefChange> changes;
        // All values go into one frame, so they are saved by a single commit.
        for (const auto& [key, value] : values) changes.push_back(Set(key, value));
        std::string error;
        ASSERT_TRUE(store->Commit(changes, error)) << error;
        // The first comparison reads through the connection that wrote; the one after the reopen
        // shows that the file holds the same.
        ExpectSameKeys(values, LoadAll(*store));
    }
    auto store = OpenQuiet(path);
    ASSERT_TRUE(store);
    ExpectSameKeys(values, LoadAll(*store));
    EXPECT_FALSE(FileExists(path + ".broken-1")) << "a valid store was moved aside";
}

// Kept apart from the round trip above because NaN is not equal to itself, so comparing maps
// cannot check it. SQLite also stores a NaN bound as a double as NULL, so the type has to come
// back as a float all the same.
TEST(SqliteStore, NotANumberStaysAFloatNotANumber) {
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    {
        auto store = OpenQuiet(path);
        ASSERT_TRUE(store);
        std::string error;
        ASSERT_TRUE(store->Commit({Set("nan", PrefValue::Float(std::nanf("")))}, error)) << error;
    }
    auto store = OpenQuiet(path);
    ASSERT_TRUE(store);
    Keys keys = LoadAll(*store);
    // Looks before using the brackets below, which would add a default entry for a missing key.
    ASSERT_EQ(keys.count("nan"), 1u);
    EXPECT_EQ(keys["nan"].type, PrefValue::Type::Float);
    EXPECT_TRUE(std::isnan(keys["nan"].f));
}

// Each case is a list of frames; the keys after the last frame, read in the
// same session and again after reopening, must be exactly `want`.
struct CommitCase {
    const char* name;
    // Each inner list is handed to one Commit call, in this order; an empty list is a frame
    // without changes.
    std::vector<std::vector<PrefChange>> frames;
    Keys want;
};

TEST(SqliteStore, FramesApplyInOrder) {
    // In the third case the first frame leaves a = 1 and b = 2. The second writes c, deletes
    // everything and then writes cash and a, so b and c are gone and a holds the text.
    const CommitCase cases[] = {
        {"a later frame overwrites and changes the type",
         {{Set("k", PrefValue::Int(1)), Set("other", PrefValue::Int(2))},
          {Set("k", PrefValue::String("now text"))},
          {Set("k", PrefValue::Float(0.25f))}},
         {{"k", PrefValue::Float(0.25f)}, {"other", PrefValue::Int(2)}}},
        {"within one frame the last write of a key wins",
         {{Set("k", PrefValue::Int(1)), Set("k", PrefValue::String("x")), Set("k", PrefValue::Int(3))}},
         {{"k", PrefValue::Int(3)}}},
        {"delete all then writes in the same frame keeps only the writes after it",
         {{Set("a", PrefValue::Int(1)), Set("b", PrefValue::Int(2))},
          {Set("c", PrefValue::Int(3)), DeleteAll(), Set("cash", PrefValue::Int(4000)),
           Set("a", PrefValue::String("again"))}},
         {{"cash", PrefValue::Int(4000)}, {"a", PrefValue::String("again")}}},
        {"delete all as the last change of a frame empties the store",
         {{Set("a", PrefValue::Int(1))}, {Set("b", PrefValue::Int(2)), DeleteAll()}},
         {}},
        {"two delete alls in one frame",
         {{Set("a", PrefValue::Int(1)), DeleteAll(), Set("b", PrefValue::Int(2)), DeleteAll(),
           Set("c", PrefValue::Int(3))}},
         {{"c", PrefValue::Int(3)}}},
        {"an empty frame changes nothing",
         {{Set("a", PrefValue::Int(1))}, {}},
         {{"a", PrefValue::Int(1)}}},
        {"delete all on an empty store",
         {{DeleteAll()}},
         {}},
    };
    for (const CommitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no keys carry over from the one before.
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        {
            auto store = OpenQuiet(path);
            ASSERT_TRUE(store);
            for (const auto& frame : c.frames) {
                std::string error;
                ASSERT_TRUE(store->Commit(frame, error)) << error;
            }
            ExpectSameKeys(c.want, LoadAll(*store));
        }
        auto store = OpenQuiet(path);
        ASSERT_TRUE(store);
        ExpectSameKeys(c.want, LoadAll(*store));
    }
}

TEST(SqliteStore, LoadReplacesWhatTheMapHeld) {
    TempFolder dir;
    auto store = OpenQuiet(dir.File("save.sqlite3"));
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(store->Commit({Set("a", PrefValue::Int(1))}, error)) << error;
    // The map starts with a key the store does not have; Load must remove it and not merely add to
    // the map.
    Keys keys = {{"stale", PrefValue::Int(9)}};
    ASSERT_TRUE(store->Load(keys, error)) << error;
    ExpectSameKeys({{"a", PrefValue::Int(1)}}, keys);
}

// A second connection reads while frames are committed: every snapshot it
// sees holds one whole frame, never parts of two. Frames that delete all
// keys first show either the old frame or the new one, never an empty or
// partial store.
TEST(SqliteStore, AReaderNeverSeesHalfAFrame) {
    constexpr int kFrames = 300;
    constexpr int kKeysPerFrame = 20;
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    auto writer = OpenQuiet(path);
    ASSERT_TRUE(writer);
    // Frame n writes the number n to all 20 keys, so a snapshot is whole exactly when its values
    // agree. Every tenth frame deletes all first: frame 10 is 21 changes, and a reader let in
    // between them would find too few keys.
    auto frameChanges = [](int n) {
        std::vector<PrefChange> changes;
        if (n % 10 == 0) changes.push_back(DeleteAll());
        for (int k = 0; k < kKeysPerFrame; ++k) changes.push_back(Set("frame" + std::to_string(k), PrefValue::Int(n)));
        return changes;
    };
    std::string error;
    // Frame 1 is in the file before the reader starts, so an empty snapshot is an error from the
    // first read on.
    ASSERT_TRUE(writer->Commit(frameChanges(1), error)) << error;
    auto reader = OpenQuiet(path);
    ASSERT_TRUE(reader);

    std::atomic<bool> done{false};
    // A plain string shared with the writing thread: the test reads it only after the join. The
    // flag is atomic because the loop below polls it while the thread runs.
    std::string writeError;
    std::thread writing([&] {
        for (int n = 2; n <= kFrames && writeError.empty(); ++n) {
            std::string e;
            if (!writer->Commit(frameChanges(n), e)) writeError = e;
        }
        done = true;
    });
    // The newest frame seen so far. A later read may show the same frame or a newer one, never an
    // older one.
    int last = 1;
    int badSnapshots = 0;
    std::string firstBad;
    while (!done) {
        Keys keys;
        std::string e;
        // Counts as a bad snapshot and leaves the loop. An ASSERT here would return while the
        // thread is still joinable, and destroying such a thread ends the whole process.
        if (!reader->Load(keys, e)) {
            firstBad = e;
            ++badSnapshots;
            break;
        }
        bool whole = keys.size() == kKeysPerFrame;
        // The first key's value stands for the frame and the rest must match it: twelve keys at 57
        // and eight at 56 is a torn frame. With the wrong number of keys n is -1 and the snapshot
        // is bad already.
        int n = whole ? keys.begin()->second.i : -1;
        for (const auto& [key, value] : keys) whole = whole && value == PrefValue::Int(n);
        if (!whole || n < last) {
            // Only the first bad snapshot is written out, while all of them are counted.
            if (badSnapshots++ == 0) {
                firstBad = std::to_string(keys.size()) + " keys:";
                for (const auto& [key, value] : keys) firstBad += " " + key + "=" + std::to_string(value.i);
            }
        } else {
            last = n;
        }
    }
    writing.join();
    EXPECT_EQ(writeError, "");
    EXPECT_EQ(badSnapshots, 0) << "first bad snapshot: " << firstBad;
    // With the writer joined, the reader's connection must see the last frame, 300, in full.
    Keys final = LoadAll(*reader);
    ASSERT_EQ(final.size(), static_cast<size_t>(kKeysPerFrame));
    EXPECT_EQ(final.begin()->second, PrefValue::Int(kFrames));
}

// A write error part-way through a frame (here the file size limit, which
// the kernel enforces on the log's write) keeps nothing of that frame,
// comes back as a message, and the store keeps working. Runs in a child
// process because the limit applies to the whole process.
TEST(SqliteStore, AFailedCommitKeepsNothingOfItsFrame) {
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    {
        // Commits one key and closes the store before the child process opens the same file.
        auto store = OpenQuiet(path);
        ASSERT_TRUE(store);
        std::string error;
        ASSERT_TRUE(store->Commit({Set("kept", PrefValue::Int(1))}, error)) << error;
    }
    // Ends in _Exit on each path, with codes 2 to 6 for the different failures, so the exit code
    // tells which step went wrong. _Exit runs no destructors.
    auto child = [&path]() {
        // By default this signal kills the process on a write past the limit. Ignored, the write
        // fails with an error instead, which is what the store has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        std::string message;
        auto store = SqliteStore::Open(path, message);
        if (!store) {
            std::fprintf(stderr, "open failed: %s\n", message.c_str());
            std::_Exit(2);
        }
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = 256 * 1024;  // bytes: well below the big value
        setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        // The big value is 4194304 bytes against a limit of 262144. A new key comes before it and
        // a change to an existing key after it, so both a leftover insert and a leftover overwrite
        // would show.
        const std::vector<PrefChange> frame = {Set("small", PrefValue::Int(9)),
                                               Set("big", PrefValue::String(std::string(4 << 20, 'b'))),
                                               Set("kept", PrefValue::Int(2))};
        bool saved = store->Commit(frame, error);
        // Lifted at once, so that the load and the next commit are not stopped by the limit as
        // well.
        setrlimit(RLIMIT_FSIZE, &old);
        if (saved) {
            std::fprintf(stderr, "a commit past the size limit succeeded\n");
            std::_Exit(3);
        }
        if (error.find(path) == std::string::npos) {
            std::fprintf(stderr, "message does not name the file: %s\n", error.c_str());
            std::_Exit(4);
        }
        std::map<std::string, PrefValue> keys;
        std::string loadError;
        // The size is tested before the brackets are used, so looking up a missing key cannot add
        // it and hide the loss.
        if (!store->Load(keys, loadError) || keys.size() != 1 || keys["kept"] != PrefValue::Int(1)) {
            std::fprintf(stderr, "the failed frame left something behind: %zu keys %s\n", keys.size(),
                         loadError.c_str());
            std::_Exit(5);
        }
        std::string afterError;
        // The same connection has to work again: a transaction left open by the failed frame would
        // get in the way here.
        if (!store->Commit({Set("after", PrefValue::Int(1))}, afterError)) {
            std::fprintf(stderr, "the store did not recover: %s\n", afterError.c_str());
            std::_Exit(6);
        }
        // Leaves without closing: the next open must recover from the log.
        std::fprintf(stderr, "failed as expected: %s\n", error.c_str());
        std::_Exit(0);
    };
    // Runs the lambda in a process of its own and matches its error output against the pattern, so
    // the lowered limit and the ignored signal do not reach the other tests.
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "failed as expected: .*could not save");
    auto store = OpenQuiet(path);
    ASSERT_TRUE(store);
    // kept is still 1 and not the 2 of the failed frame, and after has survived an exit that never
    // closed the store.
    ExpectSameKeys({{"kept", PrefValue::Int(1)}, {"after", PrefValue::Int(1)}}, LoadAll(*store));
}

TEST(SqliteStore, OpenMakesMissingFoldersAndAcceptsAnEmptyFile) {
    TempFolder dir;
    const std::string deep = dir.File("one/two/three/save.sqlite3");
    const std::string empty = dir.File("empty.sqlite3");
    // SQLite takes a file of zero bytes as a new database, so this one must be used in place and
    // not be moved aside as damaged.
    test::WriteBytes(empty, "");
    for (const std::string& path : {deep, empty}) {
        SCOPED_TRACE(path);
        {
            auto store = OpenQuiet(path);
            ASSERT_TRUE(store);
            EXPECT_TRUE(LoadAll(*store).empty());
            std::string error;
            ASSERT_TRUE(store->Commit({Set("Yourcash", PrefValue::Int(120))}, error)) << error;
        }
        auto store = OpenQuiet(path);
        ASSERT_TRUE(store);
        ExpectSameKeys({{"Yourcash", PrefValue::Int(120)}}, LoadAll(*store));
        EXPECT_FALSE(FileExists(path + ".broken-1"));
    }
}

TEST(SqliteStore, OpenFailsWithAMessageAndTouchesNothing) {
    TempFolder dir;
    // A folder where the file should be.
    const std::string folder = dir.File("save.sqlite3");
    std::filesystem::create_directory(folder);
    // Something inside the folder shows later whether a failed open emptied or replaced it.
    test::WriteBytes(folder + "/inside", "keep me");
    // A plain file where a parent folder should be.
    const std::string blocker = dir.File("blocker");
    test::WriteBytes(blocker, "not a folder");

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"the path is a folder", folder},
        {"a parent is a file", blocker + "/save.sqlite3"},
        {"no path", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        auto store = SqliteStore::Open(c.path, message);
        EXPECT_FALSE(store);
        EXPECT_NE(message, "");
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
    // Each obstacle must be as it was: the folder with its file, the plain file, and no copy moved
    // aside.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(test::ReadBytes(folder + "/inside"), "keep me");
    EXPECT_EQ(test::ReadBytes(blocker), "not a folder");
    EXPECT_FALSE(FileExists(folder + ".broken-1"));
}

TEST(SqliteStore, OpenInAFolderWithoutWriteAccessFails) {
    // Permission bits do not hold root back, so the open would succeed and the test would mean
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TempFolder dir;
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    // The owner may read and enter the folder but not create files in it.
    chmod(locked.c_str(), 0500);
    std::string message;
    auto store = SqliteStore::Open(locked + "/save.sqlite3", message);
    // Given back before the checks, so the folder can be cleaned up whatever they find.
    chmod(locked.c_str(), 0700);
    EXPECT_FALSE(store);
    EXPECT_NE(message.find(locked), std::string::npos) << message;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        // Copied before the variable is changed, because setenv and unsetenv may invalidate the
        // pointer getenv gave.
        if (old) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }
    // A copy would put the old value back a second time, at the end of its own scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Tells a variable that was unset from one that was set to an empty string, so each is put
    // back as it was.
    bool hadOld_ = false;
    std::string old_;
};

TEST(SqliteStore, DefaultPathFollowsTheDataHome) {
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* want;
    };
    // XDG_DATA_HOME counts only when it is an absolute path. Empty, unset and relative values all
    // fall back to .local/share under the home folder.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/hemline/save.sqlite3"},
        {"/data/me/", "/home/me", "/data/me/hemline/save.sqlite3"},
        {"", "/home/me", "/home/me/.local/share/hemline/save.sqlite3"},
        {nullptr, "/home/me", "/home/me/.local/share/hemline/save.sqlite3"},
        {"relative/dir", "/home/me", "/home/me/.local/share/hemline/save.sqlite3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)"));
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        // Normalising removes a doubled slash, so a data home that ends in one compares equal to
        // one that does not.
        EXPECT_EQ(std::filesystem::path(DefaultSavePath()).lexically_normal().string(), c.want);
    }
    // With neither variable there is no fixed place to expect, only that some path comes back
    // which still contains the game's folder and file name.
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const std::string fallback = DefaultSavePath();
    EXPECT_NE(fallback, "");
    EXPECT_NE(fallback.find("hemline/save.sqlite3"), std::string::npos) << fallback;
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// Checkpoints run off the frame's commit, on the store's own thread: with
// SQLite's automatic ones switched off, the log would grow with every frame
// if that thread did not keep up. Frames come with a short pause between
// them, as the game's do; the log starts over only in a gap between commits.
TEST(SqliteStoreLog, StaysBoundedOverHundredsOfFramesAndEveryFrameReadsBack) {
    test::TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    std::string message;
    auto store = SqliteStore::Open(path, message);
    ASSERT_TRUE(store) << message;
    std::vector<PrefChange> changes;
    // The peak over all frames and not the size at the end, since a log that starts over would
    // hide how far it had grown.
    std::uintmax_t largest = 0;
    // About 25 log pages a frame: 10000 pages, 40 MB, if nothing checkpointed.
    constexpr int kFrames = 400;
    // 100 texts of about 1003 bytes make some 100 KB a frame, which is the 25 pages of 4096 bytes
    // counted above.
    const std::string filler(1000, '.');
    for (int frame = 1; frame <= kFrames; ++frame) {
        changes.clear();
        for (int k = 0; k < 100; ++k)
            changes.push_back({false, "key" + std::to_string(k), PrefValue::Int(frame * 1000 + k)});
        for (int k = 0; k < 100; ++k)
            changes.push_back({false, "text" + std::to_string(k), PrefValue::String(std::to_string(frame) + filler)});
        std::string error;
        ASSERT_TRUE(store->Commit(changes, error)) << error;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        std::error_code ec;
        // This form reports an error through ec instead of throwing and then returns the largest
        // possible value, so a missing log fails the bound below and does not pass unnoticed.
        largest = std::max(largest, std::filesystem::file_size(path + "-wal", ec));
    }
    // Four times the pages that wake the checkpointer: room for it to run late.
    EXPECT_LT(largest, std::uintmax_t(4) * 1000 * 4096) << "the log grew to " << largest << " bytes";
    // Closes the first store before the next one opens; assigning directly would open the second
    // while the first is still alive.
    store.reset();
    store = SqliteStore::Open(path, message);
    ASSERT_TRUE(store) << message;
    std::map<std::string, PrefValue> keys;
    std::string error;
    ASSERT_TRUE(store->Load(keys, error)) << error;
    // 100 number keys and 100 text keys, which each frame overwrites, so the count does not grow
    // with the frames.
    ASSERT_EQ(keys.size(), 200u);
    // The last frame must have won: 400 * 1000 + 7 = 400007.
    EXPECT_EQ(keys["key7"].i, kFrames * 1000 + 7);
}

}  // namespace
}  // namespace hm
