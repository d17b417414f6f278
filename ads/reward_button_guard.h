#pragma once
// Guards a rewarded-ad button: a press makes it non-interactive until the
// reward is given, showing the ad failed, or 4 seconds of game time have
// passed (the wait follows the time scale, so it stands still behind a pause).
// Switched off while it waits, it gives the button back at once. It shows no
// ad itself; the button's other binding asks the bridge for one.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

namespace hm {

class RewardButtonGuard final : public Behaviour {
    HM_COMPONENT(RewardButtonGuard)
public:
    static constexpr float kGuardSeconds = 4.0f;  // game seconds a press keeps the button off

    Ref<Button> DoubleRewardButton;  // the button that asks for a rewarded ad

    void ShowRewardedAd();     // bound to a press of the button
    void GiveReward();         // the reward was given: the wait ends, the button comes back
    void FailTowShowReward();  // showing failed: the button comes back (the wait runs on)
    void OnDisable() override;

    bool Waiting() const { return waiting_; }  // CheckAdNotFailed runs

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, DoubleRewardButton);

        HM_OP(r, ShowRewardedAd);
        HM_OP(r, GiveReward);
        HM_OP(r, FailTowShowReward);
    }

private:
    Routine CheckAdNotFailed();
    void SetInteractable(bool on);
    bool waiting_ = false;
};

}  // namespace hm
