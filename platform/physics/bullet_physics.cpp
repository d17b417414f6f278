#include "platform/physics/bullet_physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/log.h"

namespace hm {
namespace {

constexpr float kGravity = -9.81f;     // m/s^2 on y
constexpr float kMinSize = 0.001f;     // m; smallest extent a shape is given
constexpr float kFallbackMass = 1.0f;  // kg, for a dynamic body given no usable mass

// Broadphase groups. Pairs only form where both sides accept each other, so
// statics never pair with statics or kinematics, and static triggers only see
// things that move.
enum Group : int {
    kStaticSolid = 1 << 0,
    kKinematicSolid = 1 << 1,
    kDynamicSolid = 1 << 2,
    kStaticTrigger = 1 << 3,
    kMovingTrigger = 1 << 4,
    kCharacter = 1 << 5,
    kAllGroups = (1 << 6) - 1,
};

int MaskOf(int group) {
    switch (group) {
        case kStaticSolid: return kDynamicSolid | kMovingTrigger | kCharacter;
        case kKinematicSolid: return kDynamicSolid | kStaticTrigger | kMovingTrigger | kCharacter;
        case kStaticTrigger: return kKinematicSolid | kDynamicSolid | kMovingTrigger | kCharacter;
        default: return kAllGroups;  // dynamic solids, moving triggers, characters
    }
}

// What every Bullet object's user pointer points at.
struct Entry {
    BodyId id = 0;
    bool trigger = false;
    bool isStatic = false;
    bool character = false;
};

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string Str(const glm::vec3& v) {
    // Appended in turn: "(" + std::to_string(..) trips GCC 12's false -Wrestrict at -O3.
    std::string s = "(";
    s.append(std::to_string(v.x)).append(", ").append(std::to_string(v.y)).append(", ");
    return s.append(std::to_string(v.z)).append(")");
}

// A usable rotation: normalised, identity when it has no length.
btQuaternion ToBtRotation(const glm::quat& q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 1e-6f)) return btQuaternion::getIdentity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

btTransform MakeTransform(const glm::vec3& position, const glm::quat& rotation) {
    return btTransform(ToBtRotation(rotation), ToBt(position));
}

const char* ShapeName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Box: return "box";
        case ShapeKind::Sphere: return "sphere";
        case ShapeKind::Capsule: return "capsule";
        case ShapeKind::Mesh: return "mesh";
    }
    return "unknown";
}

float PositiveSize(float value, const char* what, ShapeKind kind) {
    if (value >= kMinSize && std::isfinite(value)) return value;
    Log::Warning(std::string("physics: ") + ShapeName(kind) + " body has " + what + " " +
                 std::to_string(value) + "; using " + std::to_string(kMinSize) + " m");
    return kMinSize;
}

struct Body {
    Entry entry;
    Motion motion = Motion::Static;
    float mass = kFallbackMass;
    bool useGravity = true;
    bool enabled = true;
    // Declared before the body so they outlive it.
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> child;  // the real shape when offset inside a compound
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> rigid;

    int GroupOf() const {
        if (entry.trigger) return motion == Motion::Static ? kStaticTrigger : kMovingTrigger;
        switch (motion) {
            case Motion::Static: return kStaticSolid;
            case Motion::Kinematic: return kKinematicSolid;
            case Motion::Dynamic: return kDynamicSolid;
        }
        return kStaticSolid;
    }
};

// A character standing still where nothing but still scenery is near settles
// into a cycle of one or two states (its height flickers by the last bit as
// it steps up and down again): once the steps have gone from A to B and from
// B to A (or A to A), each further step would too, as long as it is not asked
// to walk, the same static objects are all it overlaps and no static body
// has been put anywhere, created, removed or switched since. Those steps are
// not run but put it in the state the step would have: the player waiting at
// the counter cost three sweeps a step against the counter and floor for
// nothing.
class CharacterController final : public btKinematicCharacterController {
public:
    CharacterController(btPairCachingGhostObject* ghost, btConvexShape* shape, btScalar stepHeight,
                        const uint64_t& staticChanges)
        : btKinematicCharacterController(ghost, shape, stepHeight, btVector3(0, 1, 0)), staticChanges_(staticChanges) {}

