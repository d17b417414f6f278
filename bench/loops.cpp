// The engine's own loops, apart from the libraries' work: a frame of a scene
// where most components do nothing per frame, destroying one object among
// many, the timer with many calls due, and a frame that writes many saved keys.
//
// The frame scene is shop-sized: 24 shelves of 20 items (static colliders,
// children of the shelf), 60 boxes on the floor (dynamic, asleep after the
// warm-up), 32 walkers that move every frame (kinematic colliders), and
// components that do nothing per frame, about 1,900 components in all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine_classes.h"
#include "platform/platform.h"

namespace hm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A component with no per-frame work, as most of a shop's are.
class Still final : public Behaviour {
    HM_COMPONENT(Still)
public:
    static void Reflect(Reflector<Still>&) {}
};

// Walks a circle: one Update, one pose write per frame.
class Circler final : public Behaviour {
    HM_COMPONENT(Circler)
public:
    static void Reflect(Reflector<Circler>&) {}
    float phase = 0.0f;
    void Update() override {
        phase += world().time().deltaTime;
        transform().SetPosition(Vec3(10.0f * std::cos(phase), 0.0f, 10.0f * std::sin(phase)));
    }
    Mover MovesItsObject() const override { return Mover::Code; }
};

// Counts its calls; the timer's target.
class Ticker final : public Behaviour {
    HM_COMPONENT(Ticker)
public:
    static void Reflect(Reflector<Ticker>& r) { HM_OP(r, Tick); }
    int ticks = 0;
    void Tick() { ++ticks; }
};

void RegisterBenchClasses() {
    Log::SetEcho(false);
    RegisterEngineClasses();
    Register<Still>();
    Register<Circler>();
    Register<Ticker>();
}

struct Shop {
    std::unique_ptr<PhysicsWorld> physics = CreateBulletPhysics();
    World world;
    size_t components = 0;

    explicit Shop(bool withPhysics) : world(Services{withPhysics ? physics.get() : nullptr, nullptr, nullptr, {}}) {
        GameObject* floor = world.CreateObject("Floor");
        floor->transform().SetPosition(Vec3(0.0f, -0.5f, 0.0f));
        floor->AddComponent<BoxCollider>()->size = Vec3(60.0f, 1.0f, 60.0f);
        for (int s = 0; s < 24; ++s) {
            GameObject* shelf = world.CreateObject("Shelf");
            shelf->transform().SetPosition(Vec3(-20.0f + 2.0f * float(s), 1.0f, 20.0f));
            shelf->AddComponent<BoxCollider>();
            for (int k = 0; k < 3; ++k) shelf->AddComponent<Still>();
            for (int i = 0; i < 20; ++i) {
                GameObject* item = world.CreateObject("Item", shelf);
                item->transform().SetPosition(Vec3(-20.0f + 2.0f * float(s), 0.2f + 0.1f * float(i), 20.0f));
                item->AddComponent<BoxCollider>()->size = Vec3(0.1f);
                item->AddComponent<Still>();
            }
        }
        for (int b = 0; b < 60; ++b) {
            GameObject* box = world.CreateObject("Box");
            box->transform().SetPosition(Vec3(-15.0f + 0.5f * float(b), 0.25f, -15.0f));
            box->AddComponent<BoxCollider>()->size = Vec3(0.4f);
            box->AddComponent<Rigidbody>();
            box->AddComponent<Still>();
        }
        for (int c = 0; c < 32; ++c) {
            GameObject* walker = world.CreateObject("Walker");
            auto* circler = walker->AddComponent<Circler>();
            circler->phase = 0.2f * float(c);
            auto* capsule = walker->AddComponent<CapsuleCollider>();
            capsule->center = Vec3(0.0f, 0.9f, 0.0f);
            for (int k = 0; k < 8; ++k) walker->AddComponent<Still>();
        }
        world.ForEachComponent([this](Component*) { ++components; });
        for (int i = 0; i < 300; ++i) world.Frame(kFrame);  // the boxes settle and sleep
    }
};

void FrameOfShop(benchmark::State& state, bool withPhysics) {
    RegisterBenchClasses();
    Shop shop(withPhysics);
    for (auto _ : state) shop.world.Frame(kFrame);
    state.counters["components"] = double(shop.components);
}

// Loops only: no physics service, so what remains is the engine's frame.
void BM_FrameShopNoPhysics(benchmark::State& state) { FrameOfShop(state, false); }
BENCHMARK(BM_FrameShopNoPhysics)->Unit(benchmark::kMicrosecond);

// With Bullet: the sync of 597 colliders around each step.
void BM_FrameShopWithPhysics(benchmark::State& state) { FrameOfShop(state, true); }
BENCHMARK(BM_FrameShopWithPhysics)->Unit(benchmark::kMicrosecond);

// One object made and destroyed among state.range(0) others.
void BM_DestroyAmongMany(benchmark::State& state) {
    RegisterBenchClasses();
    World world;
    for (int64_t i = 0; i < state.range(0); ++i) world.CreateObject("Other")->AddComponent<Still>();
    world.Frame(kFrame);
    for (auto _ : state) {
        world.Destroy(world.CreateObject("Brief"));
        world.Frame(kFrame);
    }
}
BENCHMARK(BM_DestroyAmongMany)->Arg(2000)->Unit(benchmark::kMicrosecond);

// state.range(0) components each with a call due every frame.
void BM_TimerManyDue(benchmark::State& state) {
    RegisterBenchClasses();
    World world;
    std::vector<Ticker*> tickers;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* t = world.CreateObject("Ticker")->AddComponent<Ticker>();
        t->InvokeRepeating("Tick", 0.0f, 0.0f);
    }
    world.Frame(kFrame);
    for (auto _ : state) world.Frame(kFrame);
}
BENCHMARK(BM_TimerManyDue)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A frame that writes state.range(0) different saved keys (memory only).
void BM_PrefsManyKeysInAFrame(benchmark::State& state) {
    RegisterBenchClasses();
    World world;
    std::vector<std::string> keys;
    for (int64_t i = 0; i < state.range(0); ++i) keys.push_back("Key" + std::to_string(i));
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (const auto& k : keys) world.prefs().SetInt(k, value);
        world.Frame(kFrame);
    }
}
BENCHMARK(BM_PrefsManyKeysInAFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
