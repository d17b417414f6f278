// The shop scene's game manager on the shipped GamePlay scene.
#include <climits>

#include "core_world.h"
#include "engine/player/vehicle.h"
#include "engine/ui/nav_markers.h"
#include "engine/view/render.h"
#include "engine/ui/widget_behaviours.h"

namespace hm::test {
namespace {

constexpr int kFramesToStart = 300;  // 5 s at 60 frames a second

// StartShop is for tests that begin in the running game. Those about the loading screen or the
// manager's setup call Load themselves and choose how many frames to run.
class GameManagerTest : public CoreWorld {
protected:
    // Loads the shop with these saved keys and runs past the loading screen.
    void StartShop(const std::vector<std::pair<std::string, int>>& saved = {}) {
        // Saved before the load, because the manager picks between a first start and a continued
        // game by these keys.
        for (const auto& [key, value] : saved) world.prefs().SetInt(key, value);
        Load("GamePlay");
        // The loading screen goes on frame 300, and the extra frame makes sure the test starts
        // after that switch.
        Frames(kFramesToStart + 1);
        ASSERT_NE(GameManager::GM.Get(), nullptr);
    }
    GameManager& gm() { return *GameManager::GM; }
    Vec3 PosOf(const std::string& path) { return At(path)->transform().position(); }
};

// Compares axis by axis with a small tolerance, as a position read back through transforms may
// differ in the last float digits.
void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(GameManagerTest, TheLoadingScreenCoversTheFirstFiveSecondsThenTheGameStarts) {
    world.time().timeScale = 0.0f;  // left frozen by a pause before
    Load("GamePlay");
    ASSERT_NE(GameManager::GM.Get(), nullptr);
    EXPECT_EQ(world.time().timeScale, 1.0f);
    EXPECT_TRUE(Shown("/LoadingScreen"));
    EXPECT_TRUE(Shown("/LoadingCamera"));
    EXPECT_FALSE(Shown("/Player"));
    // 299 frames are 4.983 s, the last moment at which the screen must still be up. The single
    // frame below completes the five seconds.
    Frames(kFramesToStart - 1);
    EXPECT_TRUE(Shown("/LoadingScreen")) << "still loading at 4.98 s";
    // The cash has not been saved yet, which shows that the start itself waits for the loading to
    // end and is not merely hidden behind the screen.
    EXPECT_EQ(Key("Yourcash"), nullptr);
    Frames(1);
    EXPECT_FALSE(Shown("/LoadingScreen"));
    EXPECT_FALSE(Shown("/LoadingCamera"));
    EXPECT_TRUE(Shown("/Player"));
}

TEST_F(GameManagerTest, AFreshStoreStartsAtTheFirstPositionWithTheScenesCash) {
    StartShop();
    // Taken from the scene rather than written here, so another starting amount there does not
    // break the test.
    const int starting = gm().YourCash;
    EXPECT_GT(starting, 0) << "the scene sets a starting cash";
    ExpectNear(PosOf("/Player"), PosOf("/FirstPosition"));
    EXPECT_TRUE(Shown("/Player"));
    for (const auto& label : gm().CashText) EXPECT_EQ(label->text, std::to_string(starting));
    ASSERT_NE(Key("Yourcash"), nullptr);
    EXPECT_EQ(Key("Yourcash")->i, starting);
    EXPECT_EQ(gm().firstInstall, 0);
    // A first start leaves the street as the scene has it.
    EXPECT_TRUE(Shown(gm().GateObject));
    EXPECT_TRUE(Shown(gm().SaleBuildingBoard));
    EXPECT_TRUE(Shown(gm().BuildingUpgrade));
    EXPECT_TRUE(Shown(gm().UpgradeButton));
    EXPECT_FALSE(Shown(gm().StartingPnl));
    EXPECT_FALSE(gm().Door->Enabled());
}

TEST_F(GameManagerTest, AnUnfinishedGameStartsAgainWithTheScenesCashOverTheSavedOne) {
    // Bought but never named: "FisrtInstall" is still 0.
    StartShop({{"Yourcash", 12}, {"BuyBuilding", 1}});
    // Both sides must agree on the scene's cash: the saved 12 is overwritten, not just ignored for
    // this session.
    EXPECT_EQ(Key("Yourcash")->i, gm().YourCash);
    EXPECT_NE(gm().YourCash, 12);
    EXPECT_TRUE(Shown(gm().SaleBuildingBoard)) << "a first start shows the board whatever was saved";
}

// One saved game and what the street must look like after it. The sale board depends on
// BuyBuilding, and upgradeShown stands for both the BuildingUpgrade object and its button, which
// must agree.
struct ContinueCase {
    const char* name;
    std::vector<std::pair<std::string, int>> saved;
    int cash;
    bool boardShown, upgradeShown;
};

// Any flag other than 0 that is tried here continues the game, a negative cash comes back as it
// was saved, and a missing cash key reads as 0 instead of the scene's amount.
TEST_F(GameManagerTest, AContinuedGameRestoresWhatTheSavedKeysSay) {
    const ContinueCase cases[] = {
        {"bought", {{"FisrtInstall", 1}, {"Yourcash", 350}, {"BuyBuilding", 1}}, 350, false, true},
        {"bought and upgraded", {{"FisrtInstall", 1}, {"Yourcash", 7}, {"BuyBuilding", 1}, {"buildingUpgrade", 1}}, 7,
         false, false},
        {"flag 2 also continues", {{"FisrtInstall", 2}, {"Yourcash", -40}}, -40, true, true},
        {"no cash saved", {{"FisrtInstall", 1}}, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives a scene load. Without this, buildingUpgrade from the second case
        // would still hide the upgrade in the third, which expects it shown.
        world.prefs().DeleteAll();
        StartShop(c.saved);
        EXPECT_FALSE(Shown(gm().GateObject));
        EXPECT_TRUE(Shown(gm().FPSPlayer));
        EXPECT_EQ(gm().YourCash, c.cash);
        for (const auto& label : gm().CashText) EXPECT_EQ(label->text, std::to_string(c.cash));
        EXPECT_EQ(Shown(gm().SaleBuildingBoard), c.boardShown);
        EXPECT_EQ(Shown(gm().BuildingUpgrade), c.upgradeShown);
        EXPECT_EQ(Shown(gm().UpgradeButton), c.upgradeShown);
        EXPECT_TRUE(Shown(gm().StartingPnl));
        EXPECT_FALSE(Shown("/LoadingScreen"));
        EXPECT_EQ(gm().Door->Enabled(), !c.boardShown) << "the door animates only for a bought building";
    }
}

TEST_F(GameManagerTest, AContinuedBoughtShopOpensItsDoorForOneSecond) {
    StartShop({{"FisrtInstall", 1}, {"Yourcash", 350}, {"BuyBuilding", 1}});
    Animator& door = *gm().Door;
    ASSERT_TRUE(door.Enabled());
    EXPECT_GT(Distance(PosOf("/Player"), PosOf("/FirstPosition")), 1.0f) << "a continued game leaves the player where the scene has it";
    // With the frame StartShop runs after the start, this is about 56 frames into the door's 60.
    // The 10 below carry it past the end.
    Frames(55);
    EXPECT_TRUE(door.Enabled());
    EXPECT_GT(door.stateTime(), 0.0f) << "the door's animation runs while the animator is on";
    Frames(10);
    EXPECT_FALSE(door.Enabled());
    // Read after the switch-off, so 30 more frames must leave it exactly equal.
    const float held = door.stateTime();
    Frames(30);
    EXPECT_EQ(door.stateTime(), held) << "switched off, the door keeps the pose it reached";
}

// The price is 2000. Exactly that much buys the upgrade and leaves 0, while 1999 opens the panel
// and leaves cash, key and objects as they were.
TEST_F(GameManagerTest, UpgradingNeedsTheWholePrice) {
    StartShop();
    gm().YourCash = 2000;
    gm().UpgradeBuildingButton();
    EXPECT_EQ(gm().YourCash, 0);
    EXPECT_EQ(TextAt("/HUD/CashBox/CashText"), "0");
    EXPECT_EQ(Key("Yourcash")->i, 0);
    ASSERT_NE(Key("buildingUpgrade"), nullptr);
    EXPECT_EQ(Key("buildingUpgrade")->i, 1);
    EXPECT_FALSE(Shown(gm().BuildingUpgrade));
    EXPECT_FALSE(Shown(gm().UpgradeButton));
    EXPECT_FALSE(Shown(gm().UIPanels.NotCashPanel));

    // The upgrade just bought is saved, so the store is emptied and the scene loaded again to get
    // back an unsold one.
    world.prefs().DeleteAll();
    StartShop();
    gm().YourCash = 1999;
    // The first half calls the method directly. This one goes through the scene's button, which
    // checks its binding too.
    Press("/HUD/WalkCanvas/UpgradeButton");
    EXPECT_TRUE(Shown(gm().UIPanels.NotCashPanel));
    EXPECT_EQ(gm().YourCash, 1999);
    // A refusal must not write the key at all, not even as 0.
    EXPECT_EQ(Key("buildingUpgrade"), nullptr);
    EXPECT_TRUE(Shown(gm().BuildingUpgrade));
    EXPECT_TRUE(Shown(gm().UpgradeButton));
    Press("/HUD/NotCashPanel/CloseButton");
    EXPECT_FALSE(Shown(gm().UIPanels.NotCashPanel)) << "the scene closes the panel";
}

TEST_F(GameManagerTest, BuyingTheShopIsNeverRefusedAndMayLeaveTheCashNegative) {
    StartShop();
    gm().UIButtons.BuyBuilding->SetActive(true);  // as looking at the sale board does
    gm().YourCash = 1500;
    Press("/HUD/BuyBuildingBtn");
    // 1500 - 2000: unlike the upgrade, buying has no check that the cash is enough.
    EXPECT_EQ(gm().YourCash, -500);
    for (const auto& label : gm().CashText) EXPECT_EQ(label->text, "-500");
    EXPECT_EQ(Key("Yourcash")->i, -500);
    ASSERT_NE(Key("BuyBuilding"), nullptr);
    EXPECT_EQ(Key("BuyBuilding")->i, 1);
    EXPECT_FALSE(Shown(gm().UIButtons.BuyBuilding));
    EXPECT_FALSE(Shown(gm().SaleBuildingBoard));
    EXPECT_TRUE(gm().Door->Enabled());
    // 115 frames are 1.92 s, just short of the 2 s, and 10 more make 2.08 s.
    Frames(115);
    EXPECT_TRUE(gm().Door->Enabled()) << "the door animates for 2 s after buying";
    Frames(10);
    EXPECT_FALSE(gm().Door->Enabled());
}

TEST_F(GameManagerTest, BuyingAtTheBottomOfTheCashRangeStopsThereInsteadOfWrapping) {
    StartShop();
    // The price of 2000 is taken off at the edges of int. INT_MIN + 2000 lands exactly on the
    // limit, INT_MIN + 1999 would go one below it and is held there, and INT_MAX shows that the
    // top end subtracts normally.
    const struct { int before, after; } cases[] = {
        {INT_MIN + 2000, INT_MIN}, {INT_MIN + 1999, INT_MIN}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX - 2000}};
    for (const auto& c : cases) {
        // Set anew for each case, since BuyShop can be called again and takes the price each time.
        gm().YourCash = c.before;
        gm().BuyShop();
        EXPECT_EQ(gm().YourCash, c.after) << "from " << c.before;
        EXPECT_EQ(Key("Yourcash")->i, c.after);
        EXPECT_EQ(TextAt("/HUD/CashBox/CashText"), std::to_string(c.after));
    }
}

TEST_F(GameManagerTest, ExactlyOneComputerTabIsShownAtATime) {
    StartShop();
    auto& tabs = gm().UIPanels.shopPanel;
    ASSERT_GE(tabs.size(), 3u);
    // Collects the tabs by their own flag, not by what is visible. They sit under the computer's
    // panel, which is still closed for the first checks, so Shown would report none of them.
    auto shownTabs = [&] {
        std::vector<int> shown;
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i]->activeSelf()) shown.push_back(static_cast<int>(i));
        return shown;
    };
    EXPECT_EQ(shownTabs(), std::vector<int>{0});
    // On the second call the tab to hide and the tab to show are the same object, so the hiding
    // has to come before the showing or no tab would be left.
    gm().ShopPanelBtn(2);
    gm().ShopPanelBtn(2);
    EXPECT_EQ(shownTabs(), std::vector<int>{2}) << "the same tab twice stays shown";
    EXPECT_EQ(gm().CurShopPanel, 2);
    gm().ComputerBtn();
    Press("/ComputerCanvas/ComputerOnScreen/TabButtonCart");
    EXPECT_EQ(shownTabs(), std::vector<int>{1});
}

