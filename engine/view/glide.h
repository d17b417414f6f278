#pragma once
// A slow camera move for a backdrop (the main menu's view of the shop): the
// object glides from `from` to `to` and back, easing at both ends, always
// looking at `lookAt`. Plain maths on scaled time; every value is in the
// scene file.
#include "engine/core/object.h"

namespace hm {

class Glide final : public Behaviour {
    HM_COMPONENT(Glide)
public:
    Vec3 from{0.0f};        // m, world position at the start of a sweep
    Vec3 to{0.0f};          // m, world position at its far end
    Vec3 lookAt{0.0f};      // m, the world point the object faces throughout
    float period = 30.0f;   // s for a sweep there and back; <= 0 holds still at `from`
    float phase = 0.0f;     // 0..1, where in the sweep it starts (0: at `from`)

    void Awake() override;
    void Update() override;
    // Where the object is `t` seconds into its move (for tests and the console).
    Vec3 PositionAt(float t) const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, from);
        HM_FIELD(r, to);
        HM_FIELD(r, lookAt);
        HM_FIELD(r, period);
        HM_FIELD(r, phase);
    }

private:
    void Place();
    float time_ = 0.0f;  // scaled seconds since waking
};

}  // namespace hm
