/*
 * Drives the advertising service through handles, where 0 means nothing is held. Start initialises
 * the service, whose callback loads the banner and the first interstitial. A full-screen ad's load
 * result returns with its request number; if that is still the newest, the handle is kept and
 * given a close handler, which reports to AdsBridge and starts the next load. A rewarded ad
 * follows the same circle but is first loaded by ShowRewardedAd. Without a service nothing loads,
 * yet an interstitial show still reports itself finished.
 */
#include "ads/universal_ads.h"

#include <cstdio>

#include "ads/ads_bridge.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hm {

Ref<UniversalAds> UniversalAds::Instance;

namespace {

// The %g format drops trailing zeros, so an amount of 10.0 reads 10 and 2.5 stays 2.5.
std::string RewardLine(const AdReward& reward) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%g", reward.amount);
    return "Rewarded ad rewarded the user. Type: " + reward.type + ", amount: " + amount + ".";
}

}  // namespace

// ---- start

void UniversalAds::Awake() {
    if (UniversalAds* live = Instance.Get(); live && live != this) {
        copy_ = true;
        world().Destroy(gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void UniversalAds::Start() {
    if (copy_) return;
    AdsService* ads = Service();
    if (!ads) return;
    // The first loads start from this callback, so they wait until the service has reported. The
    // status is logged but not tested: loading begins whatever it says.
    ads->Initialize([self = Ref<UniversalAds>(this)](const AdsInitStatus& status) {
        UniversalAds* bridge = self.Get();
        if (!bridge) return;
        Log::Info("Mobile ads initialised with status : " + status.ToString());
        bridge->LoadAllAds();
    });
}

AdsService* UniversalAds::Service() {
    AdsService* ads = world().ads();
    // Nearly every operation passes through here, so the flag keeps this to one line per bridge
    // instead of one per call.
    if (!ads && !warnedNoService_) {
        // Tests and tools may run without one; the game goes on without ads.
        Log::Info("UniversalAds on " + gameObject()->Path() + ": no advertising service, so no ads are shown");
        warnedNoService_ = true;
    }
    return ads;
}

void UniversalAds::LoadAllAds() {
    LoadBannerAd();
    LoadInterstitialAd();
}

// ---- banner

void UniversalAds::LoadBannerAd() {
    AdsService* ads = Service();
    if (!ads) return;
    if (_bannerView == 0) CreateBannerView();
    // CreateBannerView can leave the handle at 0, and then there is no view to load into.
    if (_bannerView == 0) return;
    const AdRequest request = ads->NewLoadRequest();
    Log::Info("Loading banner ad.");
    // A loaded banner shows itself; its load result is not listened for.
    ads->LoadBanner(_bannerView, request);
}

void UniversalAds::CreateBannerView() {
    AdsService* ads = Service();
    if (!ads) return;
    Log::Info("Creating banner view");
    // The old view must go before its handle is overwritten, or nothing here could hide or destroy
    // it any more.
    if (_bannerView != 0) DestroyBannerAd();
    _bannerView = ads->CreateBannerView(AdIds.Banner_ID, kStandardBannerSize, BannerPosition::Top);
}

void UniversalAds::ShowBannerAd() {
    if (_bannerView == 0) {
        LoadBannerAd();
        return;
    }
    AdsService* ads = Service();
    if (!ads) return;
    Log::Info("Showing banner view.");
    ads->ShowBanner(_bannerView);
}

void UniversalAds::HideBannerAd() {
    if (_bannerView == 0) return;
    AdsService* ads = Service();
    if (!ads) return;
    Log::Info("Hiding banner view.");
    ads->HideBanner(_bannerView);
}

void UniversalAds::DestroyBannerAd() {
    if (_bannerView == 0) return;
    Log::Info("Destroying banner view.");
    if (AdsService* ads = Service()) ads->DestroyBanner(_bannerView);
    // Cleared even without a service, so the next ShowBannerAd builds a new view instead of using
    // a dead handle.
    _bannerView = 0;
}

// ---- interstitial

void UniversalAds::LoadInterstitialAd() {
    AdsService* ads = Service();
    if (!ads) return;
    // The held ad goes before a new one is requested, so until the result arrives the handle is 0
    // and a show finds nothing ready.
    if (_interstitialAd != 0) DestroyISAd();
    const uint32_t request = ++interstitialRequest_;
    ads->LoadInterstitial(AdIds.Interstitial_ID, ads->NewLoadRequest(),
                          [self = Ref<UniversalAds>(this), request](const AdLoadResult& result) {
                              if (UniversalAds* bridge = self.Get()) bridge->InterstitialLoaded(request, result);
                          });
}

void UniversalAds::InterstitialLoaded(uint32_t request, const AdLoadResult& result) {
    AdsService* ads = Service();
    if (!ads) return;
    // A failed load is only logged, whatever its number, and leaves the held handle alone.
    if (!result.Ok()) {
        Log::Info("interstitial ad failed to load an ad with error : " +
                  (result.error ? result.error->ToString() : std::string()));
        return;  // no retry: the next show starts a new load
    }
    // With load 1 under way, a show that finds nothing ready starts load 2. When result 1 arrives,
    // 1 is not 2 and its ad is destroyed; result 2 is kept.
    if (request != interstitialRequest_) {
        ads->Destroy(result.ad);  // a newer load replaced this one
        return;
    }
    Log::Info("Interstitial ad loaded with response : " + ads->GetResponseInfo(result.ad).ToString());
    if (_interstitialAd != 0 && _interstitialAd != result.ad) DestroyISAd();
    _interstitialAd = result.ad;
    RegisterReloadHandler(result.ad);
}

void UniversalAds::RegisterReloadHandler(AdId ad) {
    AdsService* ads = Service();
    if (!ads) return;
    // The handler is set for one ad, so each newly kept ad needs its own. Without it a close would
    // leave interstitialOnScreen_ true, and later shows would return early without reaching the
    // service.
    ads->SetOnFullScreenContentClosed(ad, [self = Ref<UniversalAds>(this)] {
        if (UniversalAds* bridge = self.Get()) bridge->InterstitialFinished();
    });
}

void UniversalAds::InterstitialFinished() {
    interstitialOnScreen_ = false;
    if (AdsBridge* facade = AdsBridge::Instance.Get()) facade->ISAdCompleted();
    // The closed or refused ad's handle may still be held here; LoadInterstitialAd destroys it
    // before asking for the next.
    LoadInterstitialAd();
}

void UniversalAds::ShowInterstitialAd() {
    AdsService* ads = Service();
    if (interstitialOnScreen_) {
        // Asked again while one plays: this request is done at once; the ad
        // on screen keeps playing and its close loads the next.
        if (AdsBridge* facade = AdsBridge::Instance.Get()) facade->ISAdCompleted();
        return;
    }
    // A show the service refuses (another full-screen ad is up, the ad went
    // stale) counts as finished like one that was never ready, so whoever
    // waits for its end is never left waiting.
    if (ads && _interstitialAd != 0 && ads->CanShow(_interstitialAd) && ads->ShowInterstitial(_interstitialAd)) {
        interstitialOnScreen_ = true;
        return;  // the close handler reports its end
    }
    InterstitialFinished();
}

void UniversalAds::DestroyISAd() {
    if (_interstitialAd == 0) return;
    if (AdsService* ads = Service()) ads->Destroy(_interstitialAd);
    _interstitialAd = 0;
}

// ---- rewarded ad

void UniversalAds::LoadRewardedAd() {
    AdsService* ads = Service();
    if (!ads) return;
    if (_rewardedAd != 0) DestroyRewardedAd();
    Log::Info("Loading the rewarded ad.");
    const uint32_t request = ++rewardedRequest_;
    ads->LoadRewarded(AdIds.Rewarded_ID, ads->NewLoadRequest(),
                      [self = Ref<UniversalAds>(this), request](const AdLoadResult& result) {
                          if (UniversalAds* bridge = self.Get()) bridge->RewardedLoaded(request, result);
                      });
}

void UniversalAds::RewardedLoaded(uint32_t request, const AdLoadResult& result) {
    AdsService* ads = Service();
    if (!ads) return;
    if (!result.Ok()) {
        Log::Error("Rewarded ad failed to load an ad with error : " +
                   (result.error ? result.error->ToString() : std::string()));
        return;
    }
    // Rewarded loads have their own counter, so interstitial loads never make a rewarded result
    // stale. A second press during a load does, because it starts a newer one.
    if (request != rewardedRequest_) {
        ads->Destroy(result.ad);
        return;
    }
    Log::Info("Rewarded ad loaded with response : " + ads->GetResponseInfo(result.ad).ToString());
    if (_rewardedAd != 0 && _rewardedAd != result.ad) DestroyRewardedAd();
    _rewardedAd = result.ad;
    // Registered as soon as the ad is kept, so the handler is in place before ShowRewardedAd can
    // use the handle.
    RegisterEventHandlers(result.ad);
}

void UniversalAds::RegisterEventHandlers(AdId ad) {
    AdsService* ads = Service();
    if (!ads) return;
    ads->SetOnFullScreenContentClosed(ad, [self = Ref<UniversalAds>(this)] {
        UniversalAds* bridge = self.Get();
        if (!bridge) return;
        // Every close, rewarded or not.
        if (AdsBridge* facade = AdsBridge::Instance.Get()) facade->RewardedAdSkippedHandler();
        Log::Info("Rewarded ad full screen content closed.");
        // The closed ad is still held, so this load first destroys it; a press before the new
        // result arrives finds nothing ready and starts another load.
        bridge->LoadRewardedAd();
    });
}

void UniversalAds::ShowRewardedAd() {
    Log::Info("Show rewarded Ad");
    AdsService* ads = Service();
    if (ads && _rewardedAd != 0 && ads->CanShow(_rewardedAd)) {
        // A refusal (another full-screen ad is up) keeps the ad for a later press.
        ads->ShowRewarded(_rewardedAd, [](const AdReward& reward) {
            Log::Info(RewardLine(reward));
            if (AdsBridge* facade = AdsBridge::Instance.Get()) facade->RewardedAdCompletedHandler();
        });
    } else {
        LoadRewardedAd();
    }
    Log::Info("Show rewarded Ad 2");
}

void UniversalAds::DestroyRewardedAd() {
    if (_rewardedAd == 0) return;
    if (AdsService* ads = Service()) ads->Destroy(_rewardedAd);
    // Zeroing the handle makes a repeated call harmless and sends the next ShowRewardedAd to its
    // loading branch.
    _rewardedAd = 0;
}

}  // namespace hm
