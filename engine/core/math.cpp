/*
 * Converts between rotations and angles or directions, and steps points towards a target, with
 * guards for lengths too small to divide by.
 */
#include "engine/core/math.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

namespace hm {

Vec3 ToEulerDegrees(const Quat& q) {
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
    return glm::degrees(Vec3(pitch, yaw, roll));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return QuatIdentity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // Parallel up and f give a zero cross product, so -z stands in for up: f = (0, 1, 0) gives r =
    // (1, 0, 0).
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
    // Landing exactly on the target prevents overshoot: 0 to 10 by 3 gives 3, 6, 9, 10.
    if (len <= maxStep || len < 1e-9f) return to;
    return from + d / len * maxStep;
}

}  // namespace hm
