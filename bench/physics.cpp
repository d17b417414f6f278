// The physics step and the look-at ray, through the PhysicsWorld wrapper and
// directly on Bullet with the same scene, so the wrapper's cost can be read off
// side by side. Scene: a floor, 150 dynamic boxes and balls, 50 kinematic
// boxes circling through them (posed every step), 20 trigger volumes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_physics.h"

namespace hm {
namespace {

constexpr float kStep = 0.02f;
constexpr int kSteps = 500;  // every run simulates the same 10 s, so both sides see the same scene
constexpr int kDynamic = 150;
constexpr int kKinematic = 50;
constexpr int kTriggers = 20;

struct Spec {
    bool sphere;
    glm::vec3 position;
    glm::vec3 half;
    Motion motion;
    bool trigger;
};

// Both scenes build their bodies from this list in its order, so kinematic body k is the same body
// in each: the floor, then the loose bodies, the kinematic ones and the triggers, 221 specs in
// all.
std::vector<Spec> SceneSpecs() {
    std::vector<Spec> specs;
    specs.push_back({false, {0, -0.5f, 0}, {30, 0.5f, 30}, Motion::Static, false});
    for (int i = 0; i < kDynamic; ++i) {
        // Fifteen columns and ten rows 2 m apart: i = 37 is column 7, row 2, so x = 0 and z = -5.
        // Bodies 0.8 m wide cannot overlap at the start.
        const float x = -14.0f + 2.0f * float(i % 15);
        const float z = -9.0f + 2.0f * float(i / 15);
        // Odd ones are balls that take half.x as their radius. Centres start at 0.5, 0.7 or 0.9 m,
        // so even the lowest begins 0.1 m above the floor's top at y = 0 and has to fall.
        specs.push_back({i % 2 == 1, {x, 0.5f + 0.2f * float(i % 3), z}, glm::vec3(0.4f), Motion::Dynamic, false});
    }
    for (int i = 0; i < kKinematic; ++i) {
        // The shared position is only a placeholder: Step poses each of these with KinematicAt
        // before the world first advances.
        specs.push_back({false, {0, 0.5f, 0}, {0.3f, 0.5f, 0.3f}, Motion::Kinematic, false});
    }
    for (int i = 0; i < kTriggers; ++i) {
        const float x = -12.0f + 6.0f * float(i % 5);
        const float z = -8.0f + 5.0f * float(i / 5);
        specs.push_back({false, {x, 1.0f, z}, {1.5f, 1.0f, 1.5f}, Motion::Static, true});
    }
    return specs;
}

// Where kinematic body k is at a step: circles of different sizes.
glm::vec3 KinematicAt(int k, int step) {
    // Radii run from 2 m to 14.25 m, and z is squashed to 0.7 of that. The pose depends on k and
    // step alone, so both scenes get identical motion; at 0.05 rad a step a lap takes about 126
    // steps.
    const float radius = 2.0f + 0.25f * float(k);
    const float angle = 0.05f * float(step) + 0.7f * float(k);
    return {radius * std::cos(angle), 0.5f, radius * std::sin(angle) * 0.7f};
}

struct WrapperScene {
    std::unique_ptr<PhysicsWorld> world = CreateBulletPhysics();
    std::vector<BodyId> kinematic;
    WrapperScene() {
        for (const Spec& s : SceneSpecs()) {
            BodyDesc desc;
            desc.shape.kind = s.sphere ? ShapeKind::Sphere : ShapeKind::Box;
            desc.shape.halfExtents = s.half;
            // Filled in for boxes as well; a ball's spec has equal halves, so x serves as its
            // radius.
            desc.shape.radius = s.half.x;
            desc.position = s.position;
            desc.motion = s.motion;
            desc.trigger = s.trigger;
            const BodyId id = world->CreateBody(desc);
            if (s.motion == Motion::Kinematic && !s.trigger) kinematic.push_back(id);
        }
    }
    // Poses are set before the step so that the step sees this step's positions, the same order as
    // in RawScene.
    void Step(int step) {
        for (size_t k = 0; k < kinematic.size(); ++k) {
            world->SetPose(kinematic[k], KinematicAt(int(k), step), glm::quat(1, 0, 0, 0));
        }
        world->Step(kStep);
    }
};

// The same world built straight on Bullet, set up as the wrapper sets it up
// (same broadphase groups, awake triggers, active-only bounding box updates).
struct RawScene {
    // One bit per group, kAll being their sum. Bullet pairs two bodies only if each one's group is
    // in the other's mask, so both sides must agree.
    enum : int { kStaticSolid = 1, kKinematicSolid = 2, kDynamicSolid = 4, kStaticTrigger = 8, kMovingTrigger = 16,
                 kCharacter = 32, kAll = 63 };
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects above, so they must be declared before it and
    // outlive it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> kinematic;

    RawScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        for (const Spec& s : SceneSpecs()) {
            std::unique_ptr<btCollisionShape> shape;
            if (s.sphere) {
                shape = std::make_unique<btSphereShape>(s.half.x);
            } else {
                shape = std::make_unique<btBoxShape>(btVector3(s.half.x, s.half.y, s.half.z));
            }
            const bool dynamic = s.motion == Motion::Dynamic;
            btVector3 inertia(0, 0, 0);
            if (dynamic) shape->calculateLocalInertia(1.0f, inertia);
            // Without a motion state the body takes its start pose from m_startWorldTransform.
            // Mass 0 makes Bullet mark the body static.
            btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1.0f : 0.0f, nullptr, shape.get(), inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(s.position.x, s.position.y, s.position.z));
            auto body = std::make_unique<btRigidBody>(info);
            int group = dynamic ? kDynamicSolid : kStaticSolid;
            int mask = kAll;
            if (s.trigger) {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                group = kStaticTrigger;
                mask = kKinematicSolid | kDynamicSolid | kMovingTrigger | kCharacter;
            } else if (s.motion == Motion::Kinematic) {
                // The static flag that came with zero mass has to go, or the body would count as
                // both static and kinematic.
                body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
                group = kKinematicSolid;
                // Leaves out static and kinematic solids, so the circling boxes never pair with
                // the floor or with one another.
                mask = kDynamicSolid | kStaticTrigger | kMovingTrigger | kCharacter;
                kinematic.push_back(body.get());
            } else if (!dynamic) {
                mask = kDynamicSolid | kMovingTrigger | kCharacter;
            }
            world.addRigidBody(body.get(), group, mask);
            // Bullet skips a pair when both bodies are inactive, and adding a static body puts it
            // to sleep. Staying awake keeps a trigger's overlap with a sleeping box processed.
            if (s.trigger || s.motion == Motion::Kinematic) body->forceActivationState(DISABLE_DEACTIVATION);
            shapes.push_back(std::move(shape));
            bodies.push_back(std::move(body));
        }
    }
    // Members are destroyed in reverse order, bodies before the world, so they must leave the
    // world first or it would be left holding dangling pointers.
    ~RawScene() {
        for (auto& body : bodies) world.removeRigidBody(body.get());
    }
    void Step(int step) {
        for (size_t k = 0; k < kinematic.size(); ++k) {
            const glm::vec3 p = KinematicAt(int(k), step);
            kinematic[k]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.updateSingleAabb(kinematic[k]);
        }
        // Zero substeps makes Bullet advance once by exactly kStep instead of dividing the time
        // into its default 1/60 s steps.
        world.stepSimulation(kStep, 0);
    }
};

void BM_StepWrapper(benchmark::State& state) {
    WrapperScene scene;
    int step = 0;
    size_t events = 0;
    for (auto _ : state) {
        scene.Step(step++);
        // Reading the events is part of the timed loop here; the raw run only steps.
        events += scene.world->TriggerEvents().size();
    }
    state.counters["events/step"] = double(events) / double(step);
}
BENCHMARK(BM_StepWrapper)->Iterations(kSteps)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_StepRawBullet(benchmark::State& state) {
    RawScene scene;
    int step = 0;
    for (auto _ : state) scene.Step(step++);
}
BENCHMARK(BM_StepRawBullet)->Iterations(kSteps)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The look-at ray: across the whole scene at knee height, after the scene has run a while.
constexpr glm::vec3 kRayFrom{-29.0f, 0.45f, 0.3f};
// Not quite unit length. Over 60 m the ray climbs nowhere and drifts about 3 m in z, ending just
// past the floor's edge at x = 30.
constexpr glm::vec3 kRayDir{1.0f, 0.0f, 0.05f};

void BM_RayWrapper(benchmark::State& state) {
    WrapperScene scene;
    for (int i = 0; i < 100; ++i) scene.Step(i);
    RayHit hit;
    // The scene stands still while timed, so each iteration casts the same ray at the same state
    // and the iteration count can be left to the library.
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.world->Raycast(kRayFrom, kRayDir, 60.0f, hit));
    }
}
BENCHMARK(BM_RayWrapper);

void BM_RayRawBullet(benchmark::State& state) {
    RawScene scene;
    for (int i = 0; i < 100; ++i) scene.Step(i);
    // Normalised so that the factor of 60 below is the ray's length in metres.
    const glm::vec3 dir = glm::normalize(kRayDir);
    const btVector3 from(kRayFrom.x, kRayFrom.y, kRayFrom.z);
    const btVector3 to = from + btVector3(dir.x, dir.y, dir.z) * 60.0f;
    // Bullet's own closest-hit callback, taught to pass through triggers.
    struct SolidOnly : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        // Replaces the default group and mask test: only the no-contact-response flag, set on
        // triggers in RawScene, decides what the ray ignores.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
        }
    };
    for (auto _ : state) {
        // A fresh callback for each cast, because a hit shrinks m_closestHitFraction and a reused
        // one would cut the next ray short.
        SolidOnly callback(from, to);
        scene.world.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.m_closestHitFraction);
    }
}
BENCHMARK(BM_RayRawBullet);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
