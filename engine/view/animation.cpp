/*
 * Tracks which state plays and for how long, and turns an object's colliders off once a watched
 * animator is in its opening state.
 */
#include "engine/view/animation.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/core/world.h"

namespace hm {

bool Animator::HasState(const std::string& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}

void Animator::Play(const std::string& state) {
    if (!HasState(state)) {
        Log::Warning("Animator on " + gameObject()->Path() + " has no state \"" + state + "\"");
        return;
    }
    current_ = state;
    time_ = 0.0f;
}

void Animator::Awake() {
    // A state chosen by Play before waking is kept.
    if (current_.empty()) current_ = HasState(defaultState) ? defaultState : (states.empty() ? "" : states[0]);
}

void Animator::Update() { time_ += world().time().deltaTime * speed; }

void OpenedByAnimator::Update() {
    const Animator* a = animator.Get();
    // The name alone does not open it: a switched-off animator may already hold openState, and the
    // colliders must then stay on.
    if (!a || !a->IsActiveAndEnabled() || a->currentState() != openState) return;
    for (const auto& c : gameObject()->components())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) collider->SetEnabled(false);
    SetEnabled(false);  // open for good: nothing more to watch
}

}  // namespace hm
