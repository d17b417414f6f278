#include "engine/core/math.h"

namespace hm {

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return QuatIdentity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0.0f, 0.0f, -1.0f), f);  // looking straight up or down
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    // Columns are where local x, y and z go.
    const glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxStep) {
    const Vec3 d = to - from;
    const float len = glm::length(d);
    if (len <= maxStep || len < 1e-9f) return to;
    return from + d / len * maxStep;
}

}  // namespace hm
