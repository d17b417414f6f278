#pragma once
// Small scenes shared by the navigation tests: a square floor, boxes on it,
// and a fixed-step walk loop (60 updates a second, like the game's frames).
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/navigation/navigation_service.h"
#include "platform/navigation/detour_navigation.h"

namespace navtest {

constexpr float kFrame = 1.0f / 60.0f;  // s

// A flat square floor at height y, centred on the origin, as two triangles.
inline hm::NavBuildInput Floor(float halfSize = 5.0f, float y = 0.0f) {
    hm::NavBuildInput in;
    in.vertices = {{-halfSize, y, -halfSize}, {halfSize, y, -halfSize}, {halfSize, y, halfSize}, {-halfSize, y, halfSize}};
    in.indices = {0, 2, 1, 0, 3, 2};
    return in;
}

// A box standing on the floor at y = 0.
inline hm::NavBuildInput::Box BoxOnFloor(float x, float z, float halfX, float halfZ, float yaw = 0.0f,
                                        float height = 1.0f) {
    return {{x, height * 0.5f, z}, {halfX, height * 0.5f, halfZ}, yaw};
}

// Horizontal distance from p to a box's footprint (0 inside it).
inline float DistanceToFootprint(const hm::NavBuildInput::Box& box, const glm::vec3& p) {
    const float c = std::cos(box.yaw);
    const float s = std::sin(box.yaw);
    const glm::vec3 d = p - box.center;
    // Into the box's frame: inverse of the rotation about +y by yaw.
    const float lx = d.x * c - d.z * s;
    const float lz = d.x * s + d.z * c;
    const float ox = std::max(std::fabs(lx) - box.halfExtents.x, 0.0f);
    const float oz = std::max(std::fabs(lz) - box.halfExtents.z, 0.0f);
    return std::sqrt(ox * ox + oz * oz);
}

inline std::unique_ptr<hm::Navigation> Built(const hm::NavBuildInput& in) {
    auto nav = hm::CreateDetourNavigation();
    std::string error;
    if (!nav->Build(in, error)) ADD_FAILURE() << "build failed: " << error;
    return nav;
}

// Runs whole frames for `seconds`; `each` sees the navigation after every frame.
inline void RunFor(hm::Navigation& nav, float seconds, const std::function<void()>& each = {}) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
        nav.Update(kFrame);
        if (each) each();
    }
}

// Runs until the agent is within `within` of `point` (horizontally) or
// `maxSeconds` pass; returns whether it got there.
inline bool RunUntilNear(hm::Navigation& nav, hm::AgentId id, const glm::vec3& point, float within,
                         float maxSeconds, const std::function<void()>& each = {}) {
    const int frames = static_cast<int>(maxSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        nav.Update(kFrame);
        if (each) each();
        glm::vec3 d = nav.Position(id) - point;
        d.y = 0.0f;
        if (glm::length(d) <= within) return true;
    }
    return false;
}

inline float Flat(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 d = a - b;
    d.y = 0.0f;
    return glm::length(d);
}

}  // namespace navtest
