// The shop's name sign on the shipped GamePlay scene: the flight out and
// back, the typing shown on the sign and saved, the name cleaned wherever it
// comes from, and "FisrtInstall" written only when the camera is back.
#include "core/store_name_handler.h"
#include "core_world.h"

namespace hm::test {
namespace {

class StoreNameTest : public CoreWorld {
protected:
    void StartShop() {
        Load("GamePlay");
        Frames(5 * 60 + 1);  // past the loading screen
        ASSERT_NE(GameManager::GM.Get(), nullptr);
        ASSERT_NE(gm().StoreName.Get(), nullptr);
    }
    GameManager& gm() { return *GameManager::GM; }
    StoreNameHandler& sign() { return *gm().StoreName; }
    Vec3 CameraAt() { return sign().NameCamera->transform().position(); }
    Vec3 Eye() { return gm().FPSCamera->position(); }
    Vec3 Target() { return sign().targetPosition->position(); }
    std::string OnSign() { return sign().displayText->text; }
    // Runs frames until the condition holds; false after `seconds`.
    template <class F> bool Until(F done, double seconds = 20.0) {
        for (long i = 0, n = std::lround(seconds * 60.0); i < n && !done(); ++i) Frames(1);
        return done();
    }
    void FlyOut() {
        gm().BuyShop();
        ASSERT_TRUE(Until([&] { return sign().IsSave; })) << "the camera reached the sign";
    }
    void FlyBack() {
        sign().SaveBtn();
        ASSERT_TRUE(Until([&] { return Shown(gm().FPSPlayer); })) << "the camera came back";
    }
};

void ExpectAt(const Vec3& a, const Vec3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(StoreName, TheNameIsCleanedOfControlsAndCutToTwentyCharactersOnACharacterBoundary) {
    const std::string e = "\xC3\xA9";          // é, two bytes
    const std::string kanji = "\xE6\x97\xA5";  // 日, three bytes
    const std::string cat = "\xF0\x9F\x90\x88";  // a cat, four bytes
    const struct { const char* name; std::string typed, kept; } cases[] = {
        {"plain", "ABC", "ABC"},
        {"empty", "", ""},
        {"controls", "A\nB\tC\r\x01\x7F" "D", "ABCD"},
        {"a C1 control", "A\xC2\x85" "B", "AB"},
        {"25 letters", std::string(25, 'x'), std::string(20, 'x')},
        {"21 two-byte letters", [&] { std::string s; for (int i = 0; i < 21; ++i) s += e; return s; }(),
         [&] { std::string s; for (int i = 0; i < 20; ++i) s += e; return s; }()},
        {"a wide letter at the cut", std::string(19, 'a') + kanji + kanji, std::string(19, 'a') + kanji},
        {"four-byte letters", cat + "Shop" + cat, cat + "Shop" + cat},
        {"a cut sequence at the end", "Shop\xE6\x97", "Shop"},
        {"stray bytes", "\x80Sh\xFFop\xC0\xAF", "Shop"},
        {"controls do not count", std::string(10, '\n') + std::string(20, 'y'), std::string(20, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanStoreName(c.typed), c.kept) << c.name;
}

TEST_F(StoreNameTest, TheSignReadsEnterNameUntilANameIsSavedAndASavedNameIsReadBackCleaned) {
    Load("GamePlay");
    EXPECT_EQ(TextAt("/Shop/NameSign/NameText/Label"), "Enter Name");
    world.prefs().SetString("BuildingName", "Bad\nName" + std::string(30, '!'));
    Load("GamePlay");
    EXPECT_EQ(TextAt("/Shop/NameSign/NameText/Label"), "BadName" + std::string(13, '!'));
}

TEST_F(StoreNameTest, BuyingFliesToTheSignNamingShowsOnItAndTheFlightBackStartsTheGame) {
    StartShop();
    // The player 10 m from the sign's view point: at 2 m/s the panel opens after 5 s.
    const Vec3 offset = Eye() - gm().FPSPlayer->transform().position();
    gm().FPSPlayer->transform().SetPosition(Target() - offset - Vec3(0.0f, 0.0f, 10.0f));
    const Vec3 eye = Eye();
    gm().BuyShop();
    ExpectAt(CameraAt(), eye);
    EXPECT_TRUE(Shown(sign().NameCamera));
    EXPECT_FALSE(Shown(gm().FPSPlayer));
    EXPECT_FALSE(Shown(gm().UIPanels.JoyStick));
    EXPECT_TRUE(sign().isMoving);
    Seconds(4.9);
    EXPECT_FALSE(Shown(sign().NamePanel));
    Seconds(0.2);
    EXPECT_TRUE(Shown(sign().NamePanel));
    ExpectAt(CameraAt(), Target());
    EXPECT_FALSE(sign().isMoving);

    // Typing shows on the sign at once and is saved.
    sign().inputField->SetText("ABC");
    Frames(1);
    EXPECT_EQ(OnSign(), "ABC");
    EXPECT_EQ(world.prefs().GetString("BuildingName"), "ABC");
    EXPECT_EQ(Key("FisrtInstall"), nullptr);

    Press("/NameCanvas/NamePanel/SaveButton");
    EXPECT_FALSE(Shown(sign().NamePanel));
    EXPECT_TRUE(Shown(gm().LoadingAdObject)) << "a delayed ad is asked for";
    // "FisrtInstall" is written on the frame the camera is back at the player, not before.
    int frames = 0;
    for (; frames < 20 * 60 && !Key("FisrtInstall"); ++frames) {
        EXPECT_GT(Distance(CameraAt(), eye), 0.0f);
        EXPECT_FALSE(Shown(gm().FPSPlayer));
        Frames(1);
    }
    EXPECT_GT(frames, 60) << "a flight of several seconds";
    ASSERT_NE(Key("FisrtInstall"), nullptr);
    EXPECT_EQ(Key("FisrtInstall")->i, 1);
    ExpectAt(CameraAt(), eye);
    EXPECT_FALSE(Shown(sign().NameCamera));
    EXPECT_TRUE(Shown(gm().FPSPlayer));
    EXPECT_TRUE(Shown(gm().UIPanels.JoyStick));
    EXPECT_EQ(OnSign(), "ABC");
    ExpectAt(sign().targetPosition->position(), Target());
}

TEST_F(StoreNameTest, ThePauseHoldsTheCameraWhereItIs) {
    StartShop();
    gm().BuyShop();
    Seconds(0.5);
    const Vec3 held = CameraAt();
    world.time().timeScale = 0.0f;
    Log::Clear();
    Seconds(3);
    ExpectAt(CameraAt(), held);
    EXPECT_EQ(Log::CountContaining("Is Moving,,,,,,,,"), 0);
    world.time().timeScale = 1.0f;
    Frames(1);
    EXPECT_NE(CameraAt(), held);
    EXPECT_EQ(Log::CountContaining("Is Moving,,,,,,,,"), 1);
}

TEST_F(StoreNameTest, SaveOutsideNamingDoesNothing) {
    StartShop();
    sign().SaveBtn();  // before the building is bought
    EXPECT_FALSE(sign().isMoving);
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
    gm().BuyShop();
    Seconds(0.5);
    sign().SaveBtn();  // on the way out
    EXPECT_TRUE(sign().ISNameSet);
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
    ASSERT_TRUE(Until([&] { return sign().IsSave; }));
    FlyBack();
    Log::Clear();
    sign().SaveBtn();  // after it
    EXPECT_FALSE(sign().isMoving);
    EXPECT_EQ(Log::CountContaining("Adtimer"), 0);
}

TEST_F(StoreNameTest, ASecondPurchaseFliesToTheSignAgainNotToWhereThePlayerStood) {
    StartShop();
    FlyOut();
    FlyBack();
    gm().FPSPlayer->transform().SetPosition(gm().FPSPlayer->transform().position() + Vec3(3.0f, 0.0f, -2.0f));
    FlyOut();
    ExpectAt(CameraAt(), Target());
}

TEST_F(StoreNameTest, WhateverIsTypedTheSignTheFieldAndTheStoreKeepTheCleanedName) {
    StartShop();
    FlyOut();
    sign().inputField->text = "My\nShop\t" + std::string(30, 'z');  // as a paste could bring
    Frames(1);
    const std::string clean = "MyShop" + std::string(14, 'z');
    EXPECT_EQ(OnSign(), clean);
    EXPECT_EQ(sign().inputField->text, clean);
    EXPECT_EQ(world.prefs().GetString("BuildingName"), clean);
    // The field's own limit counts characters: 21 two-byte letters keep 20 whole ones.
    std::string wide;
    for (int i = 0; i < 21; ++i) wide += "\xC3\xA9";
    sign().inputField->SetText(wide);
    EXPECT_EQ(sign().inputField->text, wide.substr(0, 40));
    // An unchanged field writes and logs nothing more.
    Frames(1);
    Log::Clear();
    Frames(30);
    EXPECT_EQ(Log::CountContaining("Is Saving"), 0);
}

TEST_F(StoreNameTest, LeavingWhileNamingKeepsTheTypedNameAndTheNextStartIsAFirstStartAgain) {
    StartShop();
    FlyOut();
    sign().inputField->SetText("Half");
    Frames(1);
    gm().HomeBtn();
    Frames(1);
    EXPECT_EQ(world.prefs().GetString("BuildingName"), "Half");
    EXPECT_EQ(Key("FisrtInstall"), nullptr);
    StartShop();
    EXPECT_EQ(gm().firstInstall, 0);
    EXPECT_EQ(OnSign(), "Half");
}

}  // namespace
}  // namespace hm::test
