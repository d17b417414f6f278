// A component named by its class finds one of a derived class too, the same
// way in every place that names classes: the console, button bindings and
// the timer's call by name.
#include <gtest/gtest.h>

#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/registry.h"
#include "engine/scene/engine_classes.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace hm {
namespace {

class Counter : public Behaviour {
    HM_COMPONENT(Counter)
public:
    int hits = 0;  // times Hit ran
    void Hit() { ++hits; }
    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, hits);
        HM_OP(r, Hit);
    }
};

class DoubleCounter final : public Counter {
    HM_COMPONENT(DoubleCounter)
public:
    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, hits);
        HM_OP(r, Hit);
    }
};

TEST(ClassLookup, ABaseClassNameFindsTheDerivedComponentInTheConsoleButtonsAndCalls) {
    RegisterEngineClasses();
    Register<Counter>();
    Register<DoubleCounter>();
    World world;
    GameObject* o = world.CreateObject("Tally");
    auto* derived = o->AddComponent<DoubleCounter>();
    EXPECT_EQ(o->GetComponent("Counter"), derived);
    EXPECT_EQ(o->GetComponent("DoubleCounter"), derived);
    EXPECT_EQ(o->GetComponent("Button"), nullptr);

    GameObject* b = world.CreateObject("Press");
    auto* button = b->AddComponent<Button>();
    button->onClick.push_back({Ref<GameObject>(o), "Counter", "Hit", 0});
    std::string error;
    EXPECT_TRUE(button->Validate(error)) << error;
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(derived->hits, 1);

    Console console(world, [] {});
    RegisterEngineCommands(console);
    EXPECT_TRUE(console.Execute("call /Tally Counter.Hit", error)) << error;
    EXPECT_TRUE(console.Execute("expect @Counter:Counter.hits == 2", error)) << error;
    EXPECT_TRUE(CallOperation(*derived, "Hit", 0));
    EXPECT_EQ(derived->hits, 3);
    EXPECT_FALSE(CallOperation(*derived, "Miss", 0, &error));
    EXPECT_EQ(error, "DoubleCounter has no public operation \"Miss\"");
}

}  // namespace
}  // namespace hm