    void updateAction(btCollisionWorld* world, btScalar dt) override {
        const State before = Now(dt);
        if (resting_)
            for (int k = 0; k < 2; ++k)
                if (before == from_[k]) {
                    Put(to_[k]);
                    return;
                }
        btKinematicCharacterController::updateAction(world, dt);
        const State after = Now(dt);
        const bool still = after.onlyStatic && after.walk.isZero() && before.onlyStatic;
        resting_ = false;
        if (still && before == after) {
            from_[0] = from_[1] = to_[0] = to_[1] = after;
            resting_ = true;
        } else if (still && stepped_ && before == lastAfter_ && after == lastBefore_) {
            from_[0] = before;
            to_[0] = after;
            from_[1] = after;
            to_[1] = before;
            resting_ = true;
        }
        stepped_ = true;
        lastBefore_ = before;
        lastAfter_ = after;
    }

private:
    struct State {
        btTransform pose;
        btVector3 walk;
        btScalar verticalVelocity = 0, verticalOffset = 0, dt = 0;
        bool onGround = false, wasOnGround = false, wasJumping = false, onlyStatic = false;
        size_t overlapping = 0;  // the overlapping objects, by count and by address
        uintptr_t overlapSum = 0;
        uint64_t staticChanges = 0;
        bool operator==(const State& o) const {
            return pose.getOrigin() == o.pose.getOrigin() && pose.getBasis() == o.pose.getBasis() && walk == o.walk &&
                   verticalVelocity == o.verticalVelocity && verticalOffset == o.verticalOffset && dt == o.dt &&
                   onGround == o.onGround && wasOnGround == o.wasOnGround && wasJumping == o.wasJumping &&
                   onlyStatic == o.onlyStatic && overlapping == o.overlapping && overlapSum == o.overlapSum &&
                   staticChanges == o.staticChanges;
        }
    };
    State Now(btScalar dt) const {
        State st;
        st.pose = m_ghostObject->getWorldTransform();
        st.walk = m_walkDirection;
        st.verticalVelocity = m_verticalVelocity;
        st.verticalOffset = m_verticalOffset;
        st.dt = dt;
        st.onGround = onGround();
        st.wasOnGround = m_wasOnGround;
        st.wasJumping = m_wasJumping;
        st.onlyStatic = true;
        st.overlapping = static_cast<size_t>(m_ghostObject->getNumOverlappingObjects());
        for (int i = 0; i < m_ghostObject->getNumOverlappingObjects(); ++i) {
            const btCollisionObject* o = m_ghostObject->getOverlappingObject(i);
            st.overlapSum += reinterpret_cast<uintptr_t>(o) * 2654435761u;
            if (!o->isStaticObject()) st.onlyStatic = false;
        }
        st.staticChanges = staticChanges_;
        return st;
    }
    void Put(const State& st) {
        m_ghostObject->setWorldTransform(st.pose);
        m_verticalVelocity = st.verticalVelocity;
        m_verticalOffset = st.verticalOffset;
        m_wasOnGround = st.wasOnGround;
        m_wasJumping = st.wasJumping;
    }
    const uint64_t& staticChanges_;
    bool resting_ = false, stepped_ = false;
    State from_[2], to_[2];  // a step from from_[k] ends in to_[k]
    State lastBefore_, lastAfter_;
};

struct Character {
    Entry entry;
    float halfHeight = 0.9f;  // m, feet to capsule centre
    glm::vec3 walk{0.0f};     // m/s, horizontal
    bool enabled = true;
    std::unique_ptr<btCapsuleShape> shape;
    std::unique_ptr<btPairCachingGhostObject> ghost;
    std::unique_ptr<CharacterController> controller;
};

// Nearest hit that skips triggers (no contact response) and characters.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!object || !object->hasContactResponse()) return false;
        const auto* entry = static_cast<const Entry*>(object->getUserPointer());
        return entry && !entry->character;
    }
};

// A pair packed as trigger id (high) and other id (low): sorts by trigger, then other.
uint64_t PairKey(BodyId trigger, BodyId other) { return (uint64_t(trigger) << 32) | other; }
BodyId KeyTrigger(uint64_t key) { return BodyId(key >> 32); }
BodyId KeyOther(uint64_t key) { return BodyId(key & 0xffffffffu); }

