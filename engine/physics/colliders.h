#pragma once
// Colliders and rigid bodies on scene objects, backed by the physics service.
// A collider's body exists while the collider is active and enabled; a
// Rigidbody on the same object makes it dynamic (or kinematic), otherwise it
// is static and follows its transform, or kinematic when another component
// moves the object by code (Component::MovesItsObject). Trigger volumes
// report enter, stay and leave to every behaviour of both objects.
#include <string>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/physics/physics_service.h"

namespace hm {

class MeshCollider;
class Rigidbody;

class Collider : public Behaviour {
public:
    using Self = Collider;
    static constexpr const char* kClassName = "Collider";
    bool isTrigger = false;  // a volume that reports who enters, stays and leaves instead of blocking
    Vec3 center{0.0f};       // m, the shape's centre in the object's local space

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    BodyId body() const { return body_; }
    Rigidbody* attachedRigidbody() const;
    // Rebuilds the body after a change of shape fields.
    void Rebuild();

protected:
    virtual ShapeDesc Shape() const = 0;

    // The fields every collider shares, first in each collider's table. A mesh
    // collider has no centre: its vertices are placed by its transform alone.
    template <class T>
    static void ReflectCollider(Reflector<T>& r) {
        HM_FIELD(r, isTrigger);
        if constexpr (!std::is_same_v<T, MeshCollider>) HM_FIELD(r, center);
    }

private:
    friend class PhysicsSync;
    BodyId body_ = 0;
};

class BoxCollider final : public Collider {
    HM_COMPONENT(BoxCollider)
public:
    Vec3 size{1.0f};  // m along each local axis, before the object's scale

    static void Reflect(Reflector<Self>& r) {
        ReflectCollider(r);
        HM_FIELD(r, size);
    }

protected:
    ShapeDesc Shape() const override;
};

class SphereCollider final : public Collider {
    HM_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;  // m

    static void Reflect(Reflector<Self>& r) {
        ReflectCollider(r);
        HM_FIELD(r, radius);
    }

protected:
    ShapeDesc Shape() const override;
};

// Upright along the object's local y.
class CapsuleCollider final : public Collider {
    HM_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;  // m
    float height = 2.0f;  // m from end to end, the round ends included

    static void Reflect(Reflector<Self>& r) {
        ReflectCollider(r);
        HM_FIELD(r, radius);
        HM_FIELD(r, height);
    }

protected:
    ShapeDesc Shape() const override;
};

// A static collider from a procedural mesh id (see engine/meshes.h).
class MeshCollider final : public Collider {
    HM_COMPONENT(MeshCollider)
public:
    std::string mesh = "plane";  // a procedural mesh id
    bool Validate(std::string& error) const override;

    static void Reflect(Reflector<Self>& r) {
        ReflectCollider(r);
        HM_FIELD(r, mesh);
    }

protected:
    ShapeDesc Shape() const override;
};

// Makes the object's collider a moving body.
class Rigidbody final : public Behaviour {
    HM_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;         // kg
    bool useGravity = true;    // false: it floats until pushed
    bool isKinematic = false;  // moved by code only, pushing others but never pushed

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, mass);
        HM_FIELD(r, useGravity);
        HM_FIELD(r, isKinematic);
    }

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
