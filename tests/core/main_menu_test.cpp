// The main menu on the shipped Home scene, and its settings.
#include <cmath>
#include <filesystem>
#include <limits>

#include "core_world.h"

namespace hm::test {
namespace {

// Paths of objects in the scene file. The spelling, "NewGameWarring" included, has to match the
// object names there, or the lookups find nothing.
const char* kContinue = "/MenuCanvas/MainPanel/ContinueButton";
const char* kNewGame = "/MenuCanvas/MainPanel/NewGameButton";
const char* kWarning = "/MenuCanvas/NewGameWarring";
const char* kLoading = "/MenuCanvas/LoadingPanel";
const char* kSettings = "/MenuCanvas/SettingPanel";

class MainMenuTest : public CoreWorld {
protected:
    // Looks the component up on every call, so a test that loads the scene again gets the new
    // scene's menu and not a stale reference.
    ZelvoMenu& menu() { return *At("/Menu")->GetComponent<ZelvoMenu>(); }
    // A saved game in progress.
    void SaveGame(int firstInstall) {
        // Keep this spelling: it is the key the menu reads its flag from, and under another one
        // the flag would read as 0.
        world.prefs().SetInt("FisrtInstall", firstInstall);
        world.prefs().SetInt("Yourcash", 350);
        world.prefs().SetInt("BuyBuilding", 1);
        world.prefs().SetString("BuildingName", "Corner Shop");
    }
    // Proves that the old store was wiped, not just added to: SaveGame() writes four keys and none
    // of them is "cash", so a single leftover makes the size 2 and fails.
    void ExpectOnlyNewGameCash() {
        const auto& all = world.prefs().All();
        // Fatal, because begin() must not be dereferenced on an empty store.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all.begin()->first, "cash");
        EXPECT_EQ(all.begin()->second, PrefValue::Int(4000));
    }
};

TEST_F(MainMenuTest, TheContinueButtonShowsOnlyForASavedGameFlaggedOne) {
    // "saved" separates a missing flag from a stored 0. Both read as 0 and both hide the button;
    // only exactly 1 shows it.
    const struct { const char* name; int flag; bool saved, shown; } cases[] = {
        {"empty store", 0, false, false}, {"flag 0", 0, true, false}, {"flag 1", 1, true, true},
        {"flag 2", 2, true, false}, {"flag -1", -1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.prefs().DeleteAll();
        if (c.saved) world.prefs().SetInt("FisrtInstall", c.flag);
        // Set before the load, so the 1.0 expected afterwards can only come from loading the menu.
        world.time().timeScale = 0.0f;  // a pause in the shop left time frozen
        Load("Home");
        EXPECT_EQ(world.time().timeScale, 1.0f);
        EXPECT_EQ(Shown(kContinue), c.shown);
        // The flag is kept as stored: 2 and -1 hide the button but are not turned into 0.
        EXPECT_EQ(menu().firstInstall, c.flag);
    }
}

TEST_F(MainMenuTest, WithAnEmptyStoreANewGameStartsAtOnce) {
    Load("Home");
    Press(kNewGame);
    EXPECT_FALSE(Shown(kWarning));
    EXPECT_TRUE(Shown(kLoading));
    // Checked before any frame runs, so the wipe and the starting cash happen within the press
    // itself. The scene changes on the next frame, and the second check shows that the shop's
    // first frame adds no keys.
    ExpectOnlyNewGameCash();
    Frames(1);
    EXPECT_EQ(world.SceneName(), "GamePlay");
    ExpectOnlyNewGameCash();
}

TEST_F(MainMenuTest, ASavedGameIsOverwrittenOnlyAfterTheWarningIsConfirmed) {
    // Flag 2 hides the continue button, yet such a store must still bring up the warning.
    for (int flag : {1, 2}) {
        SCOPED_TRACE(flag);
        world.prefs().DeleteAll();
        SaveGame(flag);
        // A copy, so that later writes to the store cannot change what it is compared with.
        const auto before = world.prefs().All();
        Load("Home");
        Press(kNewGame);
        EXPECT_TRUE(Shown(kWarning));
        EXPECT_FALSE(Shown(kLoading));
        // A confirmed new game changes scene within one frame, so a load started too early would
        // show up within these three.
        Frames(3);
        EXPECT_EQ(world.SceneName(), "Home");
        EXPECT_EQ(world.prefs().All(), before) << "the store is untouched until the new game is confirmed";

        Press("/MenuCanvas/NewGameWarring/CancelButton");
        EXPECT_FALSE(Shown(kWarning));
        EXPECT_EQ(world.prefs().All(), before);

        Press(kNewGame);
        Press("/MenuCanvas/NewGameWarring/ConfirmButton");
        EXPECT_FALSE(Shown(kWarning));
        EXPECT_TRUE(Shown(kLoading));
        ExpectOnlyNewGameCash();
        Frames(1);
        EXPECT_EQ(world.SceneName(), "GamePlay");
        ExpectOnlyNewGameCash();
        // The shop then starts as a first start.
        Frames(301);
        // The wiped flag reads as 0 in both passes, whether 1 or 2 was saved. The 301 frames are
        // five seconds at 60 a second plus one, enough to get past the loading screen.
        EXPECT_EQ(GameManager::GM->firstInstall, 0);
        EXPECT_TRUE(GameManager::GM->SaleBuildingBoard->activeSelf());
    }
}

TEST_F(MainMenuTest, ContinueLoadsTheShopBehindTheLoadingPanel) {
    SaveGame(1);
    Load("Home");
    Press(kContinue);
    EXPECT_TRUE(Shown(kLoading));
    Frames(1);
    EXPECT_EQ(world.SceneName(), "GamePlay");
    // Still the saved 350: continuing must not go through the new game's wipe.
    EXPECT_EQ(world.prefs().GetInt("Yourcash"), 350);
}

TEST_F(MainMenuTest, SettingsOpenAndCloseRateUsOpensItsAddressOnlyWhenSetAndQuitEndsTheGame) {
    Load("Home");
    Press("/MenuCanvas/MainPanel/SettingsButton");
    EXPECT_TRUE(Shown(kSettings));
    Press("/MenuCanvas/SettingPanel/CloseButton");
    EXPECT_FALSE(Shown(kSettings));

    Press("/MenuCanvas/MainPanel/RateUsButton");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], menu()._RateUs);
    EXPECT_FALSE(menu()._RateUs.empty());
    EXPECT_EQ(world.Notice(), "Opened " + menu()._RateUs + " in your browser") << "the player sees it worked";
    // Makes the next opening fail, to reach the other notice.
    openWorks = false;
    Press("/MenuCanvas/MainPanel/RateUsButton");
    EXPECT_EQ(world.Notice(), "Could not open " + menu()._RateUs);
    // The failed attempt was recorded as well. Dropping it leaves one entry, so a size of 1 after
    // the empty address means nothing was added.
    opened.pop_back();
    openWorks = true;

