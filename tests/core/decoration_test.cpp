// The shop's decoration on the shipped GamePlay scene: a wall style bought
// from the Decor tab behind a filling progress bar, free floors, and scene
// values that would freeze the game refused at load.
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/change_texture.h"
#include "core_world.h"
#include "engine/view/render.h"

namespace hm::test {
namespace {

// Each test calls StartShop first, because decor stays null until the scene is loaded. The pointer
// belongs to that loaded scene, so it must be fetched again after another load.
class DecorationTest : public CoreWorld {
protected:
    void StartShop() {
        Load("GamePlay");
        // 300 frames cover the five seconds of loading, and one more steps past the switch to the
        // running game.
        Frames(5 * 60 + 1);
        ASSERT_NE(GameManager::GM.Get(), nullptr);
        decor = At("/Decoration")->GetComponent<ChangeTexture123>();
        ASSERT_NE(decor, nullptr);
    }
    GameManager& gm() { return *GameManager::GM; }
    std::string TextureOf(const std::string& material) {
        const MaterialDef* m = decor->Materials->Find(material);
        // A material that isn't found gives a text no texture carries, so a comparison fails
        // readably instead of crashing.
        return m ? m->texture : "<none>";
    }
    std::string Wall() { return TextureOf(decor->Material1); }
    std::string Trim() { return TextureOf(decor->Material2); }
    std::string Floor() { return TextureOf(decor->GroundMaterial); }
    void SetCash(int cash) {
        gm().YourCash = cash;
        // Setting the field alone would bypass the manager, so the same amount also goes through
        // its CashUpdate.
        gm().CashUpdate(cash);
    }
    ChangeTexture123* decor = nullptr;
};

TEST_F(DecorationTest, CashEqualToThePriceBuysAWallStyleAndOneLessShowsTheNotCashPanel) {
    StartShop();
    ASSERT_GT(decor->price, 0);
    // One below the price is the largest amount that must be refused, and the exact price further
    // down is the smallest that must be accepted.
    SetCash(decor->price - 1);
    decor->changewallTexture(1);
    EXPECT_TRUE(Shown(gm().UIPanels.NotCashPanel));
    EXPECT_FALSE(decor->Isslider);
    EXPECT_EQ(gm().YourCash, decor->price - 1);
    EXPECT_TRUE(Shown(gm().FPSPlayer));
    // Hidden by hand, since the second half expects the panel to stay away after a paid change.
    gm().UIPanels.NotCashPanel->SetActive(false);

    SetCash(decor->price);
    Log::Clear();
    decor->changewallTexture(1);
    EXPECT_EQ(Log::CountContaining("working......"), 1);
    EXPECT_TRUE(decor->Isslider);
    EXPECT_EQ(gm().YourCash, 0);
    EXPECT_EQ(Key("Yourcash")->i, 0);
    EXPECT_EQ(TextAt("/HUD/CashBox/CashText"), "0");
    EXPECT_FALSE(Shown(gm().UIPanels.NotCashPanel));
    EXPECT_TRUE(Shown(decor->Camera));
    EXPECT_TRUE(Shown(gm().slider->gameObject()));
    EXPECT_FALSE(Shown(gm().FPSPlayer));
    EXPECT_FALSE(Shown(gm().UIPanels.JoyStick));
}

TEST_F(DecorationTest, TheWallsChangeOnlyWhenTheBarIsFullAndTheComputerComesBackASecondLater) {
    StartShop();
    SetCash(5000);
    const std::string wallBefore = Wall(), trimBefore = Trim();
    // If style 3 were already on the wall, the comparisons below could not tell a change from
    // none.
    ASSERT_NE(decor->texture1[3], wallBefore);
    decor->changewallTexture(3);
    int frames = 0;
    // The cap of 600 frames is 10 s, so a bar that never fills ends in a failed check rather than
    // an endless loop.
    while (decor->Isslider && frames < 600) {
        // The old walls are demanded only below full. Once targetValue has reached 1 they may
        // already have changed.
        if (decor->targetValue < 1.0f) {
            EXPECT_EQ(Wall(), wallBefore) << "at fill " << decor->targetValue;
            EXPECT_EQ(Trim(), trimBefore);
            EXPECT_LE(gm().slider->fillAmount, 1.0f);
        }
        Frames(1);
        ++frames;
    }
    // Speed 0.5: two seconds of filling and the frame that ends it.
    EXPECT_NEAR(frames / 60.0, 1.0 / decor->Speed, 0.05);
    EXPECT_GE(decor->targetValue, 1.0f);
    EXPECT_EQ(Wall(), decor->texture1[3]);
    EXPECT_EQ(Trim(), decor->texture2[3]);
    EXPECT_FALSE(Shown(gm().slider->gameObject()));
    EXPECT_TRUE(Shown(gm().UIPanels.JoyStick));
    EXPECT_FALSE(Shown(gm().FPSPlayer)) << "a second of view on the new walls first";
    // The two waits bracket the one-second view: 57 frames are still short of 60, and 6 more make
    // 63.
    Seconds(0.95);
    EXPECT_FALSE(Shown(gm().UIPanels.ComputerOnScreen));
    EXPECT_TRUE(Shown(decor->Camera));
    Seconds(0.1);
    EXPECT_TRUE(Shown(gm().UIPanels.ComputerOnScreen));
    EXPECT_TRUE(Shown(gm().FPSPlayer));
    EXPECT_FALSE(Shown(decor->Camera));
}

TEST_F(DecorationTest, TheDecorTabSellsWallsAtTheirPriceAndFloorsForFree) {
    StartShop();
    SetCash(1000);
    gm().ComputerBtn();
    Press("/ComputerCanvas/ComputerOnScreen/TabButtonDecor");
    EXPECT_EQ(TextAt("/ComputerCanvas/ComputerOnScreen/TabDecor/Wall2/Price"), "$" + std::to_string(decor->price));
    EXPECT_EQ(TextAt("/ComputerCanvas/ComputerOnScreen/TabDecor/Floor0/Price"), "Free");
    Press("/ComputerCanvas/ComputerOnScreen/TabDecor/Floor2/UseButton");
    EXPECT_EQ(Floor(), decor->Groundtextue[2]);
    EXPECT_EQ(gm().YourCash, 1000);
    EXPECT_TRUE(Shown(gm().UIPanels.ComputerOnScreen)) << "a floor changes under the open computer";
    Press("/ComputerCanvas/ComputerOnScreen/TabDecor/Wall2/BuyButton");
    EXPECT_FALSE(Shown(gm().UIPanels.ComputerOnScreen)) << "the wall button closes the computer";
    EXPECT_EQ(gm().YourCash, 1000 - decor->price);
    // Long enough for the whole change: 2 s of filling and 1 s of view leave half a second to
    // spare.
    Seconds(3.5);
    EXPECT_EQ(Wall(), decor->texture1[2]);
    EXPECT_TRUE(Shown(gm().UIPanels.ComputerOnScreen));
}

TEST_F(DecorationTest, AFloorChangesWhateverTheCash) {
    StartShop();
    // Debt, nothing and plenty: a price check on floors would show up in the first two, a charge
    // in each of them.
    for (int cash : {-100, 0, 99999}) {
        SetCash(cash);
        for (int i = 0; i < static_cast<int>(decor->Groundtextue.size()); ++i) {
            decor->GroundChange(i);
            EXPECT_EQ(Floor(), decor->Groundtextue[static_cast<size_t>(i)]);
            EXPECT_EQ(gm().YourCash, cash);
            EXPECT_FALSE(decor->Isslider);
            EXPECT_TRUE(Shown(gm().FPSPlayer));
        }
    }
}

TEST_F(DecorationTest, AStyleOutsideTheListsChargesNothingAndChangesNothing) {
    StartShop();
    SetCash(5000);
    const std::string wall = Wall(), floor = Floor();
    const int walls = static_cast<int>(decor->texture1.size());
    const int floors = static_cast<int>(decor->Groundtextue.size());
    // The size itself is the first index past the end, and INT32_MIN catches code that does
    // arithmetic on the index before checking it.
    for (int index : {-1, walls, walls + 10, INT32_MIN}) decor->changewallTexture(index);
    for (int index : {-1, floors, 1000}) decor->GroundChange(index);
    // Longer than the 2 s fill, so a change that was wrongly started would have reached the walls
    // before the checks below.
    Seconds(3);
    EXPECT_EQ(gm().YourCash, 5000);
    EXPECT_EQ(Wall(), wall);
    EXPECT_EQ(Floor(), floor);
    EXPECT_FALSE(decor->Isslider);
    EXPECT_TRUE(Shown(gm().FPSPlayer));
    EXPECT_FALSE(Shown(decor->Camera));
}

TEST_F(DecorationTest, ASecondWallButtonDuringAChangeChargesAgainRestartsTheBarAndWins) {
    StartShop();
    SetCash(5000);
    decor->changewallTexture(1);
    Seconds(1);
    const float halfway = decor->targetValue;
    // One second at 0.5 per second gives about 0.5. The bar must have visible progress here, or
    // the reset to 0 below would prove nothing.
    ASSERT_GT(halfway, 0.3f);
    decor->changewallTexture(4);
    EXPECT_EQ(gm().YourCash, 5000 - 2 * decor->price);
    EXPECT_EQ(decor->targetValue, 0.0f);
    // From 0 the bar stands at about 0.75 now. Had it gone on from 0.5, it would have passed 1 and
    // Isslider would be off.
    Seconds(1.5);
    EXPECT_TRUE(decor->Isslider) << "the bar started again from 0";
    // 2.5 s since the second press is past the 2 s fill, and style 4 must be on the wall rather
    // than the first choice.
    Seconds(1);
    EXPECT_EQ(Wall(), decor->texture1[4]);
}

TEST_F(DecorationTest, ThePauseHoldsTheBar) {
    StartShop();
    SetCash(5000);
    decor->changewallTexture(0);
    Seconds(0.5);
    world.time().timeScale = 0.0f;
    const float held = decor->targetValue;
    // Unpaused, these 5 s would fill the bar more than twice over. The comparison is exact because
    // a frozen bar adds nothing at all.
    Seconds(5);
    EXPECT_EQ(decor->targetValue, held);
    EXPECT_TRUE(decor->Isslider);
}

// ---- scene values that would freeze the game

struct FrozenValue {
    const char* name;
    const char* object;  // root object of GamePlay.json
    // Edits the object's first component in place, so the value to spoil has to belong to that
    // one.
    std::function<void(nlohmann::json& component)> spoil;
    const char* message;  // part of the load's error
};

// Each case spoils one value in a copy of the shipped scene, writes it as Frozen.json and expects
// the load to fail with an error that names both the field and the file.
TEST_F(DecorationTest, SceneValuesThatWouldFreezeTheGameAreRefusedAtLoadNamingTheField) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "hm_frozen_values";
    fs::create_directories(dir);
    // Made afresh each run: a link left by another checkout's run would point at its templates.
    fs::remove(dir / "templates");
    // The spoiled scene sits in a temporary folder, so the shipped templates are linked beside it.
    // Without them a load could fail for a reason other than the spoiled value.
    fs::create_directory_symlink(fs::path(HEMLINE_SCENES_DIR) / "templates", dir / "templates");
    nlohmann::json shipped;
    std::ifstream(fs::path(HEMLINE_SCENES_DIR) / "GamePlay.json") >> shipped;
    const FrozenValue cases[] = {
        {"flight speed 0", "StoreName", [](auto& c) { c["speed"] = 0; }, "/StoreName:StoreNameHandler: speed"},
        {"flight speed below 0", "StoreName", [](auto& c) { c["speed"] = -2; }, "speed"},
        {"no flight target", "StoreName", [](auto& c) { c["targetPosition"] = nullptr; }, "targetPosition"},
        {"no name camera", "StoreName", [](auto& c) { c["NameCamera"] = nullptr; }, "NameCamera"},
        {"no name panel", "StoreName", [](auto& c) { c["NamePanel"] = nullptr; }, "NamePanel"},
        {"fill speed 0", "Decoration", [](auto& c) { c["Speed"] = 0; }, "/Decoration:ChangeTexture123: Speed"},
        {"fill speed below 0", "Decoration", [](auto& c) { c["Speed"] = -0.5; }, "Speed"},
        {"no decoration camera", "Decoration", [](auto& c) { c["Camera"] = nullptr; }, "Camera"},
        {"unpaired wall styles", "Decoration", [](auto& c) { c["texture2"].erase(0); }, "texture2"},
        {"an unknown texture", "Decoration", [](auto& c) { c["Groundtextue"][1] = "floor_lava"; }, "Groundtextue[1]"},
        {"an unknown material", "Decoration", [](auto& c) { c["Material2"] = "Nope"; }, "Material2"},
        {"a price below 0", "Decoration", [](auto& c) { c["price"] = -5; }, "price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, otherwise the faults would pile up and an earlier one could
        // be reported instead.
        nlohmann::json doc = shipped;
        bool found = false;
        for (auto& o : doc["objects"])
            if (o["name"] == c.object) {
                c.spoil(o["components"][0]);
                found = true;
            }
        // Stops the test if the scene no longer has an object of that name, since an unspoiled
        // scene would check nothing.
        ASSERT_TRUE(found);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the library reads it.
        std::ofstream(dir / "Frozen.json") << doc.dump();
        SceneLibrary library;
        library.AddFolder(dir.string());
        world.SetSceneLibrary(&library);
        std::string error;
        EXPECT_FALSE(world.LoadSceneNow("Frozen", error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("Frozen.json"), std::string::npos) << error;
        // The world holds a pointer to the local library, which ends with this pass of the loop,
        // so it is set back to the fixture's own.
        world.SetSceneLibrary(&scenes);
    }
}

}  // namespace
}  // namespace hm::test
