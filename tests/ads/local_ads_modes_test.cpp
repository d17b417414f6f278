// Every operation the ad network bridge relies on, in each of the stand-in's
// modes: fill (loads answer on the next frame), fail (no fill) and slow
// (loads answer seconds later).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "ads/ads_test_util.h"
#include "platform/ads/local_ads.h"

namespace hm {
namespace {

using adstest::EventLog;
using adstest::LoadLog;
using adstest::Pump;

// Tests read these rows through GetParam(): fills picks the branch that expects an ad or the one
// that expects an error, and delay feeds the fixture's two wait helpers.
struct ModeCase {
    const char* name;
    AdsMode mode;
    bool fills;
    float delay;  // real seconds a load takes beyond the next frame
};

// gtest finds this overload through the namespace of ModeCase, so the two have to stay in the same
// one. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// The order matters: kFillingModes picks its rows from here by index.
const ModeCase kEveryMode[] = {
    {"fill", AdsMode::Fill, true, 0.0f},
    {"fail", AdsMode::Fail, false, 0.0f},
    {"slow", AdsMode::Slow, true, kLocalAdsSlowLoadSeconds},
};
// Indices 0 and 2 are the fill and slow rows. A row inserted or moved in kEveryMode would silently
// change which modes the filling tests run in.
const ModeCase kFillingModes[] = {kEveryMode[0], kEveryMode[2]};

// The two full-screen formats load the same way through their own operation.
struct FormatCase {
    const char* name;
    AdFormat format;
    // Called as (ads.get()->*f.load)(...), because unique_ptr has no ->* operator of its own. Both
    // load operations must keep exactly this signature to fit in the table.
    void (AdsService::*load)(std::string_view, const AdRequest&, AdLoadCallback);
};
const FormatCase kFullScreenFormats[] = {
    {"interstitial", AdFormat::Interstitial, &AdsService::LoadInterstitial},
    {"rewarded", AdFormat::Rewarded, &AdsService::LoadRewarded},
};

// Returns whether the show was accepted. The log is used for the rewarded format alone, which
// takes its reward callback from it.
bool ShowAs(AdsService& ads, AdFormat format, AdId ad, EventLog& log) {
    return format == AdFormat::Rewarded ? ads.ShowRewarded(ad, log.Reward()) : ads.ShowInterstitial(ad);
}

// The two aliases below the class give one fixture two suite names, so the tests that need an ad
// can be instantiated with a shorter list of modes than the rest.
class AdsInMode : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The log is reached through static calls and outlives a test, so it is emptied before the
        // new service can write to it.
        Log::Clear();
        ads = CreateLocalAds(GetParam().mode, /*headless=*/false);
    }
    // Until just before a load made now answers.
    void WaitAlmost() {
        // The zero-length Update stands for the next frame. With no delay the load may already
        // have answered here, so callers check for silence only when delay is above zero. A slow
        // load is left 0.1 s short of its answer.
        ads->Update(0.0f);
        if (GetParam().delay > 0.0f) Pump(*ads, GetParam().delay - 0.1f);
    }
    // Until a load made now has answered.
    void WaitLoad() {
        // Next frame first, then the whole delay, matching how ModeCase counts a load's time.
        ads->Update(0.0f);
        Pump(*ads, GetParam().delay);
    }
    std::unique_ptr<AdsService> ads;
};

using AdsInEveryMode = AdsInMode;
using AdsInFillingMode = AdsInMode;

