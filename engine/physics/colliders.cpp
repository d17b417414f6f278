/*
 * Creates, switches and destroys physics bodies as colliders come and go, and forwards rigid-body
 * calls and ray casts to the physics service. A collider describes its shape, OnEnable turns that
 * into a body and registers it with PhysicsSync, which from then on links the body id to the
 * collider and keeps poses in step. The body outlives a disable and is destroyed only by OnDestroy
 * or Rebuild. Without a PhysicsSync in the world these operations do nothing, and queries return
 * zero or false.
 */
#include "engine/physics/colliders.h"

#include "engine/core/log.h"
#include "engine/view/meshes.h"
#include "engine/physics/physics_sync.h"
#include "engine/core/world.h"

namespace hm {

// ---------------------------------------------------------------- Collider

Rigidbody* Collider::attachedRigidbody() const { return gameObject()->GetComponent<Rigidbody>(); }

namespace {
// Disabled components count too, as nothing here asks whether they are on.
bool AnyMoves(const GameObject& o, Component::Mover who) {
    for (const auto& c : o.components())
        if (c->MovesItsObject() == who) return true;
    return false;
}

// Objects moved by code every frame need kinematic bodies, or static trigger
// volumes would never notice them (two static things never "enter"). So do
// the parts under such an object (a vehicle's load volume): they move with it.
Motion MotionFor(const Collider& c) {
    // A Rigidbody on the same object decides alone; movers on this object or its parents matter
    // only without one.
    if (Rigidbody* rb = c.attachedRigidbody())
        return rb->isKinematic ? Motion::Kinematic : Motion::Dynamic;
    for (const GameObject* o = c.gameObject(); o; o = o->parent())
        if (AnyMoves(*o, Component::Mover::Code)) return Motion::Kinematic;
    return Motion::Static;
}
}  // namespace

void Collider::OnEnable() {
    PhysicsSync* sync = world().System<PhysicsSync>();
    if (!sync) return;
    // An object with a body of its own (the walking player's character): this
    // collider only names it in trigger reports.
    if (AnyMoves(*gameObject(), Component::Mover::OwnBody)) return;
    // The body kept by OnDisable is reused as it was, so shape fields changed in the meantime take
    // effect only through Rebuild. NoteMoved queues the transform because the sync passes over
    // moves of a collider that is off.
    if (body_) {
        sync->physics().SetEnabled(body_, true);
        world().NoteMoved(&transform());  // it may have moved while switched off
        return;
    }
    BodyDesc d;
    d.shape = Shape();
    d.position = transform().position();
    d.rotation = transform().rotation();
    d.scale = transform().lossyScale();
    d.motion = MotionFor(*this);
    d.trigger = isTrigger;
    if (Rigidbody* rb = attachedRigidbody()) {
        d.mass = rb->mass;
        d.useGravity = rb->useGravity;
    }
    body_ = sync->physics().CreateBody(d);
    // A zero id is not registered, and since body_ stays 0 the next OnEnable tries again.
    if (body_) sync->Add(body_, this, d.motion);
}

void Collider::OnDisable() {
    // The body stays (switched off) so volumes it was in report its leaving.
    if (PhysicsSync* sync = world().System<PhysicsSync>(); sync && body_) sync->physics().SetEnabled(body_, false);
}

void Collider::OnDestroy() {
    if (PhysicsSync* sync = world().System<PhysicsSync>(); sync && body_) {
        // Remove must come before DestroyBody: it delivers the Exit reports, and for those the id
        // must still lead to this collider.
        sync->Remove(body_);
        sync->physics().DestroyBody(body_);
    }
    body_ = 0;
}

void Collider::Rebuild() {
    if (PhysicsSync* sync = world().System<PhysicsSync>(); sync && body_) {
        sync->Remove(body_);
        sync->physics().DestroyBody(body_);
    }
    // Without this reset OnEnable would take its reuse branch with a destroyed id. If the collider
    // is off, the new body waits for the next OnEnable.
    body_ = 0;
    if (IsActiveAndEnabled()) OnEnable();
}

ShapeDesc BoxCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Box;
    s.center = center;
    // The service wants half extents: size (2, 1, 4) becomes (1, 0.5, 2). Scale is not applied
    // here, as it travels separately in BodyDesc.
    s.halfExtents = size * 0.5f;
    return s;
}

ShapeDesc SphereCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

ShapeDesc CapsuleCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    return s;
}

bool MeshCollider::Validate(std::string& error) const {
    if (FindMesh(mesh)) return true;
    error = "unknown mesh \"" + mesh + "\"";
    return false;
}
ShapeDesc MeshCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Mesh;
    // An unknown mesh id leaves the shape without triangles; Validate is where that gets reported.
    if (const MeshData* m = FindMesh(mesh)) {
        s.vertices.reserve(m->vertices.size());
        for (const auto& v : m->vertices) s.vertices.push_back(v.position);
        s.indices = m->indices;
    }
    return s;
}

// ---------------------------------------------------------------- Rigidbody

BodyId Rigidbody::Body() const {
    // Finds a collider on this same object only; 0 means none or no body yet, and the callers then
    // do nothing.
    Collider* c = gameObject()->GetComponent<Collider>();
    return c ? c->body() : 0;
}

void Rigidbody::SetKinematic(bool kinematic) {
    // Stored before the early return, so a body created later still gets the right motion from
    // MotionFor.
    isKinematic = kinematic;
    PhysicsSync* sync = world().System<PhysicsSync>();
    const BodyId b = Body();
    if (!sync || !b) return;
    // Both calls are needed: the first changes how the body is simulated, the second whether the
    // sync writes its pose back to the transform.
    sync->physics().SetKinematic(b, kinematic);
    sync->SetMotion(b, kinematic ? Motion::Kinematic : Motion::Dynamic);
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
    PhysicsSync* sync = world().System<PhysicsSync>();
    if (const BodyId b = Body(); sync && b) sync->physics().ApplyImpulse(b, impulse);
}

Vec3 Rigidbody::velocity() const {
    PhysicsSync* sync = world().System<PhysicsSync>();
    const BodyId b = Body();
    return sync && b ? sync->physics().GetVelocity(b) : Vec3(0.0f);
}

void Rigidbody::SetVelocity(const Vec3& v) {
    PhysicsSync* sync = world().System<PhysicsSync>();
    if (const BodyId b = Body(); sync && b) sync->physics().SetVelocity(b, v);
}

// A body made before its Rigidbody woke is rebuilt with the right motion.
void Rigidbody::OnEnable() {
    if (Collider* c = gameObject()->GetComponent<Collider>(); c && c->body()) {
        PhysicsSync* sync = world().System<PhysicsSync>();
        if (sync) sync->SetMotion(c->body(), isKinematic ? Motion::Kinematic : Motion::Dynamic);
    }
}
void Rigidbody::OnDisable() {}

bool Raycast(World& world, const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    PhysicsSync* sync = world.System<PhysicsSync>();
    // A near-zero direction cannot be normalised. Otherwise (0, 0, 5) becomes (0, 0, 1), so
    // maxDistance is measured in world units and not in multiples of the given vector.
    if (!sync || glm::length(direction) < 1e-6f) return false;
    RayHit h;
    if (!sync->physics().Raycast(origin, glm::normalize(direction), maxDistance, h)) return false;
    hit.collider = sync->ColliderOf(h.body);
    // The hit counts only if the body still leads to a live collider; on this path hit.collider is
    // null and the other fields are untouched.
    if (!hit.collider) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    return true;
}

}  // namespace hm
