// The tutorial on the shipped GamePlay scene: requests count only for the
// saved step awaited, the computer button runs at most one of steps 1 and 8,
// each step's hints show and hide in order, hints no later step hides go by
// themselves, the raw-material lines are counted per scene, and scene values
// that could not work are refused at load.
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/core_world.h"
#include "stock/store_inventory.h"
#include "tutorial/tutorial_controller.h"

namespace hm::test {
namespace {

constexpr int kMachine = 4;              // the stitching machine in the furniture catalogue
constexpr int kCotton = 0, kThread = 5;  // raw materials (catalogue type 1)

class TutorialTest : public CoreWorld {
protected:
    void StartShop(int savedStep = -1) {
        if (savedStep >= 0) world.prefs().SetInt("Tutorial", savedStep);
        Load("GamePlay");
        Frames(5 * 60 + 1);
        ASSERT_NE(GameManager::GM.Get(), nullptr);
        t = GameManager::GM->tutorial.Get();
        ASSERT_NE(t, nullptr) << "GameManager.tutorial is not set in the scene";
    }
    GameManager& gm() { return *GameManager::GM; }
    StoreInventory& inv() { return *StoreInventory::inventory; }
    int Saved() { return world.prefs().GetInt("Tutorial", -999); }
    // What the tutorial has switched on (whether or not its panel is open), as "O0", "U5", "B".
    std::set<std::string> On() {
        std::set<std::string> on;
        for (size_t i = 0; i < t->ObjectIndiction.size(); ++i)
            if (t->ObjectIndiction[i]->activeSelf()) on.insert("O" + std::to_string(i));
        for (size_t i = 0; i < t->UIIndication.size(); ++i)
            if (t->UIIndication[i]->activeSelf()) on.insert("U" + std::to_string(i));
        for (const auto& b : t->BackButtonIndication)
            if (b->activeSelf()) on.insert("B");
        return on;
    }
    GameObject* UI(int i) { return t->UIIndication[static_cast<size_t>(i)].Get(); }
    TutorialController* t = nullptr;
};

// ---- which requests count

TEST_F(TutorialTest, TheComputerButtonRunsAtMostOneOfSteps1And8) {
    struct Case {
        int saved;  // -1: a fresh store
        int after;
    };
    const Case cases[] = {
        {-1, 0},   // opened before the shop is named: both ignored
        {1, 2},    // step 1 runs; step 8 is then not the one awaited
        {8, 9},    // step 1 ignored, step 8 runs
        {4, 4},    // neither
        {13, 13},  // the tutorial is over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("saved step " + std::to_string(c.saved));
        world.prefs().DeleteAll();
        StartShop(c.saved);
        gm().ComputerBtn();
        EXPECT_EQ(world.prefs().GetInt("Tutorial", 0), c.after);
        EXPECT_EQ(t->counter, c.after);
    }
}

TEST_F(TutorialTest, OnlyTheStepAwaitedCountsAndEachAdvancesByOne) {
    StartShop(5);
    for (int ignored : {0, 4, 6, 12, 13, -1, INT_MAX}) t->Tutorial(ignored);
    EXPECT_EQ(Saved(), 5);
    EXPECT_TRUE(On().empty()) << "an ignored request changes no hint";
    t->Tutorial(5);
    t->Tutorial(5);
    EXPECT_EQ(Saved(), 6) << "a step runs once";
    t->Tutorial(6);
    EXPECT_EQ(Saved(), 7);
    // At the end nothing is awaited that any action asks for.
    world.prefs().SetInt("Tutorial", 13);
    for (int step = 0; step <= 12; ++step) t->Tutorial(step);
    EXPECT_EQ(Saved(), 13);
    // A damaged step at the top of the int range is asked for from the console: no wrap.
    world.prefs().SetInt("Tutorial", INT_MAX);
    t->Tutorial(INT_MAX);
    EXPECT_EQ(Saved(), INT_MAX);
}

TEST_F(TutorialTest, TheSavedStepIsReadAtEveryRequestNotTheCounter) {
    StartShop(2);
    t->counter = 7;  // a stale mirror (the console, say) decides nothing
    t->Tutorial(7);
    EXPECT_EQ(Saved(), 2);
    t->Tutorial(2);
    EXPECT_EQ(Saved(), 3);
    EXPECT_EQ(t->counter, 3);
    // The store changed behind the tutorial's back (a second controller, the console).
    world.prefs().SetInt("Tutorial", 9);
    t->Tutorial(3);
    EXPECT_EQ(Saved(), 9);
    t->Tutorial(9);
    EXPECT_EQ(Saved(), 10);
}

TEST_F(TutorialTest, ARestartResumesAtTheSavedStepWithTheHintsAsAuthored) {
    StartShop();
    for (int step = 0; step <= 4; ++step) t->Tutorial(step);
    EXPECT_EQ(On(), (std::set<std::string>{"O1"}));
    Load("GamePlay");
    Frames(5 * 60 + 1);
    t = gm().tutorial.Get();
    EXPECT_EQ(Saved(), 5);
    EXPECT_TRUE(On().empty()) << "the start of the scene shows no hint";
    t->Tutorial(5);
    EXPECT_EQ(On(), (std::set<std::string>{"O2"}));
}

// ---- the hints of each step

TEST_F(TutorialTest, EachStepShowsItsHintsAndHidesThePreviousOnes) {
    StartShop();
    const std::set<std::string> after[TutorialController::kSteps] = {
        {"O0"},
        {"U0", "U1"},
        {"U2", "U3"},
        {"B"},
        {"O1"},
        {"O2"},
        {"O3"},
        {"O0"},
        {"U0", "U4"},
        {"U5", "U6"},
        {"U2", "U3", "U5", "U6"},  // the raw-material frames are hidden by no step
        {"O2", "U5", "U6"},        // and the back button's marker is not shown again
        {"U5", "U6", "U7"},
    };
    for (int step = 0; step < TutorialController::kSteps; ++step) {
        t->Tutorial(step);
        EXPECT_EQ(On(), after[step]) << "after step " << step;
    }
    EXPECT_EQ(Saved(), 13);
}

TEST_F(TutorialTest, OnlyTheRawMaterialAndCommandPanelFramesAreHiddenByNoLaterStep) {
    std::set<std::string> lingering;
    for (int step = 0; step < TutorialController::kSteps; ++step)
        for (int i = 0; i < 8; ++i)
            if (!TutorialController::HiddenLater(step, 'U', i)) lingering.insert(std::to_string(step) + ":U" + std::to_string(i));
    // Of the screen hints each step shows (see the step table), these are left up.
    for (const char* shown : {"9:U5", "9:U6", "12:U7"}) EXPECT_TRUE(lingering.count(shown)) << shown;
    for (const char* hidden : {"1:U0", "1:U1", "2:U2", "2:U3", "8:U0", "8:U4", "10:U2", "10:U3"})
        EXPECT_FALSE(lingering.count(hidden)) << hidden;
    EXPECT_TRUE(TutorialController::HiddenLater(3, 'B', 0));
    EXPECT_FALSE(TutorialController::HiddenLater(11, 'B', 0));
    EXPECT_TRUE(TutorialController::HiddenLater(7, 'O', 0));
}

// ---- hints that go by themselves

TEST_F(TutorialTest, AHintNoLaterStepHidesGoesAfterItsTimeAndAPauseHoldsIt) {
    StartShop(12);
    t->HintSeconds = 30.0f;
    t->Tutorial(12);  // the command panel is closed: the frame has not been seen yet
    ASSERT_TRUE(UI(7)->activeSelf());
    world.time().timeScale = 0.0f;
    Seconds(60);
    EXPECT_TRUE(UI(7)->activeSelf()) << "paused, the hint's time stands still";
    world.time().timeScale = 1.0f;
    Seconds(29);
    EXPECT_TRUE(UI(7)->activeSelf());
    Seconds(2);
    EXPECT_FALSE(UI(7)->activeSelf());
}

TEST_F(TutorialTest, AHintNoLaterStepHidesGoesWithItsPanelForGood) {
    StartShop(9);
    gm().ComputerBtn();
    gm().ShopPanelBtn(0);
    inv().PanelButton(1);  // step 9: cotton and thread framed on the shown raw-material tab
    ASSERT_TRUE(UI(5)->activeInHierarchy());
    inv().PanelButton(0);  // the furniture tab in the same frame: the frames go with theirs
    Frames(1);
    EXPECT_FALSE(UI(5)->activeSelf());
    EXPECT_FALSE(UI(6)->activeSelf());
    inv().PanelButton(1);
    Frames(1);
    EXPECT_FALSE(UI(5)->activeInHierarchy()) << "they do not come back with the tab";
}

TEST_F(TutorialTest, AHintALaterStepHidesWaitsForThatStepWithoutATimeLimit) {
    StartShop(1);
    gm().ComputerBtn();  // step 1
    SetShown(gm().UIPanels.ComputerOnScreen, false);
    Seconds(120);
    EXPECT_TRUE(UI(0)->activeSelf());
    EXPECT_TRUE(UI(1)->activeSelf());
    gm().ComputerBtn();
    EXPECT_TRUE(UI(1)->activeInHierarchy()) << "the hint is back with its panel";
}

TEST_F(TutorialTest, TheShopsArrowsBobAboutWhereTheSceneSetsThemWhileShown) {
    StartShop();
    GameObject* arrow = t->ObjectIndiction[0].Get();
    const Vec3 authored = arrow->transform().localPosition();
    t->Tutorial(0);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        const Vec3 p = arrow->transform().localPosition();
        EXPECT_FLOAT_EQ(p.x, authored.x);
        EXPECT_FLOAT_EQ(p.z, authored.z);
        low = std::min(low, p.y - authored.y);
        high = std::max(high, p.y - authored.y);
    }
    EXPECT_GE(low, -1e-4f);
    EXPECT_LE(high, t->BobHeight + 1e-4f);
    EXPECT_GT(high - low, t->BobHeight * 0.8f);
    // A hidden arrow is left alone.
    const Vec3 other = t->ObjectIndiction[1]->transform().localPosition();
    Frames(30);
    EXPECT_EQ(t->ObjectIndiction[1]->transform().localPosition(), other);
}

// ---- the raw-material lines of step 10

TEST_F(TutorialTest, Step10ComesWithTheSecondNewRawMaterialLineOfThisScene) {
    StartShop(10);
    gm().YourCash = 100000;
    inv().Addcart(0, kMachine);  // furniture is not counted
    inv().Addcart(1, kCotton);
    inv().Addcart(1, kCotton);   // more of a line already there: not a new line
    EXPECT_EQ(t->cartCounter, 1);
    EXPECT_EQ(Saved(), 10);
    // A new scene counts afresh: the first new line after a restart does not advance.
    Load("GamePlay");
    Frames(5 * 60 + 1);
    t = gm().tutorial.Get();
    EXPECT_EQ(t->cartCounter, 0);
    inv().Addcart(1, kThread);
    EXPECT_EQ(Saved(), 10);
    inv().Addcart(1, kCotton);
    EXPECT_EQ(Saved(), 11);
    EXPECT_TRUE(UI(2)->activeSelf());
    inv().OrderButton();  // steps 3 (over) and 11 asked for
    EXPECT_EQ(Saved(), 12);
}

// ---- scene values

TEST_F(TutorialTest, SceneValuesThatCouldNotWorkAreRefusedAtLoadNamingTheField) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "hm_tutorial_values";
    fs::create_directories(dir);
    fs::remove(dir / "templates");
    fs::create_directory_symlink(fs::path(HEMLINE_SCENES_DIR) / "templates", dir / "templates");
    nlohmann::json shipped;
    std::ifstream(fs::path(HEMLINE_SCENES_DIR) / "GamePlay.json") >> shipped;
    struct Case {
        const char* name;
        std::function<void(nlohmann::json& component)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"hints that never go", [](auto& c) { c["HintSeconds"] = 0; }, "/Tutorial:TutorialController: HintSeconds"},
        {"a hint time below 0", [](auto& c) { c["HintSeconds"] = -1; }, "HintSeconds"},
        {"a rise below 0", [](auto& c) { c["BobHeight"] = -0.1; }, "BobHeight"},
        {"a bob speed below 0", [](auto& c) { c["BobSpeed"] = -1; }, "BobSpeed"},
        {"three shop hints", [](auto& c) { c["ObjectIndiction"].erase(3); }, "ObjectIndiction"},
        {"seven screen hints", [](auto& c) { c["UIIndication"].erase(7); }, "UIIndication"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json doc = shipped;
        bool found = false;
        for (auto& o : doc["objects"])
            if (o["name"] == "Tutorial") {
                c.spoil(o["components"][0]);
                found = true;
            }
        ASSERT_TRUE(found);
        std::ofstream(dir / "Spoiled.json") << doc.dump();
        SceneLibrary library;
        library.AddFolder(dir.string());
        world.SetSceneLibrary(&library);
        std::string error;
        EXPECT_FALSE(world.LoadSceneNow("Spoiled", error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        world.SetSceneLibrary(&scenes);
    }
}

}  // namespace
}  // namespace hm::test