TEST_F(GameManagerTest, ATabIndexOutsideTheComputerWarnsAndChangesNothing) {
    StartShop();
    const int count = static_cast<int>(gm().UIPanels.shopPanel.size());
    gm().ShopPanelBtn(1);
    // count is the first index past the last tab, and the two int limits catch arithmetic done on
    // the index before the range check.
    for (int bad : {count, -1, INT_MAX, INT_MIN}) {
        Log::Clear();
        gm().ShopPanelBtn(bad);
        EXPECT_EQ(gm().CurShopPanel, 1);
        EXPECT_TRUE(gm().UIPanels.shopPanel[1]->activeSelf());
        // The log is cleared for each index, so exactly one warning must name this very number.
        EXPECT_EQ(Log::CountContaining("ShopPanelBtn(" + std::to_string(bad) + ")"), 1);
    }
    // A current tab out of range (written from the console) has nothing to hide.
    gm().CurShopPanel = 99;
    gm().ShopPanelBtn(0);
    EXPECT_EQ(gm().CurShopPanel, 0);
    EXPECT_TRUE(gm().UIPanels.shopPanel[0]->activeSelf());
}

TEST_F(GameManagerTest, EveryTabButtonOfTheSceneNamesATabThatExists) {
    StartShop();
    int tabButtons = 0;
    // A depth-first walk with its own stack, starting from copies of the root pointers, so that
    // buttons at any depth of the scene are looked at.
    std::vector<GameObject*> stack(world.Roots().begin(), world.Roots().end());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto* child : o->children()) stack.push_back(child);
        if (auto* b = o->GetComponent<Button>())
            for (const auto& binding : b->onClick)
                if (binding.operation == "ShopPanelBtn") {
                    ++tabButtons;
                    EXPECT_GE(binding.arg, 0) << o->Path();
                    EXPECT_LT(binding.arg, static_cast<int>(gm().UIPanels.shopPanel.size())) << o->Path();
                }
    }
    // As many bindings as tabs, so a walk that came across no button at all cannot pass quietly.
    EXPECT_EQ(tabButtons, static_cast<int>(gm().UIPanels.shopPanel.size()));
}