TEST_P(AdsInEveryMode, InitialiseCallsBackOnceFromUpdateWithAStatusText) {
    int calls = 0;
    std::string text;
    ads->Initialize([&](const AdsInitStatus& s) {
        ++calls;
        // The status arrives by reference, so its text is copied out for the checks that follow
        // the callback.
        text = s.ToString();
    });
    EXPECT_EQ(calls, 0) << "the callback waits for Update";
    ads->Update(adstest::kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(text.empty());
    Pump(*ads, 10.0f);
    EXPECT_EQ(calls, 1);
}

TEST_P(AdsInEveryMode, ABannerLoadsAndThenShowsItselfWithoutAShowCall) {
    const BannerId banner = ads->CreateBannerView("banner-unit", kStandardBannerSize, BannerPosition::Top);
    ASSERT_NE(banner, 0u);
    std::vector<std::optional<AdError>> results;
    // Set before the load so that no answer can be missed. Each answer is kept, not just the last,
    // so a repeated one shows in the size; an empty optional means the load succeeded.
    ads->SetBannerLoadHandler(banner, [&](const std::optional<AdError>& e) { results.push_back(e); });
    ads->Update(adstest::kFrame);
    EXPECT_FALSE(ads->Screen().bannerShown) << "a created banner is invisible until loaded";

    ads->LoadBanner(banner, ads->NewLoadRequest());
    WaitAlmost();
    if (GetParam().delay > 0.0f) {
        EXPECT_FALSE(ads->Screen().bannerShown);
        EXPECT_TRUE(results.empty());
    }
    // WaitAlmost stopped 0.1 s before a slow answer, so 0.2 s carries the clock past it with 0.1 s
    // to spare. In the other modes the answer is already due.
    Pump(*ads, 0.2f);
    // An ASSERT, because results[0] is read below and must exist.
    ASSERT_EQ(results.size(), 1u);
    const AdsScreen screen = ads->Screen();
    if (GetParam().fills) {
        EXPECT_FALSE(results[0].has_value());
        EXPECT_TRUE(screen.bannerShown);
        EXPECT_EQ(screen.bannerPosition, BannerPosition::Top);
        EXPECT_EQ(screen.bannerSize, kStandardBannerSize);
    } else {
        ASSERT_TRUE(results[0].has_value());
        EXPECT_EQ(results[0]->ToString(), kLocalAdsNoFill);
        EXPECT_FALSE(screen.bannerShown);
    }
    EXPECT_FALSE(screen.fullScreenShown);
}

TEST_P(AdsInEveryMode, ABannerShowsOnceLoadedHidesWhenHiddenAndNeverReturnsAfterDestroy) {
    const BannerId banner = ads->CreateBannerView("banner-unit", kStandardBannerSize, BannerPosition::Top);
    ads->LoadBanner(banner, ads->NewLoadRequest());
    WaitLoad();
    const bool drawn = GetParam().fills;  // a banner that never loaded has nothing to draw
    EXPECT_EQ(ads->Screen().bannerShown, drawn);

    ads->HideBanner(banner);
    EXPECT_FALSE(ads->Screen().bannerShown);
    Pump(*ads, 1.0f);
    EXPECT_FALSE(ads->Screen().bannerShown) << "a hidden banner stays hidden";
    // Showing again needs no second load and no Update: a filled banner is back at once. In fail
    // mode the same call still leaves the screen empty.
    ads->ShowBanner(banner);
    EXPECT_EQ(ads->Screen().bannerShown, drawn);

    ads->DestroyBanner(banner);
    EXPECT_FALSE(ads->Screen().bannerShown);
    // Drops whatever was logged up to the destroy, so the count below covers the late ShowBanner
    // alone.
    Log::Clear();
    ads->ShowBanner(banner);
    EXPECT_FALSE(ads->Screen().bannerShown) << "a released banner cannot come back";
    EXPECT_EQ(adstest::WarningsContaining("banner " + std::to_string(banner)), 1);
}

TEST_P(AdsInEveryMode, AFullScreenLoadGivesEitherAnAdOrAnErrorOnce) {
    for (const FormatCase& f : kFullScreenFormats) {
        SCOPED_TRACE(f.name);
        // Both formats share one service, so each round takes a fresh log and its count starts
        // from zero.
        LoadLog loads;
        (ads.get()->*f.load)("unit", ads->NewLoadRequest(), loads.Callback());
        EXPECT_TRUE(loads.results.empty()) << "the callback waits for Update";
        WaitAlmost();
        if (GetParam().delay > 0.0f) {
            EXPECT_TRUE(loads.results.empty());
        }
        Pump(*ads, 0.2f);
        ASSERT_EQ(loads.results.size(), 1u);
        // A result carries either a usable handle or an error. On failure the handle is 0, and the
        // branches below check both halves.
        const AdLoadResult& r = loads.results[0];
        if (GetParam().fills) {
            EXPECT_TRUE(r.Ok());
            EXPECT_FALSE(r.error.has_value());
            EXPECT_TRUE(ads->CanShow(r.ad));
            EXPECT_NE(ads->GetResponseInfo(r.ad).ToString().find("unit"), std::string::npos)
                << ads->GetResponseInfo(r.ad).ToString();
        } else {
            EXPECT_FALSE(r.Ok());
            EXPECT_EQ(r.ad, 0u);
            ASSERT_TRUE(r.error.has_value());
            EXPECT_EQ(r.error->ToString(), kLocalAdsNoFill);
        }
        Pump(*ads, 5.0f);
        EXPECT_EQ(loads.results.size(), 1u) << "a load answers once";
    }
}

// An empty id is refused even in the modes that fill. WaitLoad allows the full slow delay, so the
// test does not fix when the error comes, and it looks for one word so the rest of the message may
// change.
TEST_P(AdsInEveryMode, AnEmptyUnitIdFailsItsLoadWithAMessage) {
    for (const FormatCase& f : kFullScreenFormats) {
        SCOPED_TRACE(f.name);
        LoadLog loads;
        (ads.get()->*f.load)("", ads->NewLoadRequest(), loads.Callback());
        WaitLoad();
        ASSERT_EQ(loads.results.size(), 1u);
        ASSERT_TRUE(loads.results[0].error.has_value());
        EXPECT_NE(loads.results[0].error->ToString().find("unit"), std::string::npos);
    }
}

TEST_P(AdsInFillingMode, AFullScreenAdShowsOnceThenMustBeReloaded) {
    for (const FormatCase& f : kFullScreenFormats) {
        SCOPED_TRACE(f.name);
        LoadLog loads;
        (ads.get()->*f.load)("unit", ads->NewLoadRequest(), loads.Callback());
        WaitLoad();
        const AdId ad = loads.LastAd();
        ASSERT_TRUE(ads->CanShow(ad));
        EventLog events;
        // Handlers go on before the show, since the events come out of the Updates after it.
        ads->SetOnFullScreenContentOpened(ad, events.Opened());
        ads->SetOnFullScreenContentClosed(ad, events.Closed());

        ASSERT_TRUE(ShowAs(*ads, f.format, ad, events));
        AdsScreen screen = ads->Screen();
        EXPECT_TRUE(screen.fullScreenShown);
        EXPECT_EQ(screen.fullScreenFormat, f.format);
        // Holds for the rewarded format too, straight after the show and before any reward time
        // has passed.
        EXPECT_TRUE(screen.closeButtonShown);
        EXPECT_FALSE(ads->CanShow(ad)) << "an ad on screen cannot be shown again";
        EXPECT_TRUE(events.events.empty()) << "opened waits for Update";
        ads->Update(adstest::kFrame);
        // Compares the whole list, so a second "opened" or any other entry fails here as well.
        EXPECT_EQ(events.events, std::vector<std::string>{"opened"});

        ASSERT_TRUE(ads->Close());
        EXPECT_FALSE(ads->Screen().fullScreenShown);
        EXPECT_EQ(events.Count("closed"), 0) << "closed waits for Update";
        // This Update delivers the event; the extra second after it would reveal a repeat.
        ads->Update(adstest::kFrame);
        Pump(*ads, 1.0f);
        EXPECT_EQ(events.Count("closed"), 1);

        EXPECT_FALSE(ads->CanShow(ad));
        EXPECT_FALSE(ShowAs(*ads, f.format, ad, events)) << "a shown ad must be reloaded";
        EXPECT_FALSE(ads->Screen().fullScreenShown);

        // A destroyed handle may still be asked about: it answers with a text containing
        // "unknown".
        ads->Destroy(ad);
        EXPECT_FALSE(ads->CanShow(ad));
        EXPECT_NE(ads->GetResponseInfo(ad).ToString().find("unknown"), std::string::npos);
    }
}

TEST_P(AdsInFillingMode, TheCloseHandlerCanReleaseTheAdAndLoadTheNextOne) {
    // What the bridge does: on close, destroy the shown ad and load a new one.
    LoadLog loads;
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), loads.Callback());
    WaitLoad();
    const AdId first = loads.LastAd();
    int closes = 0;
    // Runs inside Update, so it destroys the very ad whose event is being delivered and adds a
    // load at the same time. The service has to stand both.
    ads->SetOnFullScreenContentClosed(first, [&] {
        ++closes;
        ads->Destroy(first);
        ads->LoadInterstitial("unit", ads->NewLoadRequest(), loads.Callback());
    });
    ASSERT_TRUE(ads->ShowInterstitial(first));
    ads->Close();
    ads->Update(adstest::kFrame);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(loads.results.size(), 1u) << "the new load answers on a later Update, not inside this one";
    WaitLoad();
    ASSERT_EQ(loads.results.size(), 2u);
    const AdId second = loads.LastAd();
    EXPECT_NE(second, first) << "handles are never reused";
    EXPECT_TRUE(ads->CanShow(second));
    EXPECT_FALSE(ads->CanShow(first));
    EXPECT_EQ(closes, 1);
}

