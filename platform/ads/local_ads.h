#pragma once
// The local advertising service: a stand-in for a real ad network's SDK with
// the same shape (initialise, load, show, close, reward), so a real network
// can replace it behind AdsService without touching the game. It never goes
// online; it fills every request with test ads: a banner strip, a full-screen
// interstitial and a full-screen rewarded ad, each with a close button.
#include <memory>
#include <string_view>

#include "engine/ads/ads_service.h"

namespace hm {

// Error text of a failed load in Fail mode.
inline constexpr std::string_view kLocalAdsNoFill = "No fill (local stand-in)";
// Slow mode: a load takes this long, about what a real network takes on a
// poor mobile connection, so a game that shows an ad right after asking finds
// none ready.
inline constexpr float kLocalAdsSlowLoadSeconds = 3.0f;
// A rewarded ad must play this long before the reward is earned; closing it
// earlier grants nothing.
inline constexpr float kLocalAdsRewardSeconds = 5.0f;
// Headless there is nobody to press close: an interstitial closes itself this
// long after it went full screen, a rewarded ad this long after its reward
// was earned (the headless viewer always watches to the end).
inline constexpr float kLocalAdsHeadlessCloseSeconds = 2.0f;
// What the test rewarded ad grants.
inline constexpr std::string_view kLocalAdsRewardType = "coins";
inline constexpr double kLocalAdsRewardAmount = 10.0;

// headless: full-screen ads close themselves (see above); otherwise they stay
// until Close(). The mode (AdsMode in the service's header) may change later
// through SetMode, as the console's `ads` command does.
std::unique_ptr<AdsService> CreateLocalAds(AdsMode mode, bool headless);

}  // namespace hm