// The characters' own pair lists leave triggers out. The controller ignores
// objects without contact response anyway, but only after testing them: a
// penetration depth and three sweeps a step against every volume it stands
// in (the counter's zone, a customer's trigger passing by). Trigger events
// come from the world's pairs, which still hold the character.
class CharacterPairCallback final : public btGhostPairCallback {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override {
        if (Skip(proxy0) || Skip(proxy1)) return nullptr;
        return btGhostPairCallback::addOverlappingPair(proxy0, proxy1);
    }
    // Removing a pair never added finds nothing in the ghost's list.

private:
    static bool Skip(const btBroadphaseProxy* proxy) {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o && !o->hasContactResponse();
    }
};

// The world's own collision pass makes no contacts between a character and
// still scenery that is not a trigger: its ghost has no body for the solver
// to push, trigger events need a trigger, and the character's controller
// tests those objects through the ghost's own pair list (its sweeps and
// penetration recovery, through the same dispatcher outside this pass). The
// player walking over the floor and past the counter cost a full contact
// test of the capsule against each of them every step for nothing.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {}
    void performDiscreteCollisionDetection() override {
        worldPass_ = true;
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        worldPass_ = false;
    }
    // True when a dynamic body the rays can hit is awake (it moves in a step, or may).
    bool SolidAwake() const {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            const btRigidBody* b = m_nonStaticRigidBodies[i];
            if (!b->isStaticOrKinematicObject() && b->hasContactResponse() && b->isActive()) return true;
        }
        return false;
    }
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
        if (worldPass_) {
            const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (CharacterAndScenery(a, b) || CharacterAndScenery(b, a)) return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    }

private:
    static bool CharacterAndScenery(const btCollisionObject* character, const btCollisionObject* other) {
        const auto* c = static_cast<const Entry*>(character->getUserPointer());
        const auto* o = static_cast<const Entry*>(other->getUserPointer());
        return c && o && c->character && o->isStatic && !o->trigger && !o->character;
    }
    // Set only while a world's collision pass runs; the physics runs on one thread.
    static thread_local bool worldPass_;
};

thread_local bool DynamicsWorld::worldPass_ = false;

// Bullet's default pools hold 4,096 contact manifolds (3.6 MB) and 4,096
// collision algorithms (0.8 MB) in one block each; the shop uses at most a
// dozen and some twenty. Past a pool each one is allocated on its own, so a
// scene with far more contacts still runs. The reload check builds a fresh
// world every simulated minute: a 3.6 MB block allocated and freed each time
// had to find that much room in one piece in the heap, which the long-lived
// allocations around it broke up in time, and then the heap grew by it.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

