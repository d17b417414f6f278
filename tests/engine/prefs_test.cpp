// The store as the game sees it, on a real SQLite file: typed values with
// defaults, delete-all, and one commit for all of a frame's writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "platform/store/sqlite_store.h"

namespace hm {
namespace {

// Counts commits and the changes in each, passing them on to SQLite.
class CountingStore : public PrefsBackend {
public:
    explicit CountingStore(std::unique_ptr<SqliteStore> s) : store(std::move(s)) {}
    bool Load(std::map<std::string, PrefValue>& out, std::string& error) override { return store->Load(out, error); }
    bool Commit(const std::vector<PrefChange>& changes, std::string& error) override {
        // Noted before the write is tried, so a commit that fails is counted too.
        sizes.push_back(changes.size());
        return store->Commit(changes, error);
    }
    std::unique_ptr<SqliteStore> store;
    std::vector<size_t> sizes;
};

class PrefsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // A folder named after the running test keeps the tests from reading each other's saves.
        dir = ::testing::TempDir() + "/hm_prefs_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, so each test starts with no saved keys. The folder is
        // not made again here; opening the store has to do that.
        std::filesystem::remove_all(dir);
        path = dir + "/save.sqlite3";
    }
    std::unique_ptr<CountingStore> Open() {
        std::string message;
        auto s = SqliteStore::Open(path, message);
        EXPECT_TRUE(s) << message;
        return std::make_unique<CountingStore>(std::move(s));
    }
    std::string dir, path;
};

TEST_F(PrefsOnDisk, TypedValuesDefaultsAndDeleteAllSurviveARestart) {
    {
        // The store is declared before the world because Prefs gets only a plain pointer to it:
        // locals are destroyed in reverse order, so the world goes first. The end of each block
        // closes the file, and the next one reads it back as a restart would.
        auto store = Open();
        World world;
        std::string error;
        ASSERT_TRUE(world.prefs().Attach(store.get(), error)) << error;
        Prefs& p = world.prefs();
        EXPECT_EQ(p.GetInt("FisrtInstall"), 0);
        EXPECT_EQ(p.GetInt("Product_Type402", 1), 1) << "a missing key reads as its default";
        EXPECT_EQ(p.GetFloat("BoxXP3"), 0.0f);
        EXPECT_EQ(p.GetString("BuildingName", "Enter Name"), "Enter Name");
        p.SetInt("Yourcash", -500);
        p.SetFloat("BoxXP3", 1.25f);
        p.SetString("BuildingName", "Hem & Co");
        EXPECT_EQ(p.GetFloat("Yourcash", 7.0f), 7.0f) << "another type reads as the default";
        // The writes reach the file when a frame ends; until then they are only in memory.
        world.Frame(1.0f / 60.0f);
    }
    {
        auto store = Open();
        World world;
        std::string error;
        ASSERT_TRUE(world.prefs().Attach(store.get(), error));
        Prefs& p = world.prefs();
        EXPECT_EQ(p.GetInt("Yourcash"), -500);
        EXPECT_EQ(p.GetFloat("BoxXP3"), 1.25f);
        EXPECT_EQ(p.GetString("BuildingName"), "Hem & Co");
        // The delete and the write after it go out in the same frame, so their order must be kept.
        // If the delete were applied last, "cash" would be lost too.
        p.DeleteAll();
        p.SetInt("cash", 4000);
        world.Frame(1.0f / 60.0f);
    }
    auto store = Open();
    // A Prefs with no world is enough here, since it only reads what the file holds.
    Prefs p;
    std::string error;
    ASSERT_TRUE(p.Attach(store.get(), error));
    ASSERT_EQ(p.All().size(), 1u) << "after a new game only \"cash\" is left";
    EXPECT_EQ(p.GetInt("cash"), 4000);
}

