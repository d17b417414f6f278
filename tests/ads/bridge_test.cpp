// The ad network bridge (UniversalAds) on the local ads service: one bridge
// for the whole run, the banner shown only once loaded, interstitials and
// rewarded ads loaded, shown and loaded again, and no retry timer.
#include <algorithm>

#include "ads/ads_world.h"

namespace hm::test {
namespace {

// Each test calls Start for a fresh local ads service and World, then passes time with Frames or
// Seconds, which update the service before the World, so answers arrive only when a test lets
// frames run. Results are read from three places: counts of log lines, the ad and banner handles
// the bridge holds, and the service's Screen(). Log counts add up from SetUp or the last
// Log::Clear(), so where a test clears the log decides what its numbers mean. bridge()
// dereferences Instance, so tests that destroy or duplicate the bridge check Instance.Get()
// instead.
class Bridge : public AdsWorld {};

TEST_F(Bridge, StartsTheServiceOnceAndLoadsTheBannerAndAnInterstitialButNoRewardedAd) {
    Start(AdsMode::Fill, "RewardGuard");
    EXPECT_EQ(bridge().bannerView(), 0u) << "nothing before the service is ready";
    Frames(3);  // start, the service ready, the loads answered
    EXPECT_EQ(Lines("Mobile ads initialised with status : "), 1);
    EXPECT_NE(bridge().bannerView(), 0u);
    EXPECT_NE(bridge().interstitialAd(), 0u);
    EXPECT_EQ(bridge().rewardedAd(), 0u);
    EXPECT_EQ(Lines("rewarded ad loading"), 0) << "the rewarded ad waits for its first show";
    EXPECT_EQ(Lines("Interstitial ad loaded with response : local stand-in, unit 'fixture-interstitial'"), 1);
    // Thirty seconds are 1800 more frames, and the log has not been cleared, so a second start at
    // any point of the run would raise this count to 2.
    Seconds(30);
    EXPECT_EQ(Lines("local ads: initialising"), 1);
}

TEST_F(Bridge, TheBannerShowsOnlyOnceItHasLoadedAndTheBridgeNeverShowsItAfterALoad) {
    Start(AdsMode::Slow, "RewardGuard");
    bridge().HideBannerAd();
    EXPECT_EQ(Lines("Hiding banner view."), 0) << "no banner yet: nothing happens and nothing is logged";
    // Asked for before the service is ready: a view is made and loaded, not shown.
    bridge().ShowBannerAd();
    EXPECT_NE(bridge().bannerView(), 0u);
    EXPECT_EQ(Lines("Creating banner view"), 1);
    EXPECT_EQ(Lines("Loading banner ad."), 1);
    EXPECT_EQ(Lines("Showing banner view."), 0);
    // The load was asked for before the first frame, and a slow load takes 3 s. 2.9 s is 174
    // frames, just short of it; the next 0.2 s adds 12 and ends at 186 frames, or 3.1 s.
    Seconds(2.9);
    EXPECT_FALSE(ads->Screen().bannerShown) << "a slow banner is not on screen before it has loaded";
    Seconds(0.2);
    EXPECT_TRUE(ads->Screen().bannerShown);
    EXPECT_EQ(Lines("Showing banner view."), 0) << "a loaded banner shows itself";
    EXPECT_EQ(Lines("Creating banner view"), 1) << "the service's start found the view and made no second one";

    bridge().HideBannerAd();
    EXPECT_FALSE(ads->Screen().bannerShown);
    bridge().ShowBannerAd();
    EXPECT_TRUE(ads->Screen().bannerShown);
    EXPECT_EQ(Lines("Showing banner view."), 1);
    const BannerId view = bridge().bannerView();
    bridge().CreateBannerView();
    EXPECT_NE(bridge().bannerView(), view);
    EXPECT_EQ(Lines("Destroying banner view."), 1) << "the old view is released before the new one is made";
}

TEST_F(Bridge, AFailedLoadIsNotRetriedUntilTheNextShow) {
    Start(AdsMode::Fail, "RewardGuard");
    Frames(3);
    EXPECT_EQ(Lines("interstitial ad failed to load an ad with error : No fill (local stand-in)"), 1);
    EXPECT_EQ(bridge().interstitialAd(), 0u);
    Seconds(60);
    EXPECT_EQ(Lines("interstitial loading for unit"), 1) << "no retry timer";
    EXPECT_FALSE(world->IsInvoking(&bridge(), "LoadInterstitialAd"));

    // Without this the load made at the start would still be counted, and the check for one new
    // load after the show would find 2.
    Log::Clear();
    bridge().ShowInterstitialAd();
    EXPECT_EQ(Lines("IS Ad Completed"), 1) << "nothing to show: the facade hears it is finished at once";
    EXPECT_EQ(Lines("interstitial loading for unit"), 1) << "and a new load starts";

    Log::Clear();
    bridge().ShowRewardedAd();
    Frames(2);
    EXPECT_EQ(Lines("Rewarded ad failed to load an ad with error : No fill (local stand-in)"), 1);
    const auto& lines = Log::Lines();
    // Lines() matches text anywhere in a line, so it cannot tell the level. rfind with position 0
    // matches only at the start of the line, where the "error: " prefix stands.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("error: Rewarded ad failed to load", 0) == 0;
    })) << "a failed rewarded load is logged as an error";
    Seconds(30);
    EXPECT_EQ(Lines("rewarded ad loading for unit"), 1);
}