TEST_P(AdsInFillingMode, ABannerDestroyedWhileLoadingNeverShows) {
    const BannerId banner = ads->CreateBannerView("banner-unit", kStandardBannerSize, BannerPosition::Top);
    int results = 0;
    ads->SetBannerLoadHandler(banner, [&](const std::optional<AdError>&) { ++results; });
    ads->LoadBanner(banner, ads->NewLoadRequest());
    ads->DestroyBanner(banner);
    // Waits beyond the moment the load would have answered; otherwise zero results would prove
    // nothing.
    WaitLoad();
    Pump(*ads, 1.0f);
    EXPECT_FALSE(ads->Screen().bannerShown);
    EXPECT_EQ(results, 0);
}

TEST_P(AdsInFillingMode, ABannerHiddenOrShownWhileLoadingShowsItselfOnceLoaded) {
    for (bool showFirst : {false, true}) {
        SCOPED_TRACE(showFirst ? "shown while loading" : "hidden while loading");
        const BannerId banner = ads->CreateBannerView("banner-unit", kStandardBannerSize, BannerPosition::Bottom);
        ads->LoadBanner(banner, ads->NewLoadRequest());
        // Neither call counts before the load ends. Hiding here does not stick, whereas a banner
        // hidden after its load stays hidden until shown again.
        if (showFirst) ads->ShowBanner(banner);
        else ads->HideBanner(banner);
        EXPECT_FALSE(ads->Screen().bannerShown) << "nothing to draw before the load ends";
        WaitLoad();
        EXPECT_TRUE(ads->Screen().bannerShown);
        EXPECT_EQ(ads->Screen().bannerPosition, BannerPosition::Bottom);
        // Clears the screen for the second round, whose first check expects no banner.
        ads->DestroyBanner(banner);
    }
}

