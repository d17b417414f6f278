// The ads facade (AdsBridge) between the game and the bridge, and the shop's
// ad moments in each mode of the local ads: the ad-loading overlay always
// comes down and the game goes on.
#include <functional>
#include <ostream>
#include <string>

#include "ads/ads_world.h"

namespace hm::test {
namespace {

class Facade : public AdsWorld {
protected:
    GameManager& gm() { return *GameManager::GM; }
};

TEST_F(Facade, WithoutABridgeAnInterstitialIsLoggedAsAnErrorAndCountsAsFinished) {
    Start(AdsMode::Fill, "RewardGuard");
    world->Destroy(world->FindPath("/UniversalAds"));
    Frames(1);
    ASSERT_EQ(UniversalAds::Instance.Get(), nullptr);
    Log::Clear();
    facade().ShowISAds();  // returns normally
    facade().ShowBannerAd();
    facade().HideBannerAd();
    EXPECT_EQ(Lines("Some Ad Error Occoured"), 1);
    EXPECT_EQ(Lines("IS Ad Completed"), 1);
    EXPECT_FALSE(ads->Screen().bannerShown);
}

TEST_F(Facade, InTheMenuAFinishedInterstitialIsOnlyALogLine) {
    Start(AdsMode::Fill, "Home");
    ASSERT_EQ(GameManager::GM.Get(), nullptr);
    Log::Clear();
    facade().ISAdCompleted();
    EXPECT_EQ(Lines("IS Ad Completed"), 1);
    EXPECT_EQ(Log::Lines().size(), 1u);
    facade().ShowRewardedAd();  // does nothing
    EXPECT_EQ(Log::Lines().size(), 1u);
}

TEST_F(Facade, WithoutAFacadeTheGameManagerTakesItsOverlayDownItself) {
    Start(AdsMode::Fill, "GamePlay");
    Seconds(5.2);
    world->Destroy(world->FindPath("/AdsBridge"));
    Frames(1);
    ASSERT_EQ(AdsBridge::Instance.Get(), nullptr);
    gm().ShowGamePlayAd();
    EXPECT_TRUE(Shown(gm().LoadingAdObject));
    Seconds(1.8);  // the ad delay: one hundred frames
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
    EXPECT_FALSE(ads->Screen().fullScreenShown) << "nobody asked the bridge";
}

// An interstitial over a box in the hands, a camera flight or an open panel
// cuts into play: it waits for the moment the player is free again, and is
// shown then, not dropped.
TEST_F(Facade, AnInterstitialAskedForMidActionWaitsForACalmMomentAndIsShownThen) {
    Start(AdsMode::Fill, "GamePlay");
    Seconds(5.2);
    GameManager& g = gm();
    const auto shown = [](const Ref<GameObject>& o, bool on) {
        return [o, on] { o->SetActive(on); };
    };
    const auto carrying = [&g](bool on) { return [&g, on] { g.pickUpController->pickupObjects.IsPickUp = on; }; };
    const struct {
        const char* moment;
        std::function<void()> begin, end;
    } cases[] = {
        {"a box in the hands", carrying(true), carrying(false)},
        {"the computer open", shown(g.UIPanels.ComputerOnScreen, true), shown(g.UIPanels.ComputerOnScreen, false)},
        {"the name sign's camera flying", shown(g.StoreName->NameCamera, true), shown(g.StoreName->NameCamera, false)},
        {"the decoration camera up", shown(world->FindPath("/DecorCamera"), true),
         shown(world->FindPath("/DecorCamera"), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        c.begin();
        Log::Clear();
        g.ShowGamePlayAd();
        Seconds(3);  // well past the ad delay
        EXPECT_FALSE(ads->Screen().fullScreenShown) << "no ad in the middle of it";
        EXPECT_TRUE(g.AdDeferred());
        EXPECT_TRUE(Shown(g.LoadingAdObject)) << "the ad is still coming";
        c.end();
        Frames(2);
        EXPECT_TRUE(ads->Screen().fullScreenShown) << "shown at the first calm frame";
        EXPECT_FALSE(g.AdDeferred());
        Seconds(2.5);  // headless, it closes itself
        EXPECT_FALSE(Shown(g.LoadingAdObject));
        EXPECT_EQ(Lines("IS Ad Completed"), 1) << "one ad for one request";
    }
    // The pause's own ad is shown with its panel up: the pause is the moment.
    g.PauseBtn();
    Seconds(1.8);
    EXPECT_TRUE(ads->Screen().fullScreenShown);
}

TEST_F(Facade, EscClosesTheFullScreenAdByItsCloseButtonAndPausesNothingBehindIt) {
    Start(AdsMode::Fill, "GamePlay");
    Seconds(5.2);
    gm().ShowGamePlayAd();
    Seconds(1.8);
    ASSERT_TRUE(ads->Screen().fullScreenShown);
    ASSERT_TRUE(ads->Screen().closeButtonShown);
    std::string what;
    EXPECT_TRUE(PressBack(*world, &what));
    Frames(1);
    EXPECT_FALSE(ads->Screen().fullScreenShown);
    EXPECT_FALSE(Shown(gm().UIPanels.PausedPanel)) << "Esc went to the ad, not to the pause button behind it";
    EXPECT_FALSE(Shown(gm().LoadingAdObject)) << "closed the way its X closes it";
    EXPECT_TRUE(PressBack(*world)) << "with the ad gone Esc pauses again";
    EXPECT_TRUE(Shown(gm().UIPanels.PausedPanel));
}

struct ModeCase {
    const char* name;
    AdsMode mode;
    bool fills;  // loads succeed: the banner and the interstitial show
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class EveryAdsMode : public Facade, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EveryAdsMode, TheOverlayComesDownAndTheGameGoesOn) {
    const ModeCase& c = GetParam();
    Start(c.mode, "GamePlay");
    Seconds(5.2);  // past the loading screen: the banner is asked for
    EXPECT_EQ(ads->Screen().bannerShown, c.fills);

    // An ad at a moment of play.
    gm().ShowGamePlayAd();
    EXPECT_TRUE(Shown(gm().LoadingAdObject));
    Seconds(1.8);
    EXPECT_EQ(ads->Screen().fullScreenShown, c.fills);
    EXPECT_EQ(Shown(gm().LoadingAdObject), c.fills) << "up while the interstitial plays, down when none could";
    Seconds(2.2);  // headless, the interstitial closes itself after 2 s
    EXPECT_FALSE(ads->Screen().fullScreenShown);
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
    EXPECT_EQ(world->time().timeScale, 1.0f);

    // The pause's ad: time stops behind the panel, the overlay still goes.
    gm().PauseBtn();
    Seconds(4.5);
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_FALSE(Shown(gm().LoadingAdObject));
    gm().Continue();
    const double before = world->time().time;
    Seconds(1);
    EXPECT_GT(world->time().time, before) << "the game runs on";
    gm().YourCash = 10;
    gm().CashUpdate(gm().YourCash);
    EXPECT_EQ(world->prefs().GetInt("Yourcash"), 10);
}

INSTANTIATE_TEST_SUITE_P(LocalAds, EveryAdsMode,
                         ::testing::Values(ModeCase{"fill", AdsMode::Fill, true},
                                           ModeCase{"fail", AdsMode::Fail, false},
                                           ModeCase{"slow", AdsMode::Slow, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm::test
