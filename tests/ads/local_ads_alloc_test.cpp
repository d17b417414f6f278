// An idle frame allocates nothing: the service's Update runs every frame, so
// a frame with nothing due, or with an ad merely playing, must not touch the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ads/ads_test_util.h"
#include "platform/ads/local_ads.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of this test program.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace hm {
namespace {

long AllocationsDuring(AdsService& ads, int frames) {
    const long before = g_allocations.load();
    for (int i = 0; i < frames; ++i) ads.Update(adstest::kFrame);
    return g_allocations.load() - before;
}

TEST(LocalAdsIdleFrame, AllocatesNothing) {
    Log::SetEcho(false);
    struct Case {
        const char* name;
        AdFormat shown;  // Banner: nothing full screen
    };
    const Case cases[] = {
        {"a banner showing", AdFormat::Banner},
        {"an interstitial playing", AdFormat::Interstitial},
        {"a rewarded ad counting down", AdFormat::Rewarded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ads = CreateLocalAds(AdsMode::Fill, /*headless=*/false);
        ads->Initialize([](const AdsInitStatus&) {});
        const BannerId banner = ads->CreateBannerView("b", kStandardBannerSize, BannerPosition::Top);
        ads->LoadBanner(banner, AdRequest{});
        AdId ad = 0;
        if (c.shown == AdFormat::Rewarded) ads->LoadRewarded("r", AdRequest{}, [&](const AdLoadResult& r) { ad = r.ad; });
        if (c.shown == AdFormat::Interstitial)
            ads->LoadInterstitial("i", AdRequest{}, [&](const AdLoadResult& r) { ad = r.ad; });
        ads->Update(adstest::kFrame);
        if (c.shown == AdFormat::Rewarded) {
            ASSERT_TRUE(ads->ShowRewarded(ad, [](const AdReward&) {}));
        } else if (c.shown == AdFormat::Interstitial) {
            ASSERT_TRUE(ads->ShowInterstitial(ad));
        }
        ads->Update(adstest::kFrame);  // delivers the opened event
        // Within the reward countdown: nothing becomes due in these frames.
        EXPECT_EQ(AllocationsDuring(*ads, 60), 0);
        const long before = g_allocations.load();
        const AdsScreen screen = ads->Screen();
        EXPECT_EQ(g_allocations.load() - before, 0);
        EXPECT_TRUE(screen.bannerShown);
    }
}

}  // namespace
}  // namespace hm
