#include "engine/view/glide.h"

#include <cmath>

#include "engine/core/world.h"

namespace hm {

Vec3 Glide::PositionAt(float t) const {
    if (period <= 0.0f) return from;
    // 0 -> 1 -> 0 over one period, a cosine so it slows to a stop at each end.
    const float turns = t / period + phase;
    const float k = 0.5f - 0.5f * std::cos(turns * 2.0f * 3.14159265f);
    return from + (to - from) * k;
}

void Glide::Place() {
    Transform& t = transform();
    const Vec3 p = PositionAt(time_);
    const Vec3 ahead = lookAt - p;
    if (glm::dot(ahead, ahead) > 1e-8f) t.SetPositionAndRotation(p, LookRotation(glm::normalize(ahead)));
    else t.SetPosition(p);
}

void Glide::Awake() { Place(); }

void Glide::Update() {
    time_ += world().time().deltaTime;
    if (period > 0.0f) time_ = std::fmod(time_, period);
    Place();
}

}  // namespace hm
