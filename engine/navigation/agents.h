#pragma once
// Walking characters on the navigation service. The navmesh is built when a
// scene loads from the objects marked NavSurface: walkable floors (their box
// or mesh colliders' tops) and obstacles (their box colliders).
#include "engine/navigation/navigation_service.h"
#include "engine/core/object.h"

namespace hm {

// Marks an object's colliders as part of the navmesh.
class NavSurface final : public Behaviour {
    HM_COMPONENT(NavSurface)
public:
    bool walkable = true;  // false: an obstacle cut out of the floor
    // Placing or removing a floor or an obstacle rebuilds the navmesh after the frame's updates.
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, walkable); }
};

// A character that walks the navmesh to a destination, avoiding the others.
class NavAgent final : public Behaviour {
    HM_COMPONENT(NavAgent)
public:
    float speed = 1.5f;             // m/s
    float acceleration = 8.0f;      // m/s^2
    float radius = 0.3f;            // m; the widest agent sets how far the navmesh keeps from walls
    float height = 1.8f;            // m
    float stoppingDistance = 0.1f;  // m: closer than this counts as arrived

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, speed);
        HM_FIELD(r, acceleration);
        HM_FIELD(r, radius);
        HM_FIELD(r, height);
        HM_FIELD(r, stoppingDistance);
    }

    // False when the destination is off the navmesh (nothing changes then).
    bool SetDestination(const Vec3& destination);
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    // Stopped: halts where it is and keeps its destination.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped);
    float remainingDistance() const;
    bool Arrived() const;
    Vec3 velocity() const;
    void Warp(const Vec3& position);

    // The crowd moves the object: a collider on it makes a kinematic body.
    Mover MovesItsObject() const override { return Mover::Code; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavigationSync;
    AgentId agent_ = 0;
    Vec3 destination_{0.0f};
    bool hasDestination_ = false;
    bool stopped_ = false;
};

}  // namespace hm
