#pragma once
// Colliders and rigid bodies on scene objects, backed by the physics service.
// A collider's body exists while the collider is active and enabled; a
// Rigidbody on the same object makes it dynamic (or kinematic), otherwise it
// is static and follows its transform, or kinematic when another component
// moves the object by code (Component::MovesItsObject). Trigger volumes
// report enter, stay and leave to every behaviour of both objects.
#include <string>

#include "engine/core/object.h"
#include "engine/physics/physics_service.h"

namespace hm {

class Rigidbody;

class Collider : public Behaviour {
public:
    static constexpr const char* kClassName = "Collider";
    bool isTrigger = false;
    Vec3 center{0.0f};

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    BodyId body() const { return body_; }
    Rigidbody* attachedRigidbody() const;
    // Rebuilds the body after a change of shape fields.
    void Rebuild();

protected:
    virtual ShapeDesc Shape() const = 0;

private:
    friend class PhysicsSync;
    BodyId body_ = 0;
};

class BoxCollider final : public Collider {
    HM_COMPONENT(BoxCollider)
public:
    static void Reflect(Reflector<BoxCollider>& r);
    Vec3 size{1.0f};

protected:
    ShapeDesc Shape() const override;
};

class SphereCollider final : public Collider {
    HM_COMPONENT(SphereCollider)
public:
    static void Reflect(Reflector<SphereCollider>& r);
    float radius = 0.5f;

protected:
    ShapeDesc Shape() const override;
};

class CapsuleCollider final : public Collider {
    HM_COMPONENT(CapsuleCollider)
public:
    static void Reflect(Reflector<CapsuleCollider>& r);
    float radius = 0.5f;
    float height = 2.0f;

protected:
    ShapeDesc Shape() const override;
};

// A static collider from a procedural mesh id (see engine/meshes.h).
class MeshCollider final : public Collider {
    HM_COMPONENT(MeshCollider)
public:
    static void Reflect(Reflector<MeshCollider>& r);
    std::string mesh = "plane";
    bool Validate(std::string& error) const override;

protected:
    ShapeDesc Shape() const override;
};

class Rigidbody final : public Behaviour {
    HM_COMPONENT(Rigidbody)
public:
    static void Reflect(Reflector<Rigidbody>& r);
    float mass = 1.0f;  // kg
    bool useGravity = true;
    bool isKinematic = false;

    void SetKinematic(bool kinematic);
    void AddImpulse(const Vec3& impulse);  // N*s, at the centre
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    void OnEnable() override;
    void OnDisable() override;

private:
    BodyId Body() const;
};

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// Nearest collider along the ray within maxDistance; trigger volumes are not hit.
bool Raycast(World& world, const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);

}  // namespace hm
