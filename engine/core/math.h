#pragma once
// Vector and rotation arithmetic. Conventions: metres, y is up, an object's
// forward is its local +z, and the frame is right-handed (the presenter draws
// it so), which puts an object's right at its local -x: looking along +z, +x
// lies to the left. Rotations in scene files are Euler angles in degrees
// applied as yaw (y), then pitch (x), then roll (z); a positive yaw turns
// towards +x (left), a positive pitch tilts the forward down.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline const Vec3 kForward{0.0f, 0.0f, 1.0f};
inline const Vec3 kUp{0.0f, 1.0f, 0.0f};
inline const Vec3 kRight{-1.0f, 0.0f, 0.0f};  // the player's right, facing kForward with kUp up

inline Quat QuatIdentity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Euler degrees (pitch x, yaw y, roll z) to a rotation: yaw * pitch * roll.
inline Quat EulerDegrees(const Vec3& e) {
    const Vec3 r = glm::radians(e);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, Vec3(1.0f, 0.0f, 0.0f)) * glm::angleAxis(r.z, kForward);
}

// The inverse of EulerDegrees: (pitch x, yaw y, roll z) in degrees, yaw and
// roll in (-180, 180], pitch in [-90, 90].
Vec3 ToEulerDegrees(const Quat& q);

inline Quat AngleAxisDegrees(float degrees, const Vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * glm::clamp(t, 0.0f, 1.0f); }
// Normalised blend of two rotations along the shorter arc, t clamped to [0, 1].
inline Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, glm::clamp(t, 0.0f, 1.0f)); }
// Rotation that looks along forward with the given up.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxStep);

}  // namespace hm
