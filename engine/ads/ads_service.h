#pragma once
// The advertising service: a platform service with three ad formats, a banner
// that stays on screen, an interstitial (full screen, between moments of play)
// and a rewarded ad (full screen, after which the user is granted a reward).
// The ad network bridge is the only game code that talks to it.
//
// Ads are plain handles; zero is no ad. Handles are never reused, so a handle
// kept after Destroy is simply unknown to the service (queries say "no",
// operations log a warning and do nothing).
//
// Every callback is delivered on the main thread from inside Update(), never
// from inside the call that asked for it, so a handler may call the service
// again (destroy the closed ad, start the next load). What a handler starts is
// delivered on a later Update. Events of an ad destroyed before they are
// delivered are dropped.
//
// Implemented by the local stand-in in platform/ads/; a real network's SDK
// goes behind the same interface.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

using BannerId = uint32_t;  // a banner view; 0 is no banner
using AdId = uint32_t;      // a loaded interstitial or rewarded ad; 0 is no ad

enum class AdFormat { Banner, Interstitial, Rewarded };

// Where a banner view sits on the screen, centred horizontally unless a
// corner is named.
enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// Density-independent pixels, as ad networks measure banners.
struct AdSize {
    int width = 320;
    int height = 50;
    bool operator==(const AdSize&) const = default;
};

// The service's standard banner: 320 x 50, the size every network fills.
inline constexpr AdSize kStandardBannerSize{320, 50};

// How a test service answers loads: the local stand-in's modes, chosen on
// the command line (--ads) and by the console (ads fill|fail|slow).
enum class AdsMode {
    Fill,  // every load succeeds on the next Update
    Fail,  // every load fails with a no-fill error on the next Update
    Slow,  // every load succeeds a few seconds of real time later
};

// "fill", "fail" or "slow" (lower case, as typed). False for anything else;
// out is then unchanged.
inline bool ParseAdsMode(std::string_view text, AdsMode& out) {
    if (text == "fill") out = AdsMode::Fill;
    else if (text == "fail") out = AdsMode::Fail;
    else if (text == "slow") out = AdsMode::Slow;
    else return false;
    return true;
}
inline const char* AdsModeName(AdsMode mode) {
    switch (mode) {
        case AdsMode::Fill: return "fill";
        case AdsMode::Fail: return "fail";
        case AdsMode::Slow: return "slow";
    }
    return "?";
}

// Status given to the initialisation callback.
struct AdsInitStatus {
    bool ready = false;
    std::string text;  // for the log
    const std::string& ToString() const { return text; }
};

// What a load asks for. Empty: the game uses no targeting and no options.
struct AdRequest {};

// Why a load failed.
struct AdError {
    std::string message;
    const std::string& ToString() const { return message; }
};

// Where a loaded ad came from, for the log.
struct AdResponseInfo {
    std::string text;
    const std::string& ToString() const { return text; }
};

// What a rewarded ad grants once watched: a type named by the ad unit and an
// amount.
struct AdReward {
    std::string type;
    double amount = 0.0;
};

// Result of an interstitial or rewarded load: either an ad or an error.
struct AdLoadResult {
    AdId ad = 0;                  // 0 when the load failed
    std::optional<AdError> error;  // set when the load failed
    bool Ok() const { return ad != 0 && !error; }
};

using AdsInitCallback = std::function<void(const AdsInitStatus&)>;
using AdLoadCallback = std::function<void(const AdLoadResult&)>;
// A banner's load result: no error when it loaded (and so shows itself).
using BannerLoadCallback = std::function<void(const std::optional<AdError>&)>;
using AdRewardCallback = std::function<void(const AdReward&)>;
using AdEventHandler = std::function<void()>;