TEST_F(Bridge, AClosedInterstitialIsReportedOnceAndTheNextOneLoads) {
    Start(AdsMode::Fill, "RewardGuard");
    Frames(3);
    const AdId first = bridge().interstitialAd();
    bridge().ShowInterstitialAd();
    Frames(1);
    EXPECT_TRUE(ads->Screen().fullScreenShown);
    EXPECT_EQ(Lines("IS Ad Completed"), 0);
    bridge().ShowInterstitialAd();  // asked again while it plays
    EXPECT_EQ(Lines("IS Ad Completed"), 1) << "the second request is done at once";
    EXPECT_TRUE(ads->Screen().fullScreenShown) << "and the ad on screen plays on";
    // With the frame above this makes 127 frames, past the 120 of the 2 s close. The few frames
    // left over let the following load be answered, so a new handle can be checked below.
    Seconds(2.1);  // headless, an interstitial closes itself after 2 s
    EXPECT_FALSE(ads->Screen().fullScreenShown);
    EXPECT_EQ(Lines("IS Ad Completed"), 2);
    EXPECT_NE(bridge().interstitialAd(), 0u);
    EXPECT_NE(bridge().interstitialAd(), first);
    EXPECT_FALSE(ads->CanShow(first)) << "the shown ad was released";
}

TEST_F(Bridge, AShowTheServiceRefusesCountsAsFinished) {
    Start(AdsMode::Fill, "RewardGuard");
    Frames(3);
    bridge().ShowRewardedAd();  // the first press only loads
    Frames(2);
    bridge().ShowRewardedAd();
    Frames(1);
    ASSERT_TRUE(ads->Screen().fullScreenShown);
    // An interstitial must be loaded here. With none, the bridge would report the show as finished
    // for that reason, and the service's refusal would go untested.
    ASSERT_NE(bridge().interstitialAd(), 0u);
    Log::Clear();
    bridge().ShowInterstitialAd();  // another full-screen ad is up: the service says no
    EXPECT_EQ(Lines("IS Ad Completed"), 1);
    EXPECT_EQ(ads->Screen().fullScreenFormat, AdFormat::Rewarded);
}

