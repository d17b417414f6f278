#pragma once
// The physics service on Bullet (btDiscreteDynamicsWorld).
//
// How it maps onto Bullet:
// - Every body is a btRigidBody: Static bodies have mass 0, Kinematic ones the
//   kinematic flag (never sleep), Dynamic ones their mass. Trigger volumes are
//   bodies without contact response and never sleep, so a resting body inside
//   one keeps being tested.
// - Overlaps come from the dispatcher's narrow-phase manifolds of the step (a
//   pair overlaps when a contact point has distance <= 0), read right after
//   the step. The manifolds are made at the start of the step, so a dynamic
//   body's overlap trails its motion by one step; a posed body counts where it
//   was put.
// - Events of a step: all Exits first, then Enters and Stays, each part sorted
//   by trigger id then other id. When two triggers overlap each reports the
//   other.
// - Characters are btKinematicCharacterController on a capsule ghost; walking
//   uses the velocity times the step length, gravity is 9.81 m/s^2. They block
//   each other and dynamic bodies, overlap triggers and are skipped by rays.
// - Ids only grow; stale ids are ignored (getters answer zero / identity).
#include <memory>

#include "engine/physics/physics_service.h"

namespace hm {

std::unique_ptr<PhysicsWorld> CreateBulletPhysics();

}  // namespace hm
