#pragma once
// Behaviours used only by the engine tests: one that records its lifecycle
// calls, one with a field of every reflected kind and a few operations.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"

namespace hm::test {

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Recorder final : public Behaviour {
    HM_COMPONENT(Recorder)
public:
    static void Reflect(Reflector<Recorder>& r) { r.Field("label", &Recorder::label); }
    std::string label = "?";
    void Awake() override { Calls().push_back(label + ".Awake"); }
    void OnEnable() override { Calls().push_back(label + ".OnEnable"); }
    void Start() override { Calls().push_back(label + ".Start"); }
    void FixedUpdate() override { Calls().push_back(label + ".FixedUpdate"); }
    void Update() override { Calls().push_back(label + ".Update"); }
    void OnDisable() override { Calls().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Calls().push_back(label + ".OnDestroy"); }
};

struct Bin {
    HM_RECORD(Bin)
    static void Reflect(Reflector<Bin>& r) {
        r.Field("Index", &Bin::Index);
        r.Field("Spot", &Bin::Spot);
        r.Field("Items", &Bin::Items);
    }
    int Index = 0;
    Ref<Transform> Spot;
    std::vector<int> Items;
};

class Probe final : public Behaviour {
    HM_COMPONENT(Probe)
public:
    static void Reflect(Reflector<Probe>& r) {
        r.Field("Count", &Probe::Count);
        r.Field("Speed", &Probe::Speed);
        r.Field("Flag", &Probe::Flag);
        r.Field("Name", &Probe::Name);
        r.Field("Where", &Probe::Where);
        r.Field("Target", &Probe::Target);
        r.Field("Buddy", &Probe::Buddy);
        r.Field("Slots", &Probe::Slots);
        r.Field("Needs3", &Probe::Needs3).MinLength(3);
        r.Op("Tick", &Probe::Tick);
        r.Op("Add", &Probe::Add);
        r.Op("Routine", &Probe::RunRoutine);
    }
    int Count = 0;
    float Speed = 1.5f;
    bool Flag = false;
    std::string Name;
    Vec3 Where{0.0f};
    Ref<GameObject> Target;
    Ref<Probe> Buddy;
    std::vector<Bin> Slots;
    std::vector<int> Needs3{0, 0, 0};

    void Tick() { ++Count; }
    void Add(int n) { Count += n; }
    void RunRoutine() { StartRoutine(Steps()); }
    std::vector<double> stamps;

private:
    Routine Steps() {
        stamps.push_back(world().time().time);
        co_await WaitSeconds(1.0f);
        stamps.push_back(world().time().time);
        co_await WaitSeconds(0.5f);
        stamps.push_back(world().time().time);
    }
};

inline void RegisterProbes() {
    RegisterEngineClasses();
    Register<Recorder>();
    Register<Probe>();
}

}  // namespace hm::test
