/*
 * Passes banner and interstitial requests to the UniversalAds that is live at the moment of the
 * call; with none, banner requests are dropped. ShowISAds leads to ISAdCompleted either way: it is
 * called here when there is no network or the show throws, and by UniversalAds otherwise. That
 * call takes down the game manager's overlay, while the two reward handlers only write log lines.
 */
#include "ads/ads_bridge.h"

#include <exception>

#include "ads/universal_ads.h"
#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hm {

Ref<AdsBridge> AdsBridge::Instance;

namespace {
constexpr const char* kAdError = "Some Ad Error Occoured";
}  // namespace

void AdsBridge::Awake() {
    // An empty Instance lets this object take over; only a second live one is removed, before it
    // can replace the reference.
    if (AdsBridge* live = Instance.Get(); live && live != this) {
        copy_ = true;
        world().Destroy(gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void AdsBridge::ShowBannerAd() {
    if (UniversalAds* network = UniversalAds::Instance.Get()) network->ShowBannerAd();
}

void AdsBridge::HideBannerAd() {
    if (UniversalAds* network = UniversalAds::Instance.Get()) network->HideBannerAd();
}

void AdsBridge::ShowISAds() {
    UniversalAds* network = UniversalAds::Instance.Get();
    if (!network) {
        Log::Info(kAdError);
        ISAdCompleted();  // nothing will be shown, so the wait is over
        return;
    }
    try {
        network->ShowInterstitialAd();
    } catch (const std::exception& e) {
        Log::Info(std::string(kAdError) + " (" + e.what() + ")");
        ISAdCompleted();
    } catch (...) {
        Log::Info(kAdError);
        ISAdCompleted();
    }
}

void AdsBridge::ISAdCompleted() {
    Log::Info("IS Ad Completed");
    // In the main menu there is no game manager; only the line remains.
    if (GameManager* gm = GameManager::GM.Get()) gm->ResetAds();
}

void AdsBridge::RewardedAdCompletedHandler() { Log::Info("Reward Given"); }

void AdsBridge::RewardedAdSkippedHandler() {
    Log::Info("Rewarded ad was skipped. The user should NOT be rewarded.");
}

void AdsBridge::ShowRewardedAd() {}

}  // namespace hm