TEST_F(GameManagerTest, TheComputerOpensAndItsExitButtonClosesIt) {
    StartShop();
    // The scene keeps this button hidden until the player looks at the computer, so the test shows
    // it first.
    gm().UIButtons.ComputerBtn->SetActive(true);
    Press("/HUD/ComputerBtn");
    EXPECT_TRUE(Shown(gm().UIPanels.ComputerOnScreen));
    Press("/ComputerCanvas/ComputerOnScreen/ExitButton");
    EXPECT_FALSE(Shown(gm().UIPanels.ComputerOnScreen));
}

TEST_F(GameManagerTest, PauseFreezesTimeAfterTheAdDelayAndContinueResumes) {
    StartShop();
    Log::Clear();
    Press("/HUD/PauseButton");
    EXPECT_TRUE(Shown(gm().UIPanels.PausedPanel));
    EXPECT_TRUE(Shown(gm().LoadingAdObject));
    // The delay is 100 times the last frame's length: 100 / 60 = 1.6667 s.
    EXPECT_NEAR(gm().adtimer, 100.0f / 60.0f, 1e-4f);
    EXPECT_EQ(Log::CountContaining("Adtimer  : 1.66667"), 1);
    EXPECT_EQ(world.time().timeScale, 1.0f) << "time runs on until the ad delay is over";
    // 99 frames are 1.65 s, still inside the delay. Two more make 1.683 s, past it, so the freeze
    // has to fall in between.
    Frames(99);
    EXPECT_EQ(world.time().timeScale, 1.0f);
    Frames(2);
    EXPECT_EQ(world.time().timeScale, 0.0f);
    EXPECT_FALSE(Shown(gm().LoadingAdObject)) << "with no ad shown the wait ends";
    // Half a second of further frames shows that the freeze lasts until the player continues.
    Frames(30);
    EXPECT_EQ(world.time().timeScale, 0.0f);
    Press("/HUD/PausedPanel/ContinueButton");
    EXPECT_EQ(world.time().timeScale, 1.0f);
    EXPECT_FALSE(Shown(gm().UIPanels.PausedPanel));
}