class BulletWorld final : public PhysicsWorld {
public:
    BulletWorld()
        : config_(PoolSizes()),
          dispatcher_(&config_),
          world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0.0f, kGravity, 0.0f));
        dispatcher_.setNearCallback(&DynamicsWorld::NearCallback);
        // Ghost objects keep their own pair lists for the character sweeps.
        broadphase_.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs_);
        // Only active objects move; moved sleepers are refreshed where they are posed.
        world_.setForceUpdateAllAabbs(false);
    }

    ~BulletWorld() override {
        for (auto& [id, character] : characters_) {
            if (character->enabled) RemoveCharacterFromWorld(*character);
        }
        for (auto& [id, body] : bodies_) {
            if (body->enabled) world_.removeRigidBody(body->rigid.get());
        }
        broadphase_.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    }

    BodyId CreateBody(const BodyDesc& desc) override {
        if (!Finite(desc.position) || !Finite(desc.rotation) || !Finite(desc.scale)) {
            Log::Warning("physics: body at " + Str(desc.position) +
                         " has a position, rotation or scale that is not a number; not created");
            return 0;
        }
        auto body = std::make_unique<Body>();
        body->motion = desc.motion;
        if (desc.shape.kind == ShapeKind::Mesh && desc.motion != Motion::Static) {
            Log::Warning("physics: mesh body at " + Str(desc.position) +
                         " can only be static; making it static");
            body->motion = Motion::Static;
        }
        body->mass = desc.mass;
        if (body->motion == Motion::Dynamic && !(desc.mass > 0.0f && std::isfinite(desc.mass))) {
            Log::Warning("physics: dynamic body at " + Str(desc.position) + " has mass " +
                         std::to_string(desc.mass) + "; using " + std::to_string(kFallbackMass) + " kg");
            body->mass = kFallbackMass;
        }
        if (!(body->mass > 0.0f && std::isfinite(body->mass))) body->mass = kFallbackMass;
        body->useGravity = desc.useGravity;
        if (!BuildShape(desc, *body)) return 0;

        const bool dynamic = body->motion == Motion::Dynamic;
        btVector3 inertia(0, 0, 0);
        if (dynamic) body->shape->calculateLocalInertia(body->mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(dynamic ? body->mass : 0.0f, nullptr,
                                                      body->shape.get(), inertia);
        info.m_startWorldTransform = MakeTransform(desc.position, desc.rotation);
        body->rigid = std::make_unique<btRigidBody>(info);

        const BodyId id = nextBody_++;
        body->entry.id = id;
        body->entry.trigger = desc.trigger;
        body->rigid->setUserPointer(&body->entry);
        int flags = body->rigid->getCollisionFlags();
        if (desc.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->rigid->setCollisionFlags(flags);
        if (!body->useGravity) body->rigid->setFlags(body->rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        ApplyMotion(*body);
        AddToWorld(*body);
        bodies_.emplace(id, std::move(body));
        ++staticChanges_;
        ++solidMoves_;
        return id;
    }

    void DestroyBody(BodyId id) override {
        auto it = bodies_.find(id);
        if (it == bodies_.end()) return;
        ++staticChanges_;
        ++solidMoves_;
        if (it->second->enabled) world_.removeRigidBody(it->second->rigid.get());
        bodies_.erase(it);
    }

    void SetEnabled(BodyId id, bool enabled) override {
        Body* body = Find(id);
        if (!body || body->enabled == enabled) return;
        ++staticChanges_;
        ++solidMoves_;
        body->enabled = enabled;
        if (enabled) {
            // Poses set while away count as teleports, not as motion.
            body->rigid->setInterpolationWorldTransform(body->rigid->getWorldTransform());
            AddToWorld(*body);
        } else {
            world_.removeRigidBody(body->rigid.get());
        }
    }

    void SetPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) override {
        Body* body = Find(id);
        if (!body) return;
        if (!Finite(position) || !Finite(rotation)) {
            Log::Warning("physics: pose for body " + std::to_string(id) + " is not a number; ignored");
            return;
        }
        btRigidBody* rigid = body->rigid.get();
        const btTransform transform = MakeTransform(position, rotation);
        if (body->motion == Motion::Static) ++staticChanges_;
        if (!body->entry.trigger) ++solidMoves_;
        rigid->setWorldTransform(transform);
        // A kinematic body keeps its previous pose as the interpolation one: the
        // step derives its velocity from the move, so it pushes what it meets.
        if (body->motion != Motion::Kinematic) rigid->setInterpolationWorldTransform(transform);
        if (body->motion == Motion::Dynamic) rigid->activate(true);
        if (body->enabled) world_.updateSingleAabb(rigid);
    }

    void GetPose(BodyId id, glm::vec3& position, glm::quat& rotation) const override {
        const Body* body = Find(id);
        if (!body) {
            position = glm::vec3(0.0f);
            rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            return;
        }
        const btTransform& transform = body->rigid->getWorldTransform();
        position = ToGlm(transform.getOrigin());
        const btQuaternion q = transform.getRotation();
        rotation = glm::quat(q.w(), q.x(), q.y(), q.z());
    }

    void SetKinematic(BodyId id, bool kinematic) override {
        Body* body = Find(id);
        if (!body) return;
        const Motion wanted = kinematic ? Motion::Kinematic : Motion::Dynamic;
        if (body->motion == wanted) return;
        if (body->motion == Motion::Static) {
            Log::Warning("physics: body " + std::to_string(id) +
                         " is static and cannot switch between kinematic and dynamic; ignored");
            return;
        }
        ++staticChanges_;
        ++solidMoves_;
        if (body->enabled) world_.removeRigidBody(body->rigid.get());
        body->motion = wanted;
        ApplyMotion(*body);
        // Both ways the body starts from rest where it is.
        btRigidBody* rigid = body->rigid.get();
        rigid->setLinearVelocity(btVector3(0, 0, 0));
        rigid->setAngularVelocity(btVector3(0, 0, 0));
        rigid->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        rigid->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        rigid->setInterpolationWorldTransform(rigid->getWorldTransform());
        rigid->clearForces();
        if (body->enabled) AddToWorld(*body);
    }

    void ApplyImpulse(BodyId id, const glm::vec3& impulse) override {
        Body* body = Find(id);
        if (!body || body->motion != Motion::Dynamic) return;
        if (!Finite(impulse)) {
            Log::Warning("physics: impulse for body " + std::to_string(id) + " is not a number; ignored");
            return;
        }
        body->rigid->activate(true);
        body->rigid->applyCentralImpulse(ToBt(impulse));
    }

    glm::vec3 GetVelocity(BodyId id) const override {
        const Body* body = Find(id);
        if (!body || body->motion == Motion::Static) return glm::vec3(0.0f);
        return ToGlm(body->rigid->getLinearVelocity());
    }

    void SetVelocity(BodyId id, const glm::vec3& velocity) override {
        Body* body = Find(id);
        if (!body || body->motion != Motion::Dynamic) return;
        if (!Finite(velocity)) {
            Log::Warning("physics: velocity for body " + std::to_string(id) + " is not a number; ignored");
            return;
        }
        body->rigid->activate(true);
        body->rigid->setLinearVelocity(ToBt(velocity));
    }

    void Step(float dt) override {
        events_.clear();
        if (!(dt > 0.0f && std::isfinite(dt))) {
            Log::Warning("physics: step of " + std::to_string(dt) + " s skipped; it must be above 0");
            return;
        }
        for (auto& [id, character] : characters_) {
            if (character->enabled) character->controller->setWalkDirection(ToBt(character->walk * dt));
        }
        const bool awake = world_.SolidAwake();
        world_.stepSimulation(dt, 0);
        // Bodies awake before the step moved in it; those awake after it may have been woken in it.
        if (awake || world_.SolidAwake()) ++solidMoves_;
        CollectOverlaps();
        MakeEvents();
    }

    const std::vector<TriggerEvent>& TriggerEvents() const override { return events_; }

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 RayHit& hit) const override {
        if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) {
            return false;
        }
        const float length = glm::length(direction);
        if (!(length > 1e-6f)) return false;
        for (const CachedRay& r : rays_)
            if (r.moves == solidMoves_ && r.origin == origin && r.direction == direction && r.maxDistance == maxDistance) {
                if (r.hit) hit = r.result;
                return r.hit;
            }
        CachedRay& cached = rays_[nextRay_];
        nextRay_ = (nextRay_ + 1) % rays_.size();
        cached = CachedRay{origin, direction, maxDistance, solidMoves_, false, {}};
        const btVector3 from = ToBt(origin);
        const btVector3 to = ToBt(origin + direction * (maxDistance / length));
        SolidRayCallback callback(from, to);
        world_.rayTest(from, to, callback);
        if (!callback.hasHit() || !callback.m_collisionObject) return false;
        const auto* entry = static_cast<const Entry*>(callback.m_collisionObject->getUserPointer());
        hit.body = entry ? entry->id : 0;
        hit.point = ToGlm(callback.m_hitPointWorld);
        btVector3 normal = callback.m_hitNormalWorld;
        if (normal.length2() > 0) normal.normalize();
        hit.normal = ToGlm(normal);
        hit.distance = callback.m_closestHitFraction * maxDistance;
        cached.hit = true;
        cached.result = hit;
        return true;
    }

    CharacterId CreateCharacter(const CharacterDesc& desc) override {
        if (!Finite(desc.position)) {
            Log::Warning("physics: character position is not a number; not created");
            return 0;
        }
        const float radius = PositiveSize(desc.radius, "radius", ShapeKind::Capsule);
        float height = std::isfinite(desc.height) ? desc.height : 0.0f;
        if (height < 2.0f * radius) {
            Log::Warning("physics: character height " + std::to_string(desc.height) +
                         " is below its diameter; using " + std::to_string(2.0f * radius) + " m");
            height = 2.0f * radius;
        }
        const float stepHeight =
            std::isfinite(desc.stepHeight) ? std::max(0.0f, desc.stepHeight) : 0.0f;

        auto character = std::make_unique<Character>();
        character->entry.id = nextBody_++;
        character->entry.character = true;
        character->halfHeight = 0.5f * height;
        character->shape = std::make_unique<btCapsuleShape>(radius, height - 2.0f * radius);
        character->ghost = std::make_unique<btPairCachingGhostObject>();
        btPairCachingGhostObject* ghost = character->ghost.get();
        ghost->setCollisionShape(character->shape.get());
        ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        ghost->setUserPointer(&character->entry);
        ghost->setActivationState(DISABLE_DEACTIVATION);
        character->controller =
            std::make_unique<CharacterController>(ghost, character->shape.get(), stepHeight, staticChanges_);
        character->controller->setGravity(btVector3(0, kGravity, 0));
        // The controller turns the ghost to its up axis as it is built; stand it upright again.
        character->controller->warp(ToBt(CentreOf(*character, desc.position)));
        AddCharacterToWorld(*character);

        const CharacterId id = nextCharacter_++;
        characters_.emplace(id, std::move(character));
        return id;
    }

    void DestroyCharacter(CharacterId id) override {
        auto it = characters_.find(id);
        if (it == characters_.end()) return;
        if (it->second->enabled) RemoveCharacterFromWorld(*it->second);
        characters_.erase(it);
    }

    void SetCharacterWalk(CharacterId id, const glm::vec3& velocity) override {
        Character* character = FindCharacter(id);
        if (!character) return;
        if (!Finite(velocity)) {
            Log::Warning("physics: walk for character " + std::to_string(id) + " is not a number; ignored");
            return;
        }
        character->walk = glm::vec3(velocity.x, 0.0f, velocity.z);
    }

    void SetCharacterEnabled(CharacterId id, bool enabled) override {
        Character* character = FindCharacter(id);
        if (!character || character->enabled == enabled) return;
        character->enabled = enabled;
        if (enabled) {
            AddCharacterToWorld(*character);
        } else {
            RemoveCharacterFromWorld(*character);
        }
    }

    void TeleportCharacter(CharacterId id, const glm::vec3& feet) override {
        Character* character = FindCharacter(id);
        if (!character) return;
        if (!Finite(feet)) {
            Log::Warning("physics: teleport for character " + std::to_string(id) + " is not a number; ignored");
            return;
        }
        character->controller->warp(ToBt(CentreOf(*character, feet)));
        // Arrive standing: no fall speed carried over.
        character->controller->setLinearVelocity(btVector3(0, 0, 0));
        if (character->enabled) world_.updateSingleAabb(character->ghost.get());
    }

    glm::vec3 CharacterFeet(CharacterId id) const override {
        const Character* character = FindCharacter(id);
        if (!character) return glm::vec3(0.0f);
        glm::vec3 centre = ToGlm(character->ghost->getWorldTransform().getOrigin());
        centre.y -= character->halfHeight;
        return centre;
    }

    BodyId CharacterBody(CharacterId id) const override {
        const Character* character = FindCharacter(id);
        return character ? character->entry.id : 0;
    }

