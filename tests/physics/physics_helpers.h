#pragma once
// Scene pieces shared by the physics tests. Steps are 0.02 s, as the engine runs them.
#include <memory>

#include "engine/physics/physics_service.h"
#include "platform/physics/bullet_physics.h"

namespace hm::test {

constexpr float kStep = 0.02f;  // s

inline BodyDesc BoxDesc(glm::vec3 position, glm::vec3 half, Motion motion, bool trigger = false) {
    BodyDesc desc;
    desc.shape.kind = ShapeKind::Box;
    desc.shape.halfExtents = half;
    desc.position = position;
    desc.motion = motion;
    desc.trigger = trigger;
    return desc;
}

inline BodyDesc SphereDesc(glm::vec3 position, float radius, Motion motion, bool trigger = false) {
    BodyDesc desc;
    desc.shape.kind = ShapeKind::Sphere;
    desc.shape.radius = radius;
    desc.position = position;
    desc.motion = motion;
    desc.trigger = trigger;
    return desc;
}

// A 40 m square floor whose top is at y = 0.
inline BodyId AddFloor(PhysicsWorld& world) {
    return world.CreateBody(BoxDesc({0.0f, -0.5f, 0.0f}, {20.0f, 0.5f, 20.0f}, Motion::Static));
}

inline void StepFor(PhysicsWorld& world, int steps) {
    for (int i = 0; i < steps; ++i) world.Step(kStep);
}

inline glm::vec3 PositionOf(const PhysicsWorld& world, BodyId id) {
    glm::vec3 position;
    glm::quat rotation;
    world.GetPose(id, position, rotation);
    return position;
}

inline const glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

}  // namespace hm::test