TEST_F(GameManagerTest, ContinueDuringTheAdDelayLeavesTheGameRunning) {
    StartShop();
    gm().PauseBtn();
    Frames(30);
    gm().Continue();
    // Together with the 30 frames before Continue this is 2.5 s, well past the 1.667 s at which
    // the pause would have frozen time.
    Frames(120);
    EXPECT_EQ(world.time().timeScale, 1.0f) << "no frozen game behind a closed pause panel";
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
}

TEST_F(GameManagerTest, TheAdDelayIsOneHundredFramesOfScaledTime) {
    StartShop();
    // delay = 100 * frame * scale. A frame of 1/30 s doubles it to 3.333 s, half speed halves it
    // to 0.833 s, and stopped time gives 0.
    const struct { float frame, scale, delay; } cases[] = {
        {1.0f / 60.0f, 1.0f, 1.66667f}, {1.0f / 30.0f, 1.0f, 3.33333f}, {1.0f / 60.0f, 0.5f, 0.833333f},
        {1.0f / 60.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        world.time().timeScale = c.scale;
        // One frame of the chosen length and scale has to pass first, as the delay is worked out
        // from the latest frame when ShowGamePlayAd is called.
        world.Frame(c.frame);
        Log::Clear();
        gm().ShowGamePlayAd();
        EXPECT_NEAR(gm().adtimer, c.delay, 1e-4f) << "frame " << c.frame << " scale " << c.scale;
        EXPECT_EQ(Log::CountContaining("Adtimer  : "), 1);
        EXPECT_TRUE(Shown(gm().LoadingAdObject));
        // Back to normal speed so that the wait can run out. 3.5 s is just more than the longest
        // delay of 3.333 s.
        world.time().timeScale = 1.0f;
        Seconds(3.5);
        EXPECT_FALSE(Shown(gm().LoadingAdObject));
        EXPECT_EQ(world.time().timeScale, 1.0f) << "an ad outside the pause leaves time running";
    }
}

TEST_F(GameManagerTest, TheStartingPanelsButtonAsksForAnAd) {
    StartShop({{"FisrtInstall", 1}});
    Log::Clear();
    Press("/HUD/StartingPnl/StartButton");
    EXPECT_FALSE(Shown(gm().StartingPnl));
    EXPECT_TRUE(Shown(gm().LoadingAdObject));
    EXPECT_EQ(Log::CountContaining("Adtimer  : "), 1);
    // Called without running a frame, so the wait ends by the call itself and not because its time
    // is up.
    gm().ResetAds();
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
}

TEST_F(GameManagerTest, TheHomeButtonLoadsTheMenuWhichUnfreezesTime) {
    StartShop();
    gm().PauseBtn();
    // 120 frames, past the 1.667 s delay, so the menu is entered from a game that really is
    // frozen.
    Seconds(2);
    ASSERT_EQ(world.time().timeScale, 0.0f);
    Press("/HUD/PausedPanel/HomeButton");
    EXPECT_EQ(world.SceneName(), "GamePlay") << "the load happens at the end of the frame";
    Frames(1);
    EXPECT_EQ(world.SceneName(), "Home");
    EXPECT_EQ(GameManager::GM.Get(), nullptr) << "the manager of a scene that was left no longer counts";
    EXPECT_EQ(world.time().timeScale, 1.0f);
}

TEST_F(GameManagerTest, OnlyTheFirstLiveManagerIsTheGameManager) {
    Load("GamePlay");
    GameManager* first = GameManager::GM.Get();
    ASSERT_NE(first, nullptr);
    GameObject* copy = world.Instantiate(At("/GameManager"));
    // The copy has a manager of its own. If both were the same object, the check below would hold
    // for no reason.
    ASSERT_NE(copy->GetComponent<GameManager>(), first);
    EXPECT_EQ(GameManager::GM.Get(), first) << "a second live manager leaves GM unchanged";
    // LoadScene only asks for the change, and the frame below carries it out. Load in the fixture
    // switches at once.
    world.LoadScene("Home");
    Frames(1);
    EXPECT_EQ(GameManager::GM.Get(), nullptr);
    Load("GamePlay");
    EXPECT_EQ(GameManager::GM.Get(), At("/GameManager")->GetComponent<GameManager>())
        << "the next shop scene's manager takes over";
}

// Gets in and out of the vehicle through the scene's buttons. Both ways must switch controls,
// canvases, player object and cameras together, since a step left out would leave two control sets
// or the wrong view on screen.
TEST_F(GameManagerTest, DrivingAndWalkingSwapTheControlsCamerasAndPlayer) {
    StartShop();
    VehicleController& car = *gm().Vehicle;
    NavMarkers* markers = world.FindComponent<NavMarkers>();
    ASSERT_NE(markers, nullptr);
    EXPECT_FALSE(car.Enabled());
    gm().UIButtons.VehicleEnterButton->SetActive(true);
    Press("/HUD/VehicleEnterButton");
    EXPECT_TRUE(car.Enabled());
    EXPECT_TRUE(car.acceptInput);
    EXPECT_TRUE(car.engineRunning);
    EXPECT_TRUE(Shown(gm().UIButtons.VehicleExitButton));
    EXPECT_FALSE(Shown(gm().UIButtons.VehicleEnterButton));
    EXPECT_FALSE(Shown(gm().WalkCanvas));
    EXPECT_FALSE(Shown(gm().FPSPlayer));
    EXPECT_TRUE(Shown(gm().UIPanels.Blackimage));
    EXPECT_TRUE(Shown(gm().VehicleCanvas));
    EXPECT_TRUE(Shown(gm().VehicleCamera));
    // The markers keep a camera of their own, apart from the active one, so both are checked after
    // each swap.
    EXPECT_EQ(markers->camera.Get(), gm().VehicleViewCamera.Get());
    EXPECT_EQ(ActiveCamera(world), gm().VehicleViewCamera.Get());
    Seconds(1);
    EXPECT_FALSE(Shown(gm().UIPanels.Blackimage)) << "the black flash fades and hides itself";

    Press("/HUD/VehicleExitButton");
    EXPECT_TRUE(car.Enabled()) << "the vehicle stays switched on";
    // Only input and engine go off on leaving. The component stays enabled, so Enabled() does not
    // tell whether someone is driving.
    EXPECT_FALSE(car.acceptInput);
    EXPECT_FALSE(car.engineRunning);
    EXPECT_FALSE(Shown(gm().UIButtons.VehicleExitButton));
    EXPECT_FALSE(Shown(gm().UIButtons.VehicleEnterButton)) << "looking at the vehicle shows it again";
    EXPECT_TRUE(Shown(gm().WalkCanvas));
    EXPECT_TRUE(Shown(gm().FPSPlayer));
    EXPECT_TRUE(Shown(gm().UIPanels.Blackimage));
    EXPECT_FALSE(Shown(gm().VehicleCanvas));
    EXPECT_FALSE(Shown(gm().VehicleCamera));
    // The player comes back at the vehicle's exit point, not at the place where he got in.
    ExpectNear(PosOf("/Player"), gm().VehicleFpsPosition->transform().position());
    EXPECT_EQ(markers->camera.Get(), gm().Pps_Camera.Get());
    EXPECT_EQ(ActiveCamera(world), gm().Pps_Camera.Get());
}

TEST_F(GameManagerTest, TheWarningBoxHidesItselfAfterAFewSeconds) {
    StartShop();
    gm().WarringText->text = "Not enough raw material";
    gm().WarringImage->SetActive(true);
    EXPECT_TRUE(Shown("/HUD/WarringImage/WarringText"));
    // The two waits put the hiding between 2 s and 3.5 s without tying the test to an exact
    // length.
    Seconds(2);
    EXPECT_TRUE(Shown(gm().WarringImage));
    Seconds(1.5);
    EXPECT_FALSE(Shown(gm().WarringImage));
    // Shown a second time because the box is reused for later warnings: hiding itself must not
    // leave its label switched off.
    gm().WarringImage->SetActive(true);
    EXPECT_TRUE(Shown("/HUD/WarringImage/WarringText")) << "the label comes back with its box";
}

// Every reference the manager reads is set in the scene, so no step is
// silently skipped in the shipped game.
void ExpectRefsSet(const TypeInfo& type, void* value, const std::string& where) {
    // Follows the registered type information down through arrays and records, adding to the path
    // on the way, so a failure names the exact slot, such as GameManager.UIPanels.shopPanel[1].
    switch (type.kind) {
        case TypeKind::ObjectRef:
        case TypeKind::ComponentRef:
            EXPECT_NE(type.getRef(value), nullptr) << where << " is not set in the scene";
            break;
        case TypeKind::Array:
            // An empty array would pass the loop below without a single check, so it counts as
            // unset.
            EXPECT_GT(type.size(value), 0u) << where << " is empty";
            for (size_t i = 0; i < type.size(value); ++i)
                ExpectRefsSet(*type.element, type.at(value, i), where + "[" + std::to_string(i) + "]");
            break;
        case TypeKind::Record:
            for (const auto& f : type.fields) ExpectRefsSet(*f.type, f.access(value), where + "." + f.name);
            break;
        default:
            break;
    }
}

TEST_F(GameManagerTest, TheSceneSetsEveryObjectTheManagerUses) {
    // No frames are run, so the fields and the hidden buttons are checked before the game itself
    // starts.
    Load("GamePlay");
    GameManager& manager = *GameManager::GM;
    const ClassInfo& cls = manager.Class();
    for (const auto& f : cls.fields) {
        if (f.name == "ParticalTemplate") continue;  // read by no behaviour
        // The field accessors work on the pointer that the class's own cast returns, so the
        // manager's address goes through it first.
        ExpectRefsSet(*f.type, f.access(cls.cast(&manager)), "GameManager." + f.name);
    }
    // The context buttons start hidden; the look-at target shows them.
    for (const auto& f : TypeOf<UIButtons>().fields) {
        // access returns an untyped pointer, so this cast holds only while each registered field
        // of UIButtons is a Ref<GameObject>. A field of another type would need its own handling
        // here.
        auto* ref = static_cast<Ref<GameObject>*>(f.access(&manager.UIButtons));
        ASSERT_TRUE(*ref) << "UIButtons." << f.name;
        EXPECT_FALSE((*ref)->activeSelf()) << "UIButtons." << f.name;
    }
}

}  // namespace
}  // namespace hm::test
