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
    std::string label = "?";  // names this recorder in Calls()
    void Awake() override { Calls().push_back(label + ".Awake"); }
    void OnEnable() override { Calls().push_back(label + ".OnEnable"); }
    void Start() override { Calls().push_back(label + ".Start"); }
    void FixedUpdate() override { Calls().push_back(label + ".FixedUpdate"); }
    void Update() override { Calls().push_back(label + ".Update"); }
    void OnDisable() override { Calls().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Calls().push_back(label + ".OnDestroy"); }

    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, label); }
};

struct Bin {
    HM_RECORD(Bin)
    int Index = 0;
    Ref<Transform> Spot;     // a component reference inside a record
    std::vector<int> Items;  // an array inside a record

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Index);
        HM_FIELD(r, Spot);
        HM_FIELD(r, Items);
    }
};

class Probe final : public Behaviour {
    HM_COMPONENT(Probe)
public:
    int Count = 0;                     // Tick and Add count here
    float Speed = 1.5f;
    bool Flag = false;
    std::string Name;
    Vec3 Where{0.0f};
    Ref<GameObject> Target;            // an object reference
    Ref<Probe> Buddy;                  // a component reference
    std::vector<Bin> Slots;            // an array of records
    std::vector<int> Needs3{0, 0, 0};  // a scene must give at least 3

    void Tick() { ++Count; }
    void Add(int n) { Count += n; }
    void RunRoutine() { StartRoutine(Steps()); }
    std::vector<double> stamps;  // the time at each step of the routine; not a field

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Count);
        HM_FIELD(r, Speed);
        HM_FIELD(r, Flag);
        HM_FIELD(r, Name);
        HM_FIELD(r, Where);
        HM_FIELD(r, Target);
        HM_FIELD(r, Buddy);
        HM_FIELD(r, Slots);
        HM_FIELD(r, Needs3).MinLength(3);

        HM_OP(r, Tick);
        HM_OP(r, Add);
        r.Op("Routine", &Self::RunRoutine);
    }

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