TEST_P(AdsInFillingMode, EventsOfAnAdDestroyedBeforeTheyComeAreDropped) {
    LoadLog loads;
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), loads.Callback());
    WaitLoad();
    const AdId ad = loads.LastAd();
    EventLog events;
    ads->SetOnFullScreenContentOpened(ad, events.Opened());
    ads->SetOnFullScreenContentClosed(ad, events.Closed());
    ASSERT_TRUE(ads->ShowInterstitial(ad));
    ads->Close();
    // No Update has run since the show, so both the opened and the closed event are still waiting,
    // and Destroy has to drop the two of them.
    ads->Destroy(ad);
    Pump(*ads, 1.0f);
    EXPECT_TRUE(events.events.empty());
}

TEST_P(AdsInFillingMode, AnAdDestroyedWhileFullScreenLeavesTheScreenWithoutAClose) {
    LoadLog loads;
    ads->LoadRewarded("unit", ads->NewLoadRequest(), loads.Callback());
    WaitLoad();
    const AdId ad = loads.LastAd();
    EventLog events;
    ads->SetOnFullScreenContentClosed(ad, events.Closed());
    ASSERT_TRUE(ads->ShowRewarded(ad, events.Reward()));
    ads->Update(adstest::kFrame);
    ads->Destroy(ad);
    EXPECT_FALSE(ads->Screen().fullScreenShown);
    EXPECT_FALSE(ads->Close());
    // Runs past the time at which the reward would be due, to show that neither it nor a closed
    // event follows the destroy.
    Pump(*ads, kLocalAdsRewardSeconds + 1.0f);
    EXPECT_TRUE(events.events.empty());
}

// A script switches the mode with `ads MODE`: loads asked for afterwards
// answer the new way, a load already under way keeps the old one.
TEST(AdsModeSwitch, LoadsAskedForAfterTheSwitchAnswerInTheNewModeAndOneUnderWayKeepsItsOwn) {
    Log::SetEcho(false);
    auto ads = CreateLocalAds(AdsMode::Slow, /*headless=*/false);
    LoadLog before, failed, filled;
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), before.Callback());
    // No Update has run yet, so the first load stays slow only if its mode is fixed when it is
    // asked for, not when it is processed.
    ASSERT_TRUE(ads->SetMode(AdsMode::Fail));
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), failed.Callback());
    ads->Update(adstest::kFrame);
    ASSERT_EQ(failed.results.size(), 1u);
    EXPECT_FALSE(failed.results[0].Ok());
    EXPECT_TRUE(before.results.empty());  // still loading slowly
    Pump(*ads, kLocalAdsSlowLoadSeconds + 0.1f);
    ASSERT_EQ(before.results.size(), 1u);
    // It fills although the service is in Fail mode by now, which proves it kept the mode it
    // started with.
    EXPECT_TRUE(before.results[0].Ok());
    ASSERT_TRUE(ads->SetMode(AdsMode::Fill));
    ads->LoadInterstitial("unit", ads->NewLoadRequest(), filled.Callback());
    ads->Update(adstest::kFrame);
    ASSERT_EQ(filled.results.size(), 1u);
    EXPECT_TRUE(filled.results[0].Ok());
}

// The generator turns the row name into the test name, such as Modes/AdsInEveryMode.<test>/slow.
// gtest accepts only letters, digits and underscores there, and names must be unique.
INSTANTIATE_TEST_SUITE_P(Modes, AdsInEveryMode, ::testing::ValuesIn(kEveryMode),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Modes, AdsInFillingMode, ::testing::ValuesIn(kFillingModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