TEST_F(Bridge, ARewardedAdLoadsOnItsFirstPressThenShowsRewardsAndReportsTheClose) {
    Start(AdsMode::Fill, "RewardGuard");
    Frames(3);
    bridge().ShowRewardedAd();
    EXPECT_EQ(Lines("Show rewarded Ad"), 2);  // "Show rewarded Ad" and "Show rewarded Ad 2"
    EXPECT_EQ(Lines("Show rewarded Ad 2"), 1);
    EXPECT_EQ(Lines("Loading the rewarded ad."), 1);
    EXPECT_FALSE(ads->Screen().fullScreenShown) << "nothing is shown on the first press";
    Frames(2);
    const AdId rewarded = bridge().rewardedAd();
    ASSERT_NE(rewarded, 0u);
    Log::Clear();
    bridge().ShowRewardedAd();
    // 5.1 s is 306 frames, just past the reward at 300. The 2.1 s further down bring the total to
    // 432, just past the close at 420.
    Seconds(5.1);  // the reward comes after 5 s of play
    EXPECT_EQ(Lines("Rewarded ad rewarded the user. Type: coins, amount: 10."), 1);
    EXPECT_EQ(Lines("Reward Given"), 1);
    EXPECT_EQ(Lines("Rewarded ad was skipped"), 0);
    Seconds(2.1);  // headless, it closes itself 2 s after the reward
    // This text is expected at the close even though the reward was granted, so it does not tell
    // whether the player got one; "Reward Given" does.
    EXPECT_EQ(Lines("Rewarded ad was skipped. The user should NOT be rewarded."), 1);
    EXPECT_EQ(Lines("Rewarded ad full screen content closed."), 1);
    const auto& lines = Log::Lines();
    // Finds the first line holding the text, so comparing two results compares their order in the
    // log. A missing text would give end(), but the counts above have already shown both lines to
    // be there.
    const auto at = [&](const char* text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_LT(at("Reward Given"), at("Rewarded ad was skipped"));
    Frames(2);
    EXPECT_NE(bridge().rewardedAd(), 0u);
    EXPECT_NE(bridge().rewardedAd(), rewarded) << "the next one loads after the close";
}

TEST_F(Bridge, LoadsThatANewerOneReplacedAreReleasedSoOnlyOneAdIsHeld) {
    Start(AdsMode::Slow, "RewardGuard");
    Frames(2);  // the service is ready; the first interstitial load takes 3 s
    // No ad has arrived yet, so each show reports itself finished and starts another load. With
    // the one from the service's start that makes 3 loads: the newest is kept and the other 2 are
    // destroyed.
    bridge().ShowInterstitialAd();
    bridge().ShowInterstitialAd();
    EXPECT_EQ(Lines("IS Ad Completed"), 2);
    EXPECT_EQ(Lines("interstitial loading for unit"), 3);
    Seconds(3.2);
    EXPECT_EQ(Lines("Interstitial ad loaded with response"), 1) << "only the newest load is kept";
    EXPECT_EQ(Lines("destroyed"), 2) << "the two replaced loads are released, not left in the service";
    EXPECT_TRUE(ads->CanShow(bridge().interstitialAd()));
}

TEST_F(Bridge, ResultsThatArriveAfterTheBridgeIsGoneDoNothing) {
    Start(AdsMode::Slow, "RewardGuard");
    Frames(1);
    bridge().ShowRewardedAd();
    world->Destroy(world->FindPath("/UniversalAds"));
    // The World is stepped by itself because Frames would update the service first, which could
    // then answer while the bridge still exists.
    world->Frame(1.0f / 60.0f);  // gone before the service answers anything
    EXPECT_EQ(UniversalAds::Instance.Get(), nullptr);
    Seconds(4);  // the start and the load end now, with no bridge to hear them
    EXPECT_EQ(Lines("Mobile ads initialised"), 0);
    EXPECT_EQ(Lines("Interstitial ad loaded"), 0);
    EXPECT_EQ(Lines("Rewarded ad loaded"), 0);
    // Guards the three zeros above: they would also hold if the service had stayed silent. The one
    // load asked for was the rewarded one.
    EXPECT_EQ(Lines("ready for unit"), 1) << "the service did answer";
}

TEST_F(Bridge, ALaterScenesCopyRemovesItselfAndTheFirstKeepsItsAds) {
    Start(AdsMode::Fill, "Home");
    Frames(3);
    // Plain pointers and handles are kept for comparison after the scene loads, since a copy that
    // took over would also leave exactly one object of each name.
    UniversalAds* first = UniversalAds::Instance.Get();
    AdsBridge* facade = AdsBridge::Instance.Get();
    const AdId interstitial = first->interstitialAd();
    const BannerId banner = first->bannerView();
    ASSERT_NE(interstitial, 0u);
    Load("GamePlay");
    Frames(1);
    EXPECT_EQ(UniversalAds::Instance.Get(), first);
    EXPECT_EQ(AdsBridge::Instance.Get(), facade);
    EXPECT_EQ(world->CountNamed("UniversalAds"), 1);
    EXPECT_EQ(world->CountNamed("AdsBridge"), 1);
    EXPECT_EQ(first->interstitialAd(), interstitial);
    EXPECT_EQ(first->bannerView(), banner);
    EXPECT_EQ(Lines("local ads: initialising"), 1) << "the copy did nothing more";
    // Going back loads the scene the first bridge came from, and that scene's own copy has to give
    // way as well.
    Load("Home");
    Frames(1);
    EXPECT_EQ(UniversalAds::Instance.Get(), first);
    EXPECT_EQ(world->CountNamed("UniversalAds"), 1);
}

}  // namespace
}  // namespace hm::test