private:
    Body* Find(BodyId id) {
        auto it = bodies_.find(id);
        return it == bodies_.end() ? nullptr : it->second.get();
    }
    const Body* Find(BodyId id) const {
        auto it = bodies_.find(id);
        return it == bodies_.end() ? nullptr : it->second.get();
    }
    Character* FindCharacter(CharacterId id) {
        auto it = characters_.find(id);
        return it == characters_.end() ? nullptr : it->second.get();
    }
    const Character* FindCharacter(CharacterId id) const {
        auto it = characters_.find(id);
        return it == characters_.end() ? nullptr : it->second.get();
    }

    static glm::vec3 CentreOf(const Character& character, const glm::vec3& feet) {
        return feet + glm::vec3(0.0f, character.halfHeight, 0.0f);
    }

    // Sizes are scaled into the shape, so a body never carries a local scaling.
    bool BuildShape(const BodyDesc& desc, Body& body) {
        const ShapeDesc& shape = desc.shape;
        const glm::vec3 scale = glm::abs(desc.scale);
        std::unique_ptr<btCollisionShape> made;
        switch (shape.kind) {
            case ShapeKind::Box: {
                const glm::vec3 half = shape.halfExtents * scale;
                made = std::make_unique<btBoxShape>(btVector3(PositiveSize(half.x, "half extent x", shape.kind),
                                                              PositiveSize(half.y, "half extent y", shape.kind),
                                                              PositiveSize(half.z, "half extent z", shape.kind)));
                break;
            }
            case ShapeKind::Sphere: {
                const float s = std::max({scale.x, scale.y, scale.z});
                made = std::make_unique<btSphereShape>(PositiveSize(shape.radius * s, "radius", shape.kind));
                break;
            }
            case ShapeKind::Capsule: {
                const float radius = PositiveSize(shape.radius * std::max(scale.x, scale.z), "radius", shape.kind);
                const float height = shape.height * scale.y;
                const float cylinder = std::isfinite(height) ? std::max(0.0f, height - 2.0f * radius) : 0.0f;
                made = std::make_unique<btCapsuleShape>(radius, cylinder);
                break;
            }
            case ShapeKind::Mesh: {
                const std::string where = "physics: mesh body at " + Str(desc.position);
                if (shape.indices.empty() || shape.indices.size() % 3 != 0) {
                    Log::Warning(where + " needs a whole number of triangles, has " +
                                 std::to_string(shape.indices.size()) + " indices; not created");
                    return false;
                }
                for (size_t i = 0; i < shape.indices.size(); ++i) {
                    if (shape.indices[i] >= shape.vertices.size()) {
                        Log::Warning(where + ": index " + std::to_string(i) + " is " +
                                     std::to_string(shape.indices[i]) + " but there are " +
                                     std::to_string(shape.vertices.size()) + " vertices; not created");
                        return false;
                    }
                }
                for (size_t i = 0; i < shape.vertices.size(); ++i) {
                    if (!Finite(shape.vertices[i])) {
                        Log::Warning(where + ": vertex " + std::to_string(i) + " is not a number; not created");
                        return false;
                    }
                }
                body.mesh = std::make_unique<btTriangleMesh>(true, false);
                body.mesh->preallocateVertices(int(shape.vertices.size()));
                body.mesh->preallocateIndices(int(shape.indices.size()));
                for (const glm::vec3& v : shape.vertices) body.mesh->findOrAddVertex(ToBt(v * desc.scale), false);
                for (size_t i = 0; i < shape.indices.size(); i += 3) {
                    body.mesh->addTriangleIndices(int(shape.indices[i]), int(shape.indices[i + 1]),
                                                  int(shape.indices[i + 2]));
                }
                made = std::make_unique<btBvhTriangleMeshShape>(body.mesh.get(), true);
                break;
            }
        }
        if (!made) {
            Log::Warning("physics: body at " + Str(desc.position) + " has an unknown shape kind; not created");
            return false;
        }
        const glm::vec3 centre = shape.kind == ShapeKind::Mesh ? glm::vec3(0.0f) : shape.center * desc.scale;
        if (!Finite(centre)) {
            Log::Warning("physics: body at " + Str(desc.position) + " has a centre that is not a number; not created");
            return false;
        }
        if (centre == glm::vec3(0.0f)) {
            body.shape = std::move(made);
        } else {
            auto compound = std::make_unique<btCompoundShape>(false, 1);
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(centre)), made.get());
            body.child = std::move(made);
            body.shape = std::move(compound);
        }
        return true;
    }

    // Mass and flags for the body's current motion (while out of the world).
    static void ApplyMotion(Body& body) {
        btRigidBody* rigid = body.rigid.get();
        int flags = 0;
        if (body.motion == Motion::Dynamic) {
            btVector3 inertia(0, 0, 0);
            body.shape->calculateLocalInertia(body.mass, inertia);
            rigid->setMassProps(body.mass, inertia);
            rigid->updateInertiaTensor();
            flags = rigid->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                    btCollisionObject::CF_STATIC_OBJECT);
        } else {
            rigid->setMassProps(0.0f, btVector3(0, 0, 0));
            flags = rigid->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                    btCollisionObject::CF_STATIC_OBJECT);
            flags |= body.motion == Motion::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                      : btCollisionObject::CF_STATIC_OBJECT;
        }
        rigid->setCollisionFlags(flags);
        body.entry.isStatic = body.motion == Motion::Static;
    }

    void AddToWorld(Body& body) {
        btRigidBody* rigid = body.rigid.get();
        const int group = body.GroupOf();
        world_.addRigidBody(rigid, group, MaskOf(group));
        if (!body.useGravity) rigid->setGravity(btVector3(0, 0, 0));
        // Kinematic bodies are moved from outside, and triggers must keep testing
        // bodies that rest inside them: neither may sleep.
        if (body.motion == Motion::Kinematic || body.entry.trigger) {
            rigid->forceActivationState(DISABLE_DEACTIVATION);
        } else if (body.motion == Motion::Dynamic) {
            rigid->forceActivationState(ACTIVE_TAG);
            rigid->activate(true);
        }
    }

    void AddCharacterToWorld(Character& character) {
        world_.addCollisionObject(character.ghost.get(), kCharacter, MaskOf(kCharacter));
        world_.addAction(character.controller.get());
    }

    void RemoveCharacterFromWorld(Character& character) {
        world_.removeAction(character.controller.get());
        world_.removeCollisionObject(character.ghost.get());
    }

    // Pairs (trigger, other) touching in this step's narrow phase.
    void CollectOverlaps() {
        current_.clear();
        const int count = dispatcher_.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(i);
            const auto* a = static_cast<const Entry*>(manifold->getBody0()->getUserPointer());
            const auto* b = static_cast<const Entry*>(manifold->getBody1()->getUserPointer());
            if (!a || !b || (!a->trigger && !b->trigger) || (a->isStatic && b->isStatic)) continue;
            bool touching = false;
            for (int c = 0; c < manifold->getNumContacts() && !touching; ++c) {
                touching = manifold->getContactPoint(c).getDistance() <= 0.0f;
            }
            if (!touching) continue;
            if (a->trigger) current_.push_back(PairKey(a->id, b->id));
            if (b->trigger) current_.push_back(PairKey(b->id, a->id));
        }
        std::sort(current_.begin(), current_.end());
        current_.erase(std::unique(current_.begin(), current_.end()), current_.end());
    }

    // Exits first (so leaving one zone is seen before entering the next), then
    // Enters and Stays; each part in pair order.
    void MakeEvents() {
        const auto add = [this](TriggerEvent::Kind kind, uint64_t key) {
            events_.push_back(TriggerEvent{kind, KeyTrigger(key), KeyOther(key)});
        };
        size_t c = 0;
        for (uint64_t key : previous_) {
            while (c < current_.size() && current_[c] < key) ++c;
            if (c == current_.size() || current_[c] != key) add(TriggerEvent::Kind::Exit, key);
        }
        size_t p = 0;
        for (uint64_t key : current_) {
            while (p < previous_.size() && previous_[p] < key) ++p;
            const bool stayed = p < previous_.size() && previous_[p] == key;
            add(stayed ? TriggerEvent::Kind::Stay : TriggerEvent::Kind::Enter, key);
        }
        previous_.swap(current_);
    }

    // Declared in construction order; the world goes first on the way out.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    CharacterPairCallback ghostPairs_;
    DynamicsWorld world_;

    std::unordered_map<BodyId, std::unique_ptr<Body>> bodies_;
    std::unordered_map<CharacterId, std::unique_ptr<Character>> characters_;
    uint64_t staticChanges_ = 0;  // bodies made, removed, switched, or static ones posed (CharacterController)
    // Bodies made, removed, switched, solids posed, or a step with a dynamic
    // solid awake: what a ray can hit may have moved. The look-at ray is cast
    // every step from an eye that often stays put (the player at the counter
    // or the computer, between a frame's steps); a ray cast again with none
    // of that since hits what it hit.
    uint64_t solidMoves_ = 1;
    struct CachedRay {
        glm::vec3 origin{0.0f}, direction{0.0f};
        float maxDistance = 0.0f;
        uint64_t moves = 0;  // solidMoves_ when cast; 0: never cast
        bool hit = false;
        RayHit result;
    };
    mutable std::array<CachedRay, 4> rays_{};  // the last few rays, for the few casting each step
    mutable size_t nextRay_ = 0;
    BodyId nextBody_ = 1;  // ids only grow: a stale id never names a new body
    CharacterId nextCharacter_ = 1;

    std::vector<uint64_t> previous_;  // sorted pair keys overlapping last step
    std::vector<uint64_t> current_;
    std::vector<TriggerEvent> events_;
};

}  // namespace

std::unique_ptr<PhysicsWorld> CreateBulletPhysics() { return std::make_unique<BulletWorld>(); }

}  // namespace hm
