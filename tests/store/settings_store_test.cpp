// The player's settings live in a store of their own beside the save: either
// file can go or be damaged without the other losing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/runtime.h"
#include "engine/core/log.h"

namespace hm::test {
namespace {

namespace fs = std::filesystem;

// Starts the whole runtime headless on a folder of its own, closes it, changes the files and
// starts it again to see which values survive. Play leaves one value in each store, cash in the
// game's and a volume in the settings. A test must let go of one runtime before it starts the
// next, since each Start opens the same two files.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("hemline_settings_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        save_ = (dir_ / "save.sqlite3").string();
        settings_ = Runtime::SettingsPathFor(save_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::unique_ptr<Runtime> Start() {
        Options o;
        o.headless = true;
        o.savePath = save_;
        o.scene = "Home";
        auto r = std::make_unique<Runtime>();
        std::string error;
        EXPECT_TRUE(r->Init(o, error)) << error;
        return r;
    }
    // A game with cash and a volume, saved and closed.
    void Play() {
        auto r = Start();
        r->world().prefs().SetInt("Yourcash", 777);
        r->world().settings().SetFloat("Settings.MasterVolume", 0.4f);
        // The frame runs after both values are set; the runtime then closes as r leaves the scope.
        r->Frame(Runtime::kHeadlessFrame);
    }
    fs::path dir_;
    std::string save_, settings_;
};

TEST_F(SettingsStore, SitsBesideTheSaveUnderItsName) {
    EXPECT_EQ(Runtime::SettingsPathFor("/a/b/save.sqlite3"), "/a/b/save.settings.sqlite3");
    EXPECT_EQ(Runtime::SettingsPathFor("/a/other"), "/a/other.settings.sqlite3");
    Play();
    EXPECT_TRUE(fs::exists(settings_));
    auto r = Start();
    EXPECT_FLOAT_EQ(r->world().settings().GetFloat("Settings.MasterVolume"), 0.4f);
    EXPECT_EQ(r->world().prefs().Find("Settings.MasterVolume"), nullptr) << "settings are not among the game's keys";
}

TEST_F(SettingsStore, ADeletedOrDamagedSettingsFileCostsOnlyTheSettings) {
    const struct { const char* name; bool damage; } cases[] = {{"deleted", false}, {"damaged", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, above all a settings file kept aside, which would
        // spoil the check for it.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        Play();
        const auto saveBytes = fs::file_size(save_);
        // SQLite's side files go too, or a leftover log could bring the old settings back.
        fs::remove(settings_ + "-wal");
        fs::remove(settings_ + "-shm");
        if (c.damage) std::ofstream(settings_, std::ios::binary | std::ios::trunc) << std::string(4096, '\x5a');
        else fs::remove(settings_);
        auto r = Start();
        EXPECT_EQ(r->world().prefs().GetInt("Yourcash"), 777) << "the game's save is whole";
        EXPECT_EQ(r->world().settings().Find("Settings.MasterVolume"), nullptr) << "the settings start from the defaults";
        EXPECT_EQ(fs::file_size(save_), saveBytes);
        // Checked both ways: the damaged file must be kept, and the deleted one must leave no such
        // copy.
        EXPECT_EQ(fs::exists(settings_ + ".broken-1"), c.damage) << "a damaged settings file is kept aside";
        r->world().settings().SetFloat("Settings.MasterVolume", 0.6f);
        r->Frame(Runtime::kHeadlessFrame);
        // Closes the runtime first, so the next one reads the value from the file.
        r.reset();
        EXPECT_FLOAT_EQ(Start()->world().settings().GetFloat("Settings.MasterVolume"), 0.6f) << "and are saved again";
    }
}

TEST_F(SettingsStore, SettingsAnOlderSaveKeptAmongItsKeysAreCarriedOver) {
    {
        auto r = Start();
        r->world().prefs().SetFloat("Settings.LookSensitivity", 0.3f);
        r->Frame(Runtime::kHeadlessFrame);
    }
    // With the settings file gone, the next start has to pick the value up from the game's keys.
    fs::remove(settings_);
    auto r = Start();
    EXPECT_FLOAT_EQ(r->world().settings().GetFloat("Settings.LookSensitivity"), 0.3f);
}

}  // namespace
}  // namespace hm::test