TEST_F(PrefsOnDisk, AllWritesOfAFrameAreOneCommitAndIdleFramesWriteNothing) {
    auto store = Open();
    World world;
    std::string error;
    ASSERT_TRUE(world.prefs().Attach(store.get(), error));
    for (int i = 0; i < 10; ++i) world.prefs().SetInt("RawMaterial" + std::to_string(i), i);
    world.prefs().SetInt("RawMaterial3", 33);  // the same key again in the frame
    EXPECT_EQ(world.prefs().GetInt("RawMaterial3"), 33) << "reads see writes at once";
    world.Frame(1.0f / 60.0f);
    // Eleven writes to ten keys make ten changes: the second write to RawMaterial3 replaces the 3
    // still waiting instead of adding a change.
    ASSERT_EQ(store->sizes, (std::vector<size_t>{10}));
    world.Frame(1.0f / 60.0f);
    world.prefs().SetInt("RawMaterial3", 33);  // unchanged value: nothing to write
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(store->sizes.size(), 1u);
    world.prefs().SetInt("BoxCount", 2);
    // No frame has run since BoxCount was set, so without a commit here that write would be lost.
    world.Shutdown();  // quit commits what is left
    EXPECT_EQ(store->sizes.size(), 2u);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A disk that is full for a while. Written off the frame, Commit runs on the
// Prefs' thread; the test changes `full` only while no write is in flight.
class FullDisk : public PrefsBackend {
public:
    bool Load(std::map<std::string, PrefValue>&, std::string&) override { return true; }
    bool Commit(const std::vector<PrefChange>& changes, std::string& error) override {
        // Counts failed tries as well, so a test can tell a retry from a commit that had nothing
        // to write.
        ++calls;
        if (full) {
            error = "database or disk is full";
            return false;
        }
        committed.insert(committed.end(), changes.begin(), changes.end());
        return true;
    }
    bool full = true;
    int calls = 0;
    std::vector<PrefChange> committed;
};

TEST(PrefsFailures, AFailingCommitKeepsTheWritesSaysSoOnceAndRecovers) {
    Log::SetEcho(false);
    Log::Clear();
    FullDisk disk;
    World world;
    std::string error;
    ASSERT_TRUE(world.prefs().Attach(&disk, error));
    world.prefs().SetInt("Yourcash", 350);
    // Each frame tries the waiting write again and fails, which would give ten log lines if every
    // failure were reported.
    for (int i = 0; i < 10; ++i) world.Frame(1.0f / 60.0f);
    world.prefs().SetInt("BuyBuilding", 1);
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(Log::CountContaining("saving the store failed"), 1) << "one line, not one a frame";
    EXPECT_EQ(world.prefs().GetInt("Yourcash"), 350) << "the game goes on with what it wrote";
    disk.full = false;
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(Log::CountContaining("saving the store works again"), 1);
    ASSERT_EQ(disk.committed.size(), 2u) << "nothing written while the disk was full is lost";
    // The writes go out in the order they were made, although the first had waited through many
    // failed commits.
    EXPECT_EQ(disk.committed[0].key, "Yourcash");
    EXPECT_EQ(disk.committed[1].key, "BuyBuilding");
}

TEST(PrefsFailures, WrittenOffTheFrameAFailureShowsAtTheNextCommitAndGoesAgainBeforeNewerWrites) {
    FullDisk disk;
    Prefs prefs;
    std::string error;
    ASSERT_TRUE(prefs.Attach(&disk, error, Prefs::Writes::OffFrame));
    prefs.SetInt("Yourcash", 350);
    EXPECT_TRUE(prefs.Commit(error)) << "handed over: nothing known yet";
    prefs.SetInt("BuyBuilding", 1);
    // What comes back is the result of the first write, which held only Yourcash. BuyBuilding is
    // then handed over together with it as the second write.
    EXPECT_FALSE(prefs.Commit(error)) << "the next commit waits for the write in flight";
    EXPECT_EQ(error, "database or disk is full");
    // The retry (both frames' writes) fails too; finish waits for it.
    EXPECT_FALSE(prefs.Commit(error, true));
    // The first two commits handed over one write each. The third waited for the second write,
    // sent everything again and waited for that too. As nothing is in flight now, the counter can
    // be read.
    EXPECT_EQ(disk.calls, 3);
    EXPECT_EQ(prefs.GetInt("BuyBuilding"), 1) << "the game goes on with what it wrote";

    disk.full = false;
    // Takes the place of the 350 that was never saved, so Yourcash stays first in the order with
    // its new value.
    prefs.SetInt("Yourcash", 300);
    EXPECT_TRUE(prefs.Commit(error, true)) << error;
    std::vector<std::string> keys;
    for (const PrefChange& c : disk.committed) keys.push_back(c.key + "=" + std::to_string(c.value.i));
    EXPECT_EQ(keys, (std::vector<std::string>{"Yourcash=300", "BuyBuilding=1"}))
        << "the failed ones kept, one entry per key with its newest value";
    EXPECT_TRUE(prefs.Commit(error, true)) << "nothing left to write";
    // Only the commit that succeeded added a call; the one with nothing to write did not reach the
    // disk.
    EXPECT_EQ(disk.calls, 4);
}

TEST(PrefsFailures, WrittenOffTheFrameAStoreThatStaysFullKeepsOneEntryPerKeyNotOneAFrame) {
    FullDisk disk;
    Prefs prefs;
    std::string error;
    ASSERT_TRUE(prefs.Attach(&disk, error, Prefs::Writes::OffFrame));
    for (int frame = 0; frame < 200; ++frame) {
        for (int k = 0; k < 20; ++k) prefs.SetInt("key" + std::to_string(k), frame);
        // Comes after this frame's twenty writes and makes all the waiting ones pointless, so they
        // can be dropped. Frames 101 to 199 then write the keys anew, which leaves 1 + 20 = 21
        // changes.
        if (frame == 100) prefs.DeleteAll();
        // The result is not checked, because the disk is full throughout the loop and failures are
        // expected.
        prefs.Commit(error);
    }
    disk.full = false;
    ASSERT_TRUE(prefs.Commit(error, true)) << error;
    ASSERT_EQ(disk.committed.size(), 21u) << "the delete-all and one write per key";
    // The delete-all has to come first, or it would wipe the twenty values written after it.
    EXPECT_TRUE(disk.committed[0].deleteAll);
    for (size_t i = 1; i < disk.committed.size(); ++i) EXPECT_EQ(disk.committed[i].value.i, 199);
}

}  // namespace
}  // namespace hm