    menu()._RateUs.clear();
    // Cleared so that the one message counted below belongs to this call.
    Log::Clear();
    menu().ClickBtn(3);
    EXPECT_EQ(opened.size(), 1u) << "no empty address is opened";
    EXPECT_EQ(Log::CountContaining("_RateUs"), 1);

    EXPECT_FALSE(world.QuitRequested());
    Press("/MenuCanvas/MainPanel/QuitButton");
    EXPECT_TRUE(world.QuitRequested());
}

TEST_F(MainMenuTest, AnUnknownButtonIndexDoesNothing) {
    SaveGame(1);
    const auto before = world.prefs().All();
    Load("Home");
    // Covers values on both sides of the range, with the largest int as the extreme.
    for (int index : {7, 5, -1, std::numeric_limits<int>::max()}) {
        menu().ClickBtn(index);
        EXPECT_FALSE(Shown(kLoading));
        EXPECT_FALSE(Shown(kWarning));
        EXPECT_FALSE(Shown(kSettings));
        // No frame runs in this loop, so a load asked for by mistake would still be waiting and is
        // caught here rather than by the scene name.
        EXPECT_FALSE(world.LoadPending());
        EXPECT_FALSE(world.QuitRequested());
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(world.prefs().All(), before);
    }
}

TEST_F(MainMenuTest, ANewGameKeepsTheSavedGameWhenTheShopSceneIsMissing) {
    // A scene folder with the menu but no shop.
    const std::string dir = ::testing::TempDir() + "/hm_core_menu_only";
    std::filesystem::create_directories(dir);
    // Overwriting is needed because the folder may remain from an earlier run, and copy_file would
    // then throw.
    std::filesystem::copy_file(std::string(HEMLINE_SCENES_DIR) + "/Home.json", dir + "/Home.json",
                               std::filesystem::copy_options::overwrite_existing);
    // Handed to the world by address, so it has to stay alive while scenes are looked up.
    SceneLibrary menuOnly;
    menuOnly.AddFolder(dir);
    world.SetSceneLibrary(&menuOnly);
    SaveGame(1);
    const auto before = world.prefs().All();
    Load("Home");
    Log::Clear();
    // Called directly, so the warning does not stand in the way. This call and the next each log
    // the missing scene once, which gives the 2 below.
    menu().NewGame();
    menu().ClickBtn(0);
    // Holds only if the scene is looked for before the store is wiped.
    EXPECT_EQ(world.prefs().All(), before);
    EXPECT_FALSE(Shown(kLoading));
    EXPECT_EQ(Log::CountContaining("\"GamePlay\" cannot be found"), 2);
    Frames(1);
    EXPECT_EQ(world.SceneName(), "Home");
}

TEST_F(MainMenuTest, ThePanelsBlockTheMenuBehindThemAndEscClosesEach) {
    const struct { const char* open; const char* panel; } cases[] = {
        {"/MenuCanvas/MainPanel/SettingsButton", kSettings},
        {kNewGame, kWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        world.prefs().DeleteAll();
        SaveGame(1);  // so the new-game button warns
        Load("Home");
        Press(c.open);
        ASSERT_TRUE(Shown(c.panel));
        for (const char* behind : {"/MenuCanvas/MainPanel/QuitButton", "/MenuCanvas/MainPanel/RateUsButton", kContinue}) {
            std::string why;
            // Calls the button itself to get both the refusal and its reason, which has to name
            // the panel in front.
            EXPECT_FALSE(At(behind)->GetComponent<Button>()->Press(&why)) << behind;
            EXPECT_NE(why.find("behind the modal panel " + std::string(c.panel)), std::string::npos) << why;
        }
        EXPECT_FALSE(world.QuitRequested());
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(world.LoadPending());
        std::string what;
        EXPECT_TRUE(PressBack(world, &what));
        EXPECT_FALSE(Shown(c.panel)) << "Esc closes the panel through " << what;
        // The first Esc used up the only thing to close, so a second one reports that it did
        // nothing.
        EXPECT_FALSE(PressBack(world)) << "the menu itself has nothing for Esc";
        Press("/MenuCanvas/MainPanel/RateUsButton");
        EXPECT_EQ(opened.size(), 1u) << "the menu is live again";
        // Emptied for the next case, which expects no address opened while its panel is up.
        opened.clear();
    }
}

TEST_F(MainMenuTest, ANewGameKeepsTheSettingsAndWipesOnlyTheGame) {
    SaveGame(1);
    // Settings live in a store apart from prefs(), which is why the wipe misses them. Both values
    // differ from the defaults of 100% and 0.15, so a reset would be noticed.
    world.settings().SetFloat("Settings.MasterVolume", 0.3f);
    world.settings().SetFloat("Settings.LookSensitivity", 0.25f);
    Load("Home");
    Press(kNewGame);
    Press("/MenuCanvas/NewGameWarring/ConfirmButton");
    ExpectOnlyNewGameCash();
    EXPECT_FLOAT_EQ(world.settings().GetFloat("Settings.MasterVolume"), 0.3f);
    Frames(1);
    ASSERT_EQ(world.SceneName(), "GamePlay");
    EXPECT_FLOAT_EQ(At("/Player")->GetComponent<FirstPersonController>()->lookSensitivityX, 0.25f);
}

// ---- settings

class SettingsTest : public CoreWorld {
protected:
    GameSettings& settings() { return *At("/Menu")->GetComponent<GameSettings>(); }
    // A missing key gives NaN, which equals nothing, so a comparison fails instead of passing on a
    // made-up 0.
    float Saved(const char* key) {
        const PrefValue* v = world.settings().Find(key);
        return v ? v->f : std::numeric_limits<float>::quiet_NaN();
    }
};

TEST_F(SettingsTest, VolumeAndSensitivityStepWithinTheirLimitsAndAreSaved) {
    Load("Home");
    EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/VolumeValue"), "100%");
    EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/SensitivityValue"), "0.15");
    Press("/MenuCanvas/MainPanel/SettingsButton");
    // Already at 100%, but the press still has to write the value: no key was stored before it.
    Press("/MenuCanvas/SettingPanel/VolumeUp");
    EXPECT_FLOAT_EQ(Saved("Settings.MasterVolume"), 1.0f) << "the volume stops at 100%";
    // Each step is 10%, so three presses take 100% to 70%. The twenty that follow are far more
    // than the seven left to 0%.
    for (int i = 0; i < 3; ++i) Press("/MenuCanvas/SettingPanel/VolumeDown");
    EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/VolumeValue"), "70%");
    EXPECT_FLOAT_EQ(Saved("Settings.MasterVolume"), 0.7f);
    for (int i = 0; i < 20; ++i) Press("/MenuCanvas/SettingPanel/VolumeDown");
    EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/VolumeValue"), "0%");
    EXPECT_FLOAT_EQ(Saved("Settings.MasterVolume"), 0.0f);

    // One step is 0.05, from 0.15 to 0.20. Three steps down would reach the minimum, so twenty
    // test that it holds.
    Press("/MenuCanvas/SettingPanel/SensitivityUp");
    EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/SensitivityValue"), "0.20");
    EXPECT_FLOAT_EQ(Saved("Settings.LookSensitivity"), 0.2f);
    for (int i = 0; i < 20; ++i) Press("/MenuCanvas/SettingPanel/SensitivityDown");
    EXPECT_FLOAT_EQ(Saved("Settings.LookSensitivity"), settings().MinSensitivity);
    settings().SensitivityBtn(0);
    EXPECT_FLOAT_EQ(settings().LookSensitivity, settings().MinSensitivity);
}

TEST_F(SettingsTest, SavedSettingsComeBackAndBadOnesFallBackToTheDefaults) {
    // Finite values out of range go to the nearest limit: 7.0 becomes 100% and 0.0 becomes 0.05.
    // Values that are not finite take the default instead, so infinity gives 0.15 and not the
    // upper limit of 0.50.
    const struct { float volume, sensitivity; const char* volumeText; const char* sensitivityText; } cases[] = {
        {0.4f, 0.3f, "40%", "0.30"},
        {7.0f, 100.0f, "100%", "0.50"},
        {-1.0f, 0.0f, "0%", "0.05"},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), "100%", "0.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volumeText);
        world.settings().SetFloat("Settings.MasterVolume", c.volume);
        world.settings().SetFloat("Settings.LookSensitivity", c.sensitivity);
        Load("Home");
        EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/VolumeValue"), c.volumeText);
        EXPECT_EQ(TextAt("/MenuCanvas/SettingPanel/SensitivityValue"), c.sensitivityText);
    }
}

TEST_F(SettingsTest, TheShopGivesThePlayerTheSavedLookSensitivity) {
    world.settings().SetFloat("Settings.LookSensitivity", 0.3f);
    // The shop is loaded without the menu first, so it must read the stored value itself. The one
    // setting feeds both axes.
    Load("GamePlay");
    auto* walker = At("/Player")->GetComponent<FirstPersonController>();
    ASSERT_NE(walker, nullptr);
    EXPECT_FLOAT_EQ(walker->lookSensitivityX, 0.3f);
    EXPECT_FLOAT_EQ(walker->lookSensitivityY, 0.3f);
}

}  // namespace
}  // namespace hm::test