// What the service puts on the screen this frame, for the presenter to draw.
// A full-screen ad covers the game and everything else, the banner included.
struct AdsScreen {
    bool bannerShown = false;
    BannerPosition bannerPosition = BannerPosition::Top;
    AdSize bannerSize;
    bool fullScreenShown = false;
    AdFormat fullScreenFormat = AdFormat::Interstitial;  // meaningful while fullScreenShown
    // Rewarded ad: real seconds left until the reward is earned; 0 once it is
    // earned and for an interstitial.
    float rewardCountdown = 0.0f;
    bool rewardEarned = false;
    bool closeButtonShown = false;
};

class AdsService {
public:
    virtual ~AdsService() = default;

    // Starts the service. The callback is called once, from a later Update.
    // Loads made before initialisation completes still work.
    virtual void Initialize(AdsInitCallback onComplete) = 0;

    // A fresh, empty load request.
    AdRequest NewLoadRequest() const { return AdRequest{}; }

    // --- Banner -----------------------------------------------------------
    // A banner view for the ad unit, of the given size, at the given place.
    // It is invisible until it has loaded.
    virtual BannerId CreateBannerView(std::string_view unitId, AdSize size, BannerPosition position) = 0;
    // Loads the banner; once loaded it shows itself (no Show needed). A load
    // of a banner that already shows refreshes it and it keeps showing.
    virtual void LoadBanner(BannerId banner, const AdRequest& request) = 0;
    // Optional: hear the banner's load results (the bridge does not listen).
    virtual void SetBannerLoadHandler(BannerId banner, BannerLoadCallback handler) = 0;
    // Visible and invisible. A banner shown before it has loaded appears when
    // the load ends.
    virtual void ShowBanner(BannerId banner) = 0;
    virtual void HideBanner(BannerId banner) = 0;
    // Releases the banner view; a pending load of it is dropped.
    virtual void DestroyBanner(BannerId banner) = 0;

    // --- Interstitial and rewarded ads ----------------------------------
    // Loads an ad of the unit; the callback gets the ad or an error, once.
    virtual void LoadInterstitial(std::string_view unitId, const AdRequest& request, AdLoadCallback onLoaded) = 0;
    virtual void LoadRewarded(std::string_view unitId, const AdRequest& request, AdLoadCallback onLoaded) = 0;
    // True while the ad may still be shown: loaded, not yet shown, not destroyed.
    // An ad is shown at most once; after that a new one must be loaded.
    virtual bool CanShow(AdId ad) const = 0;
    // Puts the ad full screen. False (and a warning in the log) when it cannot
    // be shown: unknown, destroyed, already shown, of the other format, or
    // another full-screen ad is up.
    virtual bool ShowInterstitial(AdId ad) = 0;
    // As ShowInterstitial; onReward is called if the user earns the reward.
    virtual bool ShowRewarded(AdId ad, AdRewardCallback onReward) = 0;
    // Where the ad came from, for the log. Unknown ads give a text saying so.
    virtual AdResponseInfo GetResponseInfo(AdId ad) const = 0;
    // The handler is called when the ad has gone full screen.
    virtual void SetOnFullScreenContentOpened(AdId ad, AdEventHandler handler) = 0;
    // The handler is called when the user closes the ad (once per show).
    virtual void SetOnFullScreenContentClosed(AdId ad, AdEventHandler handler) = 0;
    // Releases the ad. An ad destroyed while full screen leaves the screen
    // without a closed event.
    virtual void Destroy(AdId ad) = 0;

    // --- Frame and presenter ----------------------------------------------
    // Advances the service by real seconds (ads play on while the game is
    // paused) and delivers every callback that is due.
    virtual void Update(float realSeconds) = 0;
    // What is on screen now.
    virtual AdsScreen Screen() const = 0;
    // The close button of the full-screen ad was pressed. False when no
    // full-screen ad is shown. The closed handler comes on the next Update.
    virtual bool Close() = 0;

    // --- Testing ------------------------------------------------------------
    // How loads asked for from now on are answered (loads under way keep
    // theirs). False for a service without test modes (a real network).
    virtual bool SetMode(AdsMode /*mode*/) { return false; }
};

}  // namespace hm
