// The stand-in's full-screen ads: the reward countdown, headless closing,
// shows that cannot happen, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "ads/ads_test_util.h"
#include "platform/ads/local_ads.h"

namespace hm {
namespace {

using adstest::EventLog;
using adstest::kFrame;
using adstest::LoadLog;
using adstest::Pump;

// These tests drive the local ads service directly, with no World or bridge. Make builds the
// service, Loaded and Watched fetch an ad from it, and Update or Pump passes the time in which
// loads are answered, countdowns run and events are delivered. SetUp leaves ads null, so Make has
// to come before any other helper. Tests then compare the recorded events, the state from Screen()
// and the warnings in the log. The two tests at the end do without the fixture and cover the
// parsing of mode names and the wording of the service's log lines.
class LocalAdsTest : public ::testing::Test {
public:  // the case tables below reach the helpers through a reference
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    // Assigning destroys the previous service, so a loop that calls this for each case starts
    // without ads, banners or loads from the case before. Handles from the old service must not be
    // used on the new one.
    void Make(bool headless, AdsMode mode = AdsMode::Fill) { ads = CreateLocalAds(mode, headless); }
    // Works in fill mode, where one Update answers the load. In slow mode the result would not be
    // there yet and the size check would fail. Any format other than Rewarded loads an
    // interstitial.
    AdId Loaded(AdFormat format) {
        LoadLog loads;
        if (format == AdFormat::Rewarded) ads->LoadRewarded("unit", ads->NewLoadRequest(), loads.Callback());
        else ads->LoadInterstitial("unit", ads->NewLoadRequest(), loads.Callback());
        ads->Update(kFrame);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_EQ(loads.results.size(), 1u);
        return loads.LastAd();
    }
    // A loaded ad with its opened and closed handlers recorded into events.
    AdId Watched(AdFormat format, EventLog& events) {
        const AdId ad = Loaded(format);
        // Both handlers are set before the ad is shown, so the opened event is recorded too.
        ads->SetOnFullScreenContentOpened(ad, events.Opened());
        ads->SetOnFullScreenContentClosed(ad, events.Closed());
        return ad;
    }
    std::unique_ptr<AdsService> ads;
};

TEST_F(LocalAdsTest, ARewardedAdWatchedToTheEndGrantsItsRewardOnceBeforeTheClose) {
    Make(/*headless=*/false);
    EventLog events;
    const AdId ad = Watched(AdFormat::Rewarded, events);
    ASSERT_TRUE(ads->ShowRewarded(ad, events.Reward()));
    EXPECT_FLOAT_EQ(ads->Screen().rewardCountdown, kLocalAdsRewardSeconds);

    // With the 5 s countdown this stops at 4.5 s, and the 1 s pumped below ends at 5.5 s. Half a
    // second on either side keeps the rounding of frame times from deciding the result.
    Pump(*ads, kLocalAdsRewardSeconds - 0.5f);
    EXPECT_EQ(events.Count("reward"), 0);
    const AdsScreen counting = ads->Screen();
    EXPECT_GT(counting.rewardCountdown, 0.0f);
    EXPECT_LT(counting.rewardCountdown, kLocalAdsRewardSeconds);
    EXPECT_FALSE(counting.rewardEarned);

    Pump(*ads, 1.0f);
    const AdsScreen earned = ads->Screen();
    EXPECT_TRUE(earned.fullScreenShown) << "the ad stays up after the reward until it is closed";
    EXPECT_TRUE(earned.rewardEarned);
    EXPECT_FLOAT_EQ(earned.rewardCountdown, 0.0f);

    ads->Close();
    // The extra 10 s give a repeated reward or close time to appear. Comparing the whole list then
    // checks the order and the absence of further events in one go.
    Pump(*ads, 10.0f);
    EXPECT_EQ(events.events, (std::vector<std::string>{"opened", "reward coins 10", "closed"}));
}

TEST_F(LocalAdsTest, ARewardedAdClosedBeforeItsCountdownEndsGrantsNothing) {
    // Closes right after the show, early in the countdown, and at 4.9 s of the 5, the last moment
    // that still has to grant nothing.
    for (float watched : {0.0f, 1.0f, kLocalAdsRewardSeconds - 0.1f}) {
        SCOPED_TRACE(watched);
        Make(/*headless=*/false);
        EventLog events;
        const AdId ad = Watched(AdFormat::Rewarded, events);
        ASSERT_TRUE(ads->ShowRewarded(ad, events.Reward()));
        Pump(*ads, watched);
        ASSERT_TRUE(ads->Close());
        // Twice the countdown, so one that kept running behind the closed ad would reach its end
        // here and be caught.
        Pump(*ads, kLocalAdsRewardSeconds * 2.0f);
        EXPECT_EQ(events.Count("reward"), 0);
        EXPECT_EQ(events.Count("closed"), 1);
    }
}

TEST_F(LocalAdsTest, AnInterstitialHasNoCountdownOrReward) {
    Make(/*headless=*/false);
    const AdId ad = Loaded(AdFormat::Interstitial);
    ASSERT_TRUE(ads->ShowInterstitial(ad));
    // 10 s outlasts both the reward countdown and the 2 s after which a headless ad closes, so an
    // ad still on screen shows that neither applies here.
    Pump(*ads, kLocalAdsRewardSeconds * 2.0f);
    const AdsScreen screen = ads->Screen();
    EXPECT_TRUE(screen.fullScreenShown) << "windowed, a full-screen ad waits for its close button";
    EXPECT_FLOAT_EQ(screen.rewardCountdown, 0.0f);
    EXPECT_FALSE(screen.rewardEarned);
}

TEST_F(LocalAdsTest, HeadlessAFullScreenAdClosesItself) {
    struct Case {
        const char* name;
        AdFormat format;
        float closesAfter;
        int rewards;
    };
    // For a rewarded ad the closing delay starts at the reward and not at the show: 5 s plus 2 s
    // makes 7 s. An interstitial has no countdown and closes after 2 s.
    const Case cases[] = {
        {"interstitial", AdFormat::Interstitial, kLocalAdsHeadlessCloseSeconds, 0},
        {"rewarded, watched to the end", AdFormat::Rewarded,
         kLocalAdsRewardSeconds + kLocalAdsHeadlessCloseSeconds, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(/*headless=*/true);
        EventLog events;
        const AdId ad = Watched(c.format, events);
        const bool shown = c.format == AdFormat::Rewarded ? ads->ShowRewarded(ad, events.Reward())
                                                          : ads->ShowInterstitial(ad);
        ASSERT_TRUE(shown);
        // Brackets the moment of closing: still up at 1.9 s and gone at 2.1 s for the
        // interstitial, 6.9 s and 7.1 s for the rewarded ad.
        Pump(*ads, c.closesAfter - 0.1f);
        EXPECT_TRUE(ads->Screen().fullScreenShown);
        EXPECT_EQ(events.Count("closed"), 0);
        Pump(*ads, 0.2f);
        EXPECT_FALSE(ads->Screen().fullScreenShown);
        EXPECT_EQ(events.Count("closed"), 1);
        EXPECT_EQ(events.Count("reward"), c.rewards);
        Pump(*ads, 10.0f);
        EXPECT_EQ(events.Count("closed"), 1);
    }
}

TEST_F(LocalAdsTest, HeadlessCloseStillClosesEarly) {
    Make(/*headless=*/true);
    EventLog events;
    const AdId ad = Watched(AdFormat::Rewarded, events);
    ASSERT_TRUE(ads->ShowRewarded(ad, events.Reward()));
    Pump(*ads, 1.0f);
    ASSERT_TRUE(ads->Close());
    // The ad would have closed itself at 7 s. Pumping to 11 s shows that the early close cancels
    // both that second close and the reward.
    Pump(*ads, 10.0f);
    EXPECT_EQ(events.events, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(LocalAdsTest, AShowThatCannotHappenFailsWithAWarningAndChangesNothing) {
    struct Case {
        const char* name;
        // Returns the ad to show; may put another ad on screen first.
        std::function<AdId(LocalAdsTest&)> setUp;
        // Selects the call to try, whatever the ad's real format: Rewarded means ShowRewarded,
        // anything else ShowInterstitial.
        AdFormat showAs;
        // Part of the text of the one warning the refused show has to log; it tells the reasons
        // for refusal apart.
        const char* warning;
    };
    const Case cases[] = {
        {"no ad", [](LocalAdsTest&) { return AdId{0}; }, AdFormat::Interstitial, "no ad"},
        {"an unknown handle", [](LocalAdsTest&) { return AdId{9999}; }, AdFormat::Rewarded, "unknown"},
        {"a banner's handle",
         [](LocalAdsTest& t) { return t.ads->CreateBannerView("b", kStandardBannerSize, BannerPosition::Top); },
         AdFormat::Interstitial, "unknown"},
        {"a destroyed ad",
         [](LocalAdsTest& t) {
             const AdId ad = t.Loaded(AdFormat::Interstitial);
             t.ads->Destroy(ad);
             return ad;
         },
         AdFormat::Interstitial, "unknown"},
        {"an ad already shown and closed",
         [](LocalAdsTest& t) {
             const AdId ad = t.Loaded(AdFormat::Rewarded);
             // Closed again at once, so the screen is free when the case runs and the refusal can
             // come only from the ad having been used. The Update delivers what is still pending.
             t.ads->ShowRewarded(ad, nullptr);
             t.ads->Close();
             t.ads->Update(kFrame);
             return ad;
         },
         AdFormat::Rewarded, "already shown"},
        {"a rewarded ad shown as an interstitial", [](LocalAdsTest& t) { return t.Loaded(AdFormat::Rewarded); },
         AdFormat::Interstitial, "other format (rewarded ad)"},
        {"an interstitial shown as a rewarded ad",
         [](LocalAdsTest& t) { return t.Loaded(AdFormat::Interstitial); }, AdFormat::Rewarded,
         "other format (interstitial)"},
        {"while another ad is full screen",
         [](LocalAdsTest& t) {
             // The ad returned is a second, unused one of the right format, so the occupied screen
             // is the one reason left to refuse it.
             t.ads->ShowInterstitial(t.Loaded(AdFormat::Interstitial));
             return t.Loaded(AdFormat::Interstitial);
         },
         AdFormat::Interstitial, "is full screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(/*headless=*/false);
        const AdId ad = c.setUp(*this);
        // Taken after setUp because one case already has an ad on screen, which must still be
        // there afterwards. The log is cleared at this point too, so that only warnings from the
        // refused show are counted.
        const AdsScreen before = ads->Screen();
        Log::Clear();
        int rewards = 0;
        const bool shown = c.showAs == AdFormat::Rewarded
                               ? ads->ShowRewarded(ad, [&](const AdReward&) { ++rewards; })
                               : ads->ShowInterstitial(ad);
        EXPECT_FALSE(shown);
        EXPECT_EQ(adstest::WarningsContaining(c.warning), 1) << (Log::Lines().empty() ? "" : Log::Lines().back());
        const AdsScreen after = ads->Screen();
        EXPECT_EQ(after.fullScreenShown, before.fullScreenShown);
        EXPECT_EQ(after.fullScreenFormat, before.fullScreenFormat);
        // Runs 1 s past the countdown, so a reward wrongly started by the refused show would have
        // come due.
        Pump(*ads, kLocalAdsRewardSeconds + 1.0f);
        EXPECT_EQ(rewards, 0);
    }
}

TEST_F(LocalAdsTest, CloseWithNothingFullScreenDoesNothing) {
    Make(/*headless=*/false);
    // The return value tells a caller whether an ad was there to close; with none it is false, and
    // a warning is logged.
    EXPECT_FALSE(ads->Close());
    EXPECT_EQ(adstest::WarningsContaining("close pressed"), 1);
}

TEST_F(LocalAdsTest, CallbacksNeverRunInsideTheCallThatAskedForThem) {
    Make(/*headless=*/false);
    int calls = 0;
    // Three answers become due here: the start, the interstitial load and the banner load. The
    // banner's handler is set before its load so that its answer is counted.
    ads->Initialize([&](const AdsInitStatus&) { ++calls; });
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), [&](const AdLoadResult&) { ++calls; });
    const BannerId banner = ads->CreateBannerView("b", kStandardBannerSize, BannerPosition::Top);
    ads->SetBannerLoadHandler(banner, [&](const std::optional<AdError>&) { ++calls; });
    ads->LoadBanner(banner, ads->NewLoadRequest());
    EXPECT_EQ(calls, 0);
    ads->Update(0.0f);
    EXPECT_EQ(calls, 3) << "a fill-mode answer comes on the next Update, even a zero-length one";
}

TEST_F(LocalAdsTest, ABadFrameLengthPassesNoTimeAndIsReportedOnce) {
    // Slow mode leaves a load waiting, which makes passing time visible: an infinite step taken at
    // face value would finish it at once.
    Make(/*headless=*/false, AdsMode::Slow);
    LoadLog loads;
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), loads.Callback());
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        ads->Update(bad);
    }
    EXPECT_TRUE(loads.results.empty()) << "no time passed";
    EXPECT_EQ(adstest::WarningsContaining("real seconds"), 1);
    // Ordinary frames must still work after the bad ones. A NaN added to a clock would stay there,
    // and as every ordered comparison with NaN is false, the load might never come due.
    Pump(*ads, kLocalAdsSlowLoadSeconds + 0.1f);
    EXPECT_EQ(loads.results.size(), 1u);
}

TEST_F(LocalAdsTest, MisuseOfHandlesIsReportedNotCrashed) {
    Make(/*headless=*/false);
    struct Case {
        const char* name;
        std::function<void(AdsService&)> call;
        const char* warning;
    };
    // The service is new and has handed out no handles, so 77 belongs to nothing. Each warning has
    // to name the kind and number of the handle; the last case has no handle and is known by its
    // unit.
    const Case cases[] = {
        {"load banner", [](AdsService& a) { a.LoadBanner(77, AdRequest{}); }, "banner 77"},
        {"show banner", [](AdsService& a) { a.ShowBanner(77); }, "banner 77"},
        {"hide banner", [](AdsService& a) { a.HideBanner(77); }, "banner 77"},
        {"destroy banner", [](AdsService& a) { a.DestroyBanner(77); }, "banner 77"},
        {"banner handler", [](AdsService& a) { a.SetBannerLoadHandler(77, nullptr); }, "banner 77"},
        {"destroy ad", [](AdsService& a) { a.Destroy(77); }, "ad 77"},
        {"opened handler", [](AdsService& a) { a.SetOnFullScreenContentOpened(77, nullptr); }, "ad 77"},
        {"closed handler", [](AdsService& a) { a.SetOnFullScreenContentClosed(77, nullptr); }, "ad 77"},
        {"load without callback",
         [](AdsService& a) { a.LoadInterstitial("unit-x", AdRequest{}, nullptr); }, "unit-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one service, so the log is cleared for each to keep its count at one.
        Log::Clear();
        c.call(*ads);
        EXPECT_EQ(adstest::WarningsContaining(c.warning), 1);
    }
    EXPECT_FALSE(ads->CanShow(77));
    EXPECT_FALSE(ads->CanShow(0));
    // A last frame brings out trouble from any bad request that was accepted and left for Update
    // to deal with.
    ads->Update(kFrame);
}

TEST_F(LocalAdsTest, ABannerWithoutASizeGetsTheStandardOne) {
    Make(/*headless=*/false);
    const BannerId banner = ads->CreateBannerView("b", AdSize{0, -5}, BannerPosition::Top);
    EXPECT_EQ(adstest::WarningsContaining("not a size"), 1);
    // No ShowBanner is needed, since a banner that has not been hidden shows itself once loaded.
    // Before that Screen() would have no banner size to report.
    ads->LoadBanner(banner, AdRequest{});
    ads->Update(kFrame);
    EXPECT_EQ(ads->Screen().bannerSize, kStandardBannerSize);
}

TEST_F(LocalAdsTest, AFullScreenAdCoversTheBannerWhichComesBackAfter) {
    Make(/*headless=*/false);
    const BannerId banner = ads->CreateBannerView("b", kStandardBannerSize, BannerPosition::Top);
    ads->LoadBanner(banner, AdRequest{});
    // The single Update inside Loaded also answers the banner load above, so both ads are ready
    // from here on.
    const AdId ad = Loaded(AdFormat::Interstitial);
    ASSERT_TRUE(ads->ShowInterstitial(ad));
    // Both are reported; the presenter draws the full-screen ad over the banner.
    EXPECT_TRUE(ads->Screen().bannerShown);
    EXPECT_TRUE(ads->Screen().fullScreenShown);
    // Screen() reflects the close straight away, without an Update in between.
    ads->Close();
    EXPECT_TRUE(ads->Screen().bannerShown);
    EXPECT_FALSE(ads->Screen().fullScreenShown);
}

TEST(AdsMode, ParsesTheCommandLineValues) {
    struct Case {
        const char* text;
        bool ok;
        AdsMode mode;
    };
    // The match is exact: other case, a missing or extra letter, a leading space and an empty text
    // are all refused.
    const Case cases[] = {
        {"fill", true, AdsMode::Fill}, {"fail", true, AdsMode::Fail}, {"slow", true, AdsMode::Slow},
        {"", false, AdsMode::Slow},    {"Fill", false, AdsMode::Slow}, {"fills", false, AdsMode::Slow},
        {"fil", false, AdsMode::Slow}, {" slow", false, AdsMode::Slow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as Slow, the mode expected in every refused row, so a failed parse that wrote
        // Fill or Fail would be noticed.
        AdsMode mode = AdsMode::Slow;
        EXPECT_EQ(ParseAdsMode(c.text, mode), c.ok);
        EXPECT_EQ(mode, c.mode) << "a value that does not parse leaves the mode alone";
        // The name must turn back into the text it was parsed from, which keeps the parser and
        // AdsModeName in step.
        if (c.ok) {
            EXPECT_STREQ(AdsModeName(mode), c.text);
        }
    }
}

TEST(LocalAdsLog, TheStandInNeverWritesTheGameSideAdTexts) {
    // The game's ad bridge and facade are checked by counting their own log
    // lines; the service's lines must never be mistaken for them.
    Log::SetEcho(false);
    Log::Clear();
    for (AdsMode mode : {AdsMode::Fill, AdsMode::Fail, AdsMode::Slow}) {
        auto ads = CreateLocalAds(mode, /*headless=*/true);
        ads->Initialize([](const AdsInitStatus&) {});
        const BannerId banner = ads->CreateBannerView("b", kStandardBannerSize, BannerPosition::Top);
        ads->LoadBanner(banner, AdRequest{});
        ads->ShowBanner(banner);
        ads->HideBanner(banner);
        // Zero is the handle for no ad, so a show tried without a loaded ad is refused and adds
        // its warning to the lines checked.
        AdId shown[2] = {0, 0};
        ads->LoadInterstitial("i", AdRequest{}, [&](const AdLoadResult& r) { shown[0] = r.ad; });
        ads->LoadRewarded("r", AdRequest{}, [&](const AdLoadResult& r) { shown[1] = r.ad; });
        // Waits half a second longer than a slow load, so one script serves all three modes.
        Pump(*ads, kLocalAdsSlowLoadSeconds + 0.5f);
        ads->ShowInterstitial(shown[0]);
        // Lets the interstitial close itself first; while it is up, the rewarded show below would
        // be refused and its countdown and reward lines would be missing.
        Pump(*ads, kLocalAdsHeadlessCloseSeconds + 0.5f);
        ads->ShowRewarded(shown[1], [](const AdReward&) {});
        Pump(*ads, kLocalAdsRewardSeconds + kLocalAdsHeadlessCloseSeconds + 0.5f);
        // Misuse on purpose: a spent ad, or none, is shown again and Close is pressed with nothing
        // on screen, so the warnings are checked for the game's texts as well.
        ads->ShowRewarded(shown[1], nullptr);
        ads->Close();
        ads->Destroy(shown[0]);
        ads->Destroy(shown[1]);
        ads->DestroyBanner(banner);
    }
    // An empty log would pass every zero count below, so this first makes sure the service wrote
    // enough to be worth searching.
    ASSERT_GT(Log::Lines().size(), 20u);
    const char* gameTexts[] = {
        "Loading banner ad.", "Creating banner view", "Destroying banner view.", "Showing banner view.",
        "Hiding banner view.", "interstitial ad failed to load", "Interstitial ad loaded with response",
        "Loading the rewarded ad.", "Rewarded ad failed to load", "Rewarded ad loaded with response",
        "Rewarded ad full screen content closed.", "Show rewarded Ad", "Rewarded ad rewarded the user",
        "IS Ad Completed", "Reward Given", "Rewarded ad was skipped", "Some Ad Error Occoured",
    };
    for (const char* text : gameTexts) EXPECT_EQ(Log::CountContaining(text), 0) << text;
}

}  // namespace
}  // namespace hm
