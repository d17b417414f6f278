#include "ads/reward_button_guard.h"

namespace hm {

void RewardButtonGuard::SetInteractable(bool on) {
    if (Button* button = DoubleRewardButton.Get()) button->interactable = on;
}

void RewardButtonGuard::ShowRewardedAd() {
    // Switched off it could never give the button back.
    if (!IsActiveAndEnabled()) return;
    SetInteractable(false);
    // A press from the console while one wait runs starts the 4 s again.
    StopAllRoutines();
    StartRoutine(CheckAdNotFailed());
}

Routine RewardButtonGuard::CheckAdNotFailed() {
    waiting_ = true;
    co_await WaitSeconds{kGuardSeconds};
    waiting_ = false;
    SetInteractable(true);
}

void RewardButtonGuard::GiveReward() {
    StopAllRoutines();  // CheckAdNotFailed, its only routine
    waiting_ = false;
    SetInteractable(true);
}

void RewardButtonGuard::FailTowShowReward() { SetInteractable(true); }

void RewardButtonGuard::OnDisable() {
    // Switching the guard off ends its wait; the button must not stay dead.
    waiting_ = false;
    SetInteractable(true);
}

}  // namespace hm
