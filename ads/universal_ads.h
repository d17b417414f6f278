#pragma once
// The ad network bridge: the only game code that talks to the advertising
// service (engine/ads/ads_service.h). It initialises the service once, keeps
// at most one loaded ad of each format (a banner view, an interstitial, a
// rewarded ad), loads the next interstitial or rewarded ad each time one has
// been shown and closed, and tells the ads facade (AdsBridge) when an
// interstitial is finished and when a rewarded ad is closed or rewarded.
//
// One bridge serves the whole run: its object survives scene loads, and a
// copy that a later scene brings destroys itself. There is no retry timer: a
// failed load stays failed until the next show or close starts a new one.
// Every callback given to the service holds a weak reference to the bridge,
// so one that arrives after the bridge is gone does nothing.
#include <cstdint>
#include <string>

#include "engine/ads/ads_service.h"
#include "engine/core/object.h"

namespace hm {

// The ad unit identifiers the service issued, set in the scene.
struct Ad_Ids {
    HM_RECORD(Ad_Ids)
    std::string Banner_ID;        // the banner's unit
    std::string Interstitial_ID;  // the interstitial's unit
    std::string Rewarded_ID;      // the rewarded ad's unit
    std::string AppOpen_ID;       // a fourth unit; no operation uses it

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Banner_ID);
        HM_FIELD(r, Interstitial_ID);
        HM_FIELD(r, Rewarded_ID);
        HM_FIELD(r, AppOpen_ID);
    }
};

class UniversalAds final : public Behaviour {
    HM_COMPONENT(UniversalAds)
public:
    // The one live bridge; a destroyed one reads as empty.
    static Ref<UniversalAds> Instance;

    Ad_Ids AdIds;  // the ad units

    void Awake() override;
    void Start() override;  // initialises the service, once, on the surviving bridge

    void LoadAllAds();  // the banner and the interstitial; the rewarded ad waits for its first show
    // Banner.
    void LoadBannerAd();
    void CreateBannerView();
    void ShowBannerAd();  // without a banner view: loads one, which shows itself once loaded
    void HideBannerAd();
    void DestroyBannerAd();
    // Interstitial.
    void LoadInterstitialAd();
    void ShowInterstitialAd();  // not ready or refused: the facade hears it finished at once
    void DestroyISAd();
    // Rewarded ad.
    void LoadRewardedAd();
    void ShowRewardedAd();  // not ready: starts a load; a later press shows it
    void DestroyRewardedAd();

    // The handles held now (0: none), for tests and the console's eyes.
    BannerId bannerView() const { return _bannerView; }
    AdId interstitialAd() const { return _interstitialAd; }
    AdId rewardedAd() const { return _rewardedAd; }

    static void Reflect(Reflector<Self>& r) {
        HM_STATIC(r, Instance);
        HM_FIELD(r, AdIds);

        HM_OP(r, LoadAllAds);
        HM_OP(r, LoadBannerAd);
        HM_OP(r, CreateBannerView);
        HM_OP(r, ShowBannerAd);
        HM_OP(r, HideBannerAd);
        HM_OP(r, DestroyBannerAd);
        HM_OP(r, LoadInterstitialAd);
        HM_OP(r, ShowInterstitialAd);
        HM_OP(r, DestroyISAd);
        HM_OP(r, LoadRewardedAd);
        HM_OP(r, ShowRewardedAd);
        HM_OP(r, DestroyRewardedAd);
    }

private:
    AdsService* Service();
    void RegisterReloadHandler(AdId ad);
    void RegisterEventHandlers(AdId ad);
    void InterstitialLoaded(uint32_t request, const AdLoadResult& result);
    void RewardedLoaded(uint32_t request, const AdLoadResult& result);
    void InterstitialFinished();  // the facade hears it, then the next one loads

    BannerId _bannerView = 0;
    AdId _interstitialAd = 0;
    AdId _rewardedAd = 0;
    // Each load is numbered; a result of a load that a newer one replaced
    // (two shows while a slow load was under way) is destroyed unused, so it
    // can never take the place of an ad that is on screen.
    uint32_t interstitialRequest_ = 0;
    uint32_t rewardedRequest_ = 0;
    bool interstitialOnScreen_ = false;  // shown and not yet closed
    bool copy_ = false;  // a later scene's copy: it removes itself and does nothing more
    bool warnedNoService_ = false;
};

}  // namespace hm
