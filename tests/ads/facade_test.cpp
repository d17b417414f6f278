// The ads facade (AdsBridge) between the game and the bridge, and the shop's
// ad moments in each mode of the local ads: the ad-loading overlay always
// comes down and the game goes on.
#include <ostream>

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
