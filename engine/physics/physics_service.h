#pragma once
// The physics service the engine's collider, rigid-body and controller
// components talk to. Bodies are plain handles; the engine keeps the link from
// a handle to its object. Implemented on Bullet in platform/physics/.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hm {

using BodyId = uint32_t;  // 0 is no body
using CharacterId = uint32_t;  // 0 is no character

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 center{0.0f};        // offset from the body's origin, local space
    glm::vec3 halfExtents{0.5f};   // box
    float radius = 0.5f;           // sphere, capsule
    float height = 2.0f;           // capsule: total height along local y, caps included
    std::vector<glm::vec3> vertices;  // mesh: triangles, local space (static bodies only)
    std::vector<uint32_t> indices;
};

enum class Motion {
    Static,     // no rigid body: never moves by itself; SetPose moves it
    Kinematic,  // moved only by SetPose; pushes dynamic bodies
    Dynamic,    // moved by the simulation
};

struct BodyDesc {
    ShapeDesc shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    Motion motion = Motion::Static;
    float mass = 1.0f;          // dynamic only, kilograms
    bool useGravity = true;
    bool trigger = false;       // a volume that reports overlaps and never collides
};

struct RayHit {
    BodyId body = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

// Overlap reports of one step. A pair is reported when one of the two is a
// trigger volume and at least one of the two is not Static (as in most
// engines: two static things never "enter" each other). Enter comes on the
// first step of an overlap, Stay on every step while it lasts (the entering
// step included is NOT a Stay), Exit on the first step without it, and also
// on the step after either body is disabled or destroyed.
struct TriggerEvent {
    enum class Kind { Enter, Stay, Exit };
    Kind kind = Kind::Enter;
    BodyId trigger = 0;
    BodyId other = 0;
};

struct CharacterDesc {
    glm::vec3 position{0.0f};  // feet
    float radius = 0.3f;
    float height = 1.8f;
    float stepHeight = 0.35f;
};

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;

    virtual BodyId CreateBody(const BodyDesc& desc) = 0;
    virtual void DestroyBody(BodyId id) = 0;
    // A disabled body neither collides nor is hit by rays nor overlaps triggers.
    virtual void SetEnabled(BodyId id, bool enabled) = 0;
    virtual void SetPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) = 0;
    virtual void GetPose(BodyId id, glm::vec3& position, glm::quat& rotation) const = 0;
    // Dynamic <-> kinematic; a kinematic body stays where it is put.
    virtual void SetKinematic(BodyId id, bool kinematic) = 0;
    virtual void ApplyImpulse(BodyId id, const glm::vec3& impulse) = 0;  // N*s, at the centre
    virtual glm::vec3 GetVelocity(BodyId id) const = 0;
    virtual void SetVelocity(BodyId id, const glm::vec3& velocity) = 0;

    // One fixed step (seconds). Fills the trigger events of this step.
    virtual void Step(float dt) = 0;
    virtual const std::vector<TriggerEvent>& TriggerEvents() const = 0;

    // Nearest hit along the ray within maxDistance; trigger volumes are ignored.
    virtual bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                         RayHit& hit) const = 0;

    // A walking character that slides along walls and climbs small steps.
    virtual CharacterId CreateCharacter(const CharacterDesc& desc) = 0;
    virtual void DestroyCharacter(CharacterId id) = 0;
    // Horizontal walking velocity (m/s) for the following steps; gravity is applied.
    virtual void SetCharacterWalk(CharacterId id, const glm::vec3& velocity) = 0;
    virtual void SetCharacterEnabled(CharacterId id, bool enabled) = 0;
    virtual void TeleportCharacter(CharacterId id, const glm::vec3& feet) = 0;
    virtual glm::vec3 CharacterFeet(CharacterId id) const = 0;
    // The id a character's trigger overlaps are reported under (TriggerEvent::other),
    // so a trigger can tell the walking player. It names no body for the calls
    // above, and ray casts do not hit characters. 0 for an unknown character.
    virtual BodyId CharacterBody(CharacterId id) const = 0;
};

}  // namespace hm
