#pragma once
// The animation player: named states, one playing at a time. Switched off, it
// holds the pose it reached. The windowed presenter turns the state and its
// time into simple procedural poses (walking legs, a machine's needle, an
// opening door or garment).
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

class Animator final : public Behaviour {
    HM_COMPONENT(Animator)
public:
    std::vector<std::string> states{"Idle"};  // the state names it can play
    std::string defaultState = "Idle";        // played from waking; unknown: the first state
    float speed = 1.0f;                       // state time per scaled second

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, states);
        HM_FIELD(r, defaultState);
        HM_FIELD(r, speed);
    }

    // Plays a state from its start; an unknown name logs a warning and changes nothing.
    void Play(const std::string& state);
    const std::string& currentState() const { return current_; }
    float stateTime() const { return time_; }  // scaled seconds in the current state while enabled
    bool HasState(const std::string& state) const;

    void Awake() override;
    void Update() override;

private:
    std::string current_;
    float time_ = 0.0f;
};

// A door that blocks the way until it opens: the colliders on its object stay
// on until `animator` has been switched on in `openState` (the game opens the
// door by switching its animator on), then go off for good. The door's pose
// is only drawn; this is what makes "closed" solid.
class OpenedByAnimator final : public Behaviour {
    HM_COMPONENT(OpenedByAnimator)
public:
    Ref<Animator> animator;          // the door's animator; none: the colliders stay as the scene has them
    std::string openState = "Open";  // the state that opens the way

    void Update() override;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, animator);
        HM_FIELD(r, openState);
    }
};

}  // namespace hm
