#pragma once
// The ads facade: what the rest of the game calls to show advertisements. It
// forwards the game's requests (the banner, an interstitial now) to the ad
// network bridge (UniversalAds), shields the game from any failure while an
// interstitial is shown, and hears the bridge's reports. When an interstitial
// is finished, or could not be shown at all, it tells the game manager to
// take down its ad-loading overlay (GameManager::ResetAds), so that overlay
// never stays up. Its object survives scene loads; a later scene's copy
// destroys itself.
#include "engine/core/object.h"

namespace hm {

class AdsBridge final : public Behaviour {
    HM_COMPONENT(AdsBridge)
public:
    // The one live facade; a destroyed one reads as empty.
    static Ref<AdsBridge> Instance;

    void Awake() override;

    void ShowBannerAd();
    void HideBannerAd();
    void ShowISAds();  // never fails to its caller: a failure is logged and counts as finished
    // The bridge's reports.
    void ISAdCompleted();
    void RewardedAdCompletedHandler();
    void RewardedAdSkippedHandler();
    // Does nothing: the rewarded button asks the bridge (UniversalAds.ShowRewardedAd) itself.
    void ShowRewardedAd();

    static void Reflect(Reflector<Self>& r) {
        HM_STATIC(r, Instance);

        HM_OP(r, ShowBannerAd);
        HM_OP(r, HideBannerAd);
        HM_OP(r, ShowISAds);
        HM_OP(r, ISAdCompleted);
        HM_OP(r, RewardedAdCompletedHandler);
        HM_OP(r, RewardedAdSkippedHandler);
        HM_OP(r, ShowRewardedAd);
    }

private:
    bool copy_ = false;
};

}  // namespace hm
