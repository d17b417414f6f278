/*
 * Drives a World by hand and checks lifecycles, scene loading, templates, timers, routines,
 * transforms and the rules for buttons and modal panels. The fixture takes objects from JSON: Load
 * tries the text with BuildScene and passes it to SwapIn, which writes it to a temporary folder
 * and has the world load it by name. Recorder and the behaviours defined here add their calls to
 * the shared list Calls(), which a test clears just before the step it observes and then compares
 * whole, order included. Time moves only when a test calls Frame or Frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "probes.h"

namespace hm::test {
namespace {

class WorldTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so world and scenes start fresh. Log and
    // Calls() live as long as the process and must be emptied here, or a test would count the
    // entries of an earlier one. RegisterProbes runs again each time too, so registering a class
    // twice has to do no harm.
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        RegisterProbes();
        Calls().clear();
        world.SetSceneLibrary(&scenes);
    }
    // Builds a scene from inline JSON and swaps it in.
    bool Load(const std::string& json, std::string* error = nullptr) {
        // This first build is only a trial: loaded is dropped on return and its behaviours are not
        // woken, so Calls() shows the swap alone. json::parse throws on malformed text, so a test
        // of broken JSON has to write its own file instead of calling Load.
        LoadedScene loaded;
        std::string e;
        const bool ok = BuildScene(world, nlohmann::json::parse(json), "inline.json", loaded, e);
        if (error) *error = e;
        if (!ok) return false;
        // Through a temporary folder so the real swap path runs.
        return SwapIn(json, error);
    }
    // Each call overwrites the same file, so a second call in a test replaces the running scene by
    // another of the same name.
    bool SwapIn(const std::string& json, std::string* error) {
        const std::string dir = ::testing::TempDir() + "/hm_world_test";
        std::filesystem::create_directories(dir);
        // The unnamed stream is closed at the end of this statement, so the whole text is in the
        // file before LoadSceneNow reads it. A named stream could still hold it in its buffer.
        std::ofstream(dir + "/Inline.json") << json;
        // Only a test's first call adds the folder. If a test has already added one of its own,
        // this one is skipped and Inline is not found there, so such tests call LoadSceneNow
        // directly.
        if (scenes.Folders().empty()) scenes.AddFolder(dir);
        std::string e;
        const bool ok = world.LoadSceneNow("Inline", e);
        if (error) *error = e;
        return ok;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(1.0f / 60.0f);
    }
    // Declared before world, and so destroyed after it, because world is given a pointer to this
    // library.
    SceneLibrary scenes;
    World world;
};

TEST_F(WorldTest, LifecycleRunsInOrderAndStartPrecedesFirstUpdate) {
    ASSERT_TRUE(Load(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "label": "a"}],
         "children": [{"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Recorder", "label": "off"}]}]})"));
    // A parent comes before its child, and each component is enabled right after its own Awake.
    // Off is inactive, so its recorder does not even awake.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    Calls().clear();
    world.Frame(0.021f);  // one physics step and one update
    // The Starts all come before the physics step, and that step reaches both objects before
    // either gets its Update.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                                 "b.Update"}));
    // An object created switched off wakes when first switched on.
    Calls().clear();
    world.FindPath("/Off")->SetActive(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
    Calls().clear();
    world.FindPath("/A")->SetActive(false);
    // B's own switch is untouched; it is disabled because its parent went inactive.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.OnDisable", "b.OnDisable"}));
    Calls().clear();
    world.Destroy(world.FindPath("/Off"));
    EXPECT_TRUE(Calls().empty()) << "destruction waits for the end of the frame";
    world.Frame(0.001f);
    // An object waiting for destruction still gets its first Start and Update; OnDisable and
    // OnDestroy follow at the end of the frame. FixedUpdate is absent because 0.001 s is far too
    // short for another 0.02 s step.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"off.Start", "off.Update", "off.OnDisable", "off.OnDestroy"}));
}

TEST_F(WorldTest, DisabledComponentAwakesButStartsOnlyWhenEnabled) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a", "enabled": false}]}]})"));
    Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Awake"}));
    Calls().clear();
    world.FindPath("/A")->GetComponent<Recorder>()->SetEnabled(true);
    world.Frame(0.001f);
    // The two earlier frames made 0.033 s: one 0.02 s step and about 0.013 s left over. Another
    // 0.001 s does not complete a step, so no FixedUpdate is expected.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(WorldTest, WeakReferencesReadEmptyAfterDestroy) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Target": "/B", "Buddy": "/B"}]},
                                     {"name": "B", "components": [{"type": "Probe"}]}]})"));
    // Both fields name the path /B, but Target is a Ref<GameObject> and gets the object, while
    // Buddy is a Ref<Probe> and gets the Probe on it.
    Probe* a = world.FindPath("/A")->GetComponent<Probe>();
    ASSERT_TRUE(a->Target);
    ASSERT_TRUE(a->Buddy);
    world.Destroy(world.FindPath("/B"));
    EXPECT_TRUE(a->Target) << "still there until the end of the frame";
    world.Frame(0.001f);
    EXPECT_FALSE(a->Target);
    EXPECT_FALSE(a->Buddy);
    EXPECT_EQ(a->Target.Get(), nullptr);
    // A new object in the freed slot is not mistaken for the old one.
    GameObject* c = world.CreateObject("C");
    EXPECT_FALSE(a->Target);
    EXPECT_NE(c, nullptr);
}

TEST_F(WorldTest, TemplateCopiesRemapInternalReferencesAndKeepOuterOnes) {
    ASSERT_TRUE(Load(R"({
        "objects": [{"name": "Outside"}],
        "templates": [{"name": "Box", "components": [
            {"type": "Probe", "Count": 7, "Target": "template:Box/Lid", "Buddy": "template:Box/Lid",
             "Slots": [{"Index": 2, "Spot": "template:Box/Lid", "Items": [1, 2]}, {"Index": 3, "Spot": "/Outside"}]}],
            "children": [{"name": "Lid", "components": [{"type": "Probe", "Name": "lid"}]}]}]})"));
    GameObject* tmpl = world.FindTemplate("Box");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->activeInHierarchy()) << "templates never run";
    GameObject* a = world.Instantiate(tmpl, Vec3(1, 2, 3), QuatIdentity());
    GameObject* b = world.Instantiate(tmpl, Vec3(0), QuatIdentity());
    // Copies are numbered from 1 under the template's name, which keeps their root paths apart.
    EXPECT_EQ(a->name(), "Box#1");
    EXPECT_EQ(b->name(), "Box#2");
    EXPECT_EQ(world.CountNamed("Box"), 2);
    Probe* p = a->GetComponent<Probe>();
    GameObject* lid = a->FindChild("Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(p->Count, 7);
    // The template's fields point at its own Lid. In a copy they must point at the copy's Lid,
    // whether the field holds an object, a component or a component inside an array of records;
    // otherwise two boxes would share one lid.
    EXPECT_EQ(p->Target.Get(), lid);
    EXPECT_EQ(p->Buddy.Get(), lid->GetComponent<Probe>());
    ASSERT_EQ(p->Slots.size(), 2u);
    EXPECT_EQ(p->Slots[0].Spot.Get(), &lid->transform());
    EXPECT_EQ(p->Slots[0].Items, (std::vector<int>{1, 2}));
    // Outside is not part of the copied tree and has no counterpart in the copy, so the reference
    // stays as it was.
    EXPECT_EQ(p->Slots[1].Spot.Get(), &world.FindPath("/Outside")->transform());
    // Lid has no position of its own, so it sits exactly where its root was placed.
    EXPECT_EQ(lid->transform().position(), Vec3(1, 2, 3));
    // The copy is independent of the template.
    p->Slots[0].Items.push_back(9);
    EXPECT_EQ(tmpl->GetComponent<Probe>()->Slots[0].Items.size(), 2u);
    // A copy of a copy counts under the template's name.
    EXPECT_EQ(world.Instantiate(a)->name(), "Box#3");
}

TEST_F(WorldTest, TimerRunsOnceRepeatsCancelsAndStopsAtTimeScaleZero) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]},
                                     {"name": "B", "components": [{"type": "Probe"}]}]})"));
    Probe* a = world.FindPath("/A")->GetComponent<Probe>();
    Probe* b = world.FindPath("/B")->GetComponent<Probe>();
    a->Invoke("Tick", 0.5f);
    b->InvokeRepeating("Tick", 0.1f, 0.2f);
    Frames(29);  // 0.483 s
    EXPECT_EQ(a->Count, 0);
    Frames(1);
    // The thirtieth frame brings the clock to 0.5 s, the delay given to Invoke.
    EXPECT_EQ(a->Count, 1);
    Frames(60);
    EXPECT_EQ(a->Count, 1) << "once means once";
    // Ninety frames make 1.5 s. The runs fall at 0.1 + 0.2 * k, and k = 7 gives 1.5, so the eighth
    // run belongs to the last of these frames.
    EXPECT_EQ(b->Count, 8);  // at 0.1, 0.3, ... 1.5
    world.time().timeScale = 0.0f;
    Frames(120);
    EXPECT_EQ(b->Count, 8) << "scaled time stands still";
    world.time().timeScale = 1.0f;
    // The same operation is now scheduled on both probes, so the cancel on b also shows that
    // cancelling reaches only the component it is called on.
    a->InvokeRepeating("Tick", 0.0f, 0.5f);
    b->CancelInvoke("Tick");
    EXPECT_FALSE(b->IsInvoking("Tick"));
    EXPECT_TRUE(a->IsInvoking("Tick"));
    Frames(50);
    EXPECT_EQ(b->Count, 8) << "cancelled by name";
    // Fifty frames are 0.83 s, which covers the runs at 0 and 0.5 s but not the one at 1.0 s. The
    // 1 is the single run from before.
    EXPECT_EQ(a->Count, 1 + 2);  // at 0 and 0.5
    // Unknown operations are refused with a warning, never called.
    a->Invoke("NoSuchThing", 0.0f);
    EXPECT_EQ(Log::CountContaining("NoSuchThing"), 1);
}

TEST_F(WorldTest, TimeScaleZeroStopsPhysicsStepsAndScaledTime) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})"));
    world.time().timeScale = 0.0f;
    Calls().clear();
    Frames(10);
    for (const auto& c : Calls()) EXPECT_NE(c, "a.FixedUpdate");
    EXPECT_EQ(world.time().deltaTime, 0.0f);
    EXPECT_EQ(world.time().time, 0.0);
    world.time().timeScale = 1.0f;
    Calls().clear();
    // The ten frames at scale zero, 0.167 s of real time, must not have been saved up: together
    // with this 0.1 s they would give 13 steps of 0.02 s instead of 5.
    world.Frame(0.1f);  // five steps
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "a.FixedUpdate"), 5);
}

TEST_F(WorldTest, RoutinesWaitScaledSecondsAndStopWhenSwitchedOff) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})"));
    Probe* a = world.FindPath("/A")->GetComponent<Probe>();
    a->RunRoutine();
    // The routine runs up to its first wait inside RunRoutine itself, so the first stamp is there
    // before any frame.
    ASSERT_EQ(a->stamps.size(), 1u);
    world.time().timeScale = 0.5f;
    // At half speed a frame adds 1/120 s, so the one-second wait takes 120 frames and is still
    // open after 119.
    Frames(119);
    EXPECT_EQ(a->stamps.size(), 1u);
    Frames(1);
    ASSERT_EQ(a->stamps.size(), 2u);
    EXPECT_NEAR(a->stamps[1] - a->stamps[0], 1.0, 1e-4);
    // Off and on again with no frame between: the routine has to be stopped by the switching
    // itself, not by a check made later in a frame.
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    // The remaining wait is 0.5 s, or 60 frames at half speed. Running 200 makes sure a missing
    // third stamp means a stopped routine and not one still waiting.
    Frames(200);
    EXPECT_EQ(a->stamps.size(), 2u) << "switching off stops the routine";
}

TEST_F(WorldTest, SceneLoadReplacesObjectsButKeepsSurvivors) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "Keep", "components": [{"type": "Recorder", "label": "keep"}]},
                                     {"name": "Go", "components": [{"type": "Recorder", "label": "go"}]}]})"));
    world.DontDestroyOnLoad(world.FindPath("/Keep"));
    Calls().clear();
    std::string error;
    ASSERT_TRUE(SwapIn(R"({"objects": [{"name": "New", "components": [{"type": "Recorder", "label": "new"}]}]})", &error))
        << error;
    // The old object is gone before the new one awakes, and within the load itself, without
    // waiting for the end of a frame. Keep adds no entry: it is neither disabled nor awakened
    // again.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"go.OnDisable", "go.OnDestroy", "new.Awake", "new.OnEnable"}));
    EXPECT_NE(world.FindPath("/Keep"), nullptr);
    EXPECT_EQ(world.FindPath("/Go"), nullptr);
    EXPECT_NE(world.FindPath("/New"), nullptr);
}

// A scene that must be refused, and a part of the error it must give; the test looks for the
// message anywhere in the full text.
struct BadScene {
    const char* json;
    const char* message;
};

class SceneValidation : public WorldTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneValidation, NamesFileObjectAndFieldAndChangesNothing) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "Before"}]})"));
    std::string error;
    // SwapIn and not Load: Load would stop at its trial build, whose errors carry the name
    // inline.json, and the world's own handling of a failed load would go untested.
    EXPECT_FALSE(SwapIn(GetParam().json, &error));
    EXPECT_NE(error.find("Inline.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_NE(world.FindPath("/Before"), nullptr) << "a failed load leaves the scene as it was";
}

// A message gives the object's path, then the component after a colon, then the field and any
// array index, as in /A:Probe.Slots[0]. The two Button rows differ in one thing: in the first /A
// has no Probe at all, in the second it has one, but Tock is not among the operations
// Probe::Reflect lists.
INSTANTIATE_TEST_SUITE_P(
    Faults, SceneValidation,
    ::testing::Values(
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "/A.components[0]: unknown component \"Nope\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Cuont": 1}]}]})", "/A:Probe: unknown field \"Cuont\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Count": "many"}]}]})", "/A:Probe.Count: expected an integer"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Target": "/Missing"}]}]})", "/A:Probe.Target: unknown reference \"/Missing\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Buddy": "/A/B"}]}, )"
                 R"({"name": "X"}]})", "unknown reference \"/A/B\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Needs3": [1, 2]}]}]})", "/A:Probe.Needs3: the array has 2 entries, at least 3"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Slots": [{"Index": 1, "Spto": null}]}]}]})", "/A:Probe.Slots[0]: unknown field \"Spto\""},
        BadScene{R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [1, 2]}]}]})", "/A/B.position"},
        BadScene{R"({"objects": [{"name": "A", "colour": 1}]})", "/A: unknown key \"colour\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "/A", "component": "Probe", "operation": "Tick"}]}]}]})",
                 "the target has no Probe component"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [{"target": "/A", "component": "Probe", "operation": "Tock"}]}]}]})",
                 "Probe has no public operation \"Tock\""},
        BadScene{R"({"objects": [{"name": "A"}], "extra": 1})", "unknown key \"extra\""}));

TEST_F(WorldTest, BrokenJsonAndMissingScenesAreReported) {
    const std::string dir = ::testing::TempDir() + "/hm_world_broken";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/Broken.json") << "{\"objects\": [ {\"name\": ";
    scenes.AddFolder(dir);
    std::string error;
    EXPECT_FALSE(world.LoadSceneNow("Broken", error));
    EXPECT_NE(error.find("Broken.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(world.LoadSceneNow("Nowhere", error));
    EXPECT_NE(error.find("no scene \"Nowhere\""), std::string::npos) << error;
    // Refused for the form of the name, with a different message from that for a well-formed name
    // that has no file.
    EXPECT_FALSE(world.LoadSceneNow("../etc/passwd", error));
    EXPECT_NE(error.find("is not a scene name"), std::string::npos) << error;
}

TEST_F(WorldTest, TemplatesNamedByFileAreReadFromTheTemplatesFolderAndTheirFaultsNameThatFile) {
    const std::string dir = ::testing::TempDir() + "/hm_world_templates";
    std::filesystem::create_directories(dir + "/templates");
    std::ofstream(dir + "/templates/Crate.json")
        << R"({"name": "Crate", "children": [{"name": "Lid"}], "components": [{"type": "Probe", "Target": "template:Crate/Lid"}]})";
    std::ofstream(dir + "/templates/Nameless.json") << R"({"components": [{"type": "Probe"}]})";
    std::ofstream(dir + "/templates/BadField.json") << R"({"name": "BadField", "components": [{"type": "Probe", "Count": "x"}]})";
    std::ofstream(dir + "/templates/Other.json") << R"({"name": "NotOther"})";
    // Here the templates are given as strings, each the name of a file in the templates folder,
    // where other tests write the template out in the scene.
    std::ofstream(dir + "/Good.json") << R"({"objects": [{"name": "A"}], "templates": ["Crate", "Nameless"]})";
    std::ofstream(dir + "/Bad.json") << R"({"objects": [{"name": "A"}], "templates": ["Crate", "BadField"]})";
    std::ofstream(dir + "/Missing.json") << R"({"objects": [{"name": "A"}], "templates": ["Nowhere"]})";
    std::ofstream(dir + "/Renamed.json") << R"({"objects": [{"name": "A"}], "templates": ["Other"]})";
    std::ofstream(dir + "/Escape.json") << R"({"objects": [{"name": "A"}], "templates": ["../Good"]})";
    scenes.AddFolder(dir);
    std::string error;
    // This load has to come first and succeed: the loop below checks after each failed load that
    // the Crate from this scene is still there.
    ASSERT_TRUE(world.LoadSceneNow("Good", error)) << error;
    EXPECT_NE(world.FindPath("template:Crate/Lid"), nullptr);
    EXPECT_NE(world.FindPath("template:Nameless"), nullptr) << "a file without a name takes its file's";

    struct Case {
        const char* scene;
        const char* message;
    };
    // A fault inside a template names the template's file, while a missing template can only be
    // reported by the scene that lists it, with its place in the list. "../Good" would lead from
    // the templates folder to Good.json, which exists, so that row can only fail on the name
    // itself.
    for (const Case& c : {Case{"Bad", "templates/BadField.json: template:BadField:Probe.Count: expected an integer"},
                          Case{"Missing", "Missing.json: templates[0]: no template \"Nowhere\""},
                          Case{"Renamed", "templates/Other.json: the template's \"name\" must be \"Other\""},
                          Case{"Escape", "\"../Good\" is not a template name"}}) {
        EXPECT_FALSE(world.LoadSceneNow(c.scene, error)) << c.scene;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.scene << ": " << error;
        EXPECT_NE(world.FindPath("template:Crate"), nullptr) << c.scene << ": a failed load leaves the scene as it was";
    }
}

TEST_F(WorldTest, ButtonsRunBindingsOnlyWhenShownAndInteractable) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Add", "components": [{"type": "Button", "onClick": [
                {"target": "/P", "component": "Probe", "operation": "Add", "arg": 5},
                {"target": "/P", "component": "Probe", "operation": "Tick"}]}]}]}]})"));
    Probe* p = world.FindPath("/P")->GetComponent<Probe>();
    Button* b = world.FindPath("/Canvas/Add")->GetComponent<Button>();
    EXPECT_TRUE(b->Press());
    // One press runs both bindings: Add with its argument 5, then Tick, which adds 1.
    EXPECT_EQ(p->Count, 6);
    b->interactable = false;
    EXPECT_FALSE(b->Press());
    b->interactable = true;
    world.FindPath("/Canvas")->SetActive(false);  // hidden through its parent
    std::string why;
    EXPECT_FALSE(b->Press(&why));
    EXPECT_EQ(why, "the button is not shown");
    // Still 6, so neither refused press ran a binding.
    EXPECT_EQ(p->Count, 6);
}

// The modal rule keeps its draw order per scene structure; the sortOrders
// and the modal flag are fields and are read at every call.
TEST_F(WorldTest, TheModalRuleFollowsSortOrderWritesAndPanelsShownOrHiddenAtOnce) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]},
        {"name": "Hud", "components": [{"type": "Canvas", "back": "/Hud/Pause"}], "children": [
            {"name": "Pause", "components": [{"type": "Button", "onClick": [
                {"target": "/P", "component": "Probe", "operation": "Tick"}]}]}]},
        {"name": "Dialog", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
            {"name": "Box", "components": [{"type": "Panel", "modal": true}]}]}]})"));
    Button* pause = world.FindPath("/Hud/Pause")->GetComponent<Button>();
    Panel* box = world.FindPath("/Dialog/Box")->GetComponent<Panel>();
    Canvas* dialog = world.FindPath("/Dialog")->GetComponent<Canvas>();
    // Hud gives no sortOrder, and Dialog's 1 draws above it, so the modal Box covers the Pause
    // button.
    EXPECT_EQ(TopModal(world), box);
    EXPECT_TRUE(BehindModal(*pause));
    dialog->sortOrder = -1;  // now drawn under the HUD: nothing of the HUD is behind it
    EXPECT_FALSE(BehindModal(*pause));
    // The panel is still the top modal one, because no other is shown; what changed is only which
    // buttons lie behind it.
    EXPECT_EQ(TopModal(world), box);
    box->modal = false;
    EXPECT_EQ(TopModal(world), nullptr);
    // The Hud canvas names Pause as its back button, so going back presses it and its Tick brings
    // Count to 1.
    EXPECT_TRUE(PressBack(world));  // no modal panel: the HUD's back button
    EXPECT_EQ(world.FindPath("/P")->GetComponent<Probe>()->Count, 1);
    box->modal = true;
    dialog->sortOrder = 1;
    EXPECT_TRUE(BehindModal(*pause));
    // sortOrder and modal are back at their first values, so from here only the switching matters.
    // No frame runs in between: the answer has to change with the SetActive call.
    world.FindPath("/Dialog/Box")->SetActive(false);
    EXPECT_EQ(TopModal(world), nullptr);
    EXPECT_FALSE(BehindModal(*pause));
    world.FindPath("/Dialog/Box")->SetActive(true);
    EXPECT_TRUE(BehindModal(*pause));
}

TEST_F(WorldTest, TransformsComposeThroughParents) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "P", "position": [1, 0, 0], "rotation": [0, 90, 0],
                                      "children": [{"name": "C", "position": [0, 0, 2]}]}]})"));
    Transform& c = world.FindPath("/P/C")->transform();
    const Vec3 p = c.position();
    // A turn of 90 degrees about y takes +z to +x, so C's local (0, 0, 2) becomes (2, 0, 0), and
    // with P at (1, 0, 0) the sum is (3, 0, 0).
    EXPECT_NEAR(p.x, 3.0f, 1e-5);
    EXPECT_NEAR(p.z, 0.0f, 1e-5);
    EXPECT_NEAR(c.forward().x, 1.0f, 1e-5);
    // Without a second argument SetParent keeps the world pose, so C's local position has to
    // change from (0, 0, 2) to (3, 0, 0).
    c.SetParent(nullptr);
    EXPECT_NEAR(c.position().x, 3.0f, 1e-5) << "the world pose stays";
    EXPECT_NE(world.FindPath("/C"), nullptr);
}

TEST_F(WorldTest, ACachedWorldPoseFollowsEveryMoveOfAnAncestorAndAChangeOfParent) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "P", "position": [1, 0, 0], "children": [
                                         {"name": "C", "position": [0, 0, 2], "children": [
                                             {"name": "G", "position": [0, 1, 0]}]}]}]})"));
    Transform& p = world.FindPath("/P")->transform();
    Transform& c = world.FindPath("/P/C")->transform();
    Transform& g = world.FindPath("/P/C/G")->transform();
    // Reads the pose in two ways, as a position and through the matrix. Each check also leaves a
    // freshly computed pose behind, which the next change must make out of date; without these
    // reads a stale pose could go unnoticed.
    const auto expectAt = [&g](Vec3 want, const char* after) {
        EXPECT_NEAR(glm::distance(g.position(), want), 0.0f, 1e-5f) << after;
        const Vec3 viaMatrix = Vec3(g.LocalToWorld() * glm::vec4(0, 0, 0, 1));
        EXPECT_NEAR(glm::distance(viaMatrix, want), 0.0f, 1e-5f) << after << " (matrix)";
    };
    expectAt(Vec3(1, 1, 2), "as loaded");
    p.SetPosition(Vec3(5, 0, 0));
    expectAt(Vec3(5, 1, 2), "the grandparent moved");
    p.SetLocalRotation(AngleAxisDegrees(90.0f, kUp));
    // P's turn takes C's offset (0, 0, 2) to (2, 0, 0) and leaves G's (0, 1, 0) alone: 5 + 2 = 7
    // along x.
    expectAt(Vec3(7, 1, 0), "the grandparent turned");
    p.SetLocalScale(Vec3(2.0f));
    // The scale doubles both offsets but not P's own position: 5 + 2 * 2 = 9 along x and 2 * 1 = 2
    // along y.
    expectAt(Vec3(9, 2, 0), "the grandparent grew");
    c.SetParent(nullptr, false);
    // With no parent, C's local (0, 0, 2) is its world position, and G stands 1 above it.
    expectAt(Vec3(0, 1, 2), "the parent left, keeping its local pose");
    c.SetParent(&p, true);
    expectAt(Vec3(0, 1, 2), "the parent came back, keeping its world pose");
    p.SetPosition(Vec3(6, 0, 0));
    // C's new local pose makes up for P's turn and scale, so moving P from x = 5 to 6 shifts G by
    // exactly 1.
    expectAt(Vec3(1, 1, 2), "the grandparent moved again");
}

// A behaviour that does its work in Update, and one that inherits that Update
// without declaring its own: the World must still call it every frame.
class Ticking : public Behaviour {
public:
    std::string label = "?";
    void Update() override { Calls().push_back(label + ".Update"); }
};
class Heir final : public Ticking {
    HM_COMPONENT(Heir)
public:
    static void Reflect(Reflector<Heir>& r) { r.Field("label", &Heir::label); }
};

// In its first Update, adds a Recorder to its own object and switches /Later off.
class Adder final : public Behaviour {
    HM_COMPONENT(Adder)
public:
    static void Reflect(Reflector<Adder>&) {}
    void Update() override {
        Calls().push_back("adder.Update");
        // Later frames still record the call but add nothing more, so the second frame's list
        // stays short.
        if (done_) return;
        done_ = true;
        // AddComponent runs Awake and OnEnable before it returns, when the label is still "?".
        // That is why the test expects "?.Awake" and "?.OnEnable", and "added" only from Start on.
        gameObject()->AddComponent<Recorder>()->label = "added";
        world().FindPath("/Later")->SetActive(false);
    }

private:
    bool done_ = false;
};

TEST_F(WorldTest, ComponentsAddedInAnUpdateAreUpdatedFromTheNextFrameAndSwitchedOffOnesAtOnceNot) {
    // The scene names these types, so they must be registered before Load; RegisterProbes does not
    // include them.
    Register<Heir>();
    Register<Adder>();
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Adder"}]},
                                     {"name": "Later", "components": [{"type": "Recorder", "label": "later"}]},
                                     {"name": "H", "components": [{"type": "Heir", "label": "heir"}]}]})"));
    Calls().clear();
    world.Frame(0.001f);
    // Later has had its Start, since Starts run before the first Update, but is switched off
    // before its turn and gets no Update. The added recorder gets neither Start nor Update in this
    // frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"later.Start", "adder.Update", "?.Awake", "?.OnEnable",
                                                 "later.OnDisable", "heir.Update"}));
    Calls().clear();
    world.Frame(0.001f);
    // The added recorder is updated last although it sits on the first object: the order is that
    // of waking, not of the scene.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"added.Start", "adder.Update", "heir.Update", "added.Update"}));
}

TEST_F(WorldTest, UpdatesKeepWakeOrderAcrossDestructionsAndNewArrivals) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
                                     {"name": "B", "components": [{"type": "Recorder", "label": "b"}]},
                                     {"name": "C", "components": [{"type": "Recorder", "label": "c"}]}]})"));
    Frames(1);
    world.Destroy(world.FindPath("/B"));
    Frames(1);
    // C's place in the lists moved up when B's was closed; destroying it must free that place.
    world.Destroy(world.FindPath("/C")->GetComponent<Recorder>());
    // The destruction of C's recorder is still waiting for the end of the frame, so d and e join
    // while its place is yet to be closed.
    for (const char* label : {"d", "e"}) world.CreateObject(label)->AddComponent<Recorder>()->label = label;
    Frames(1);
    Calls().clear();
    world.Frame(0.021f);
    // Three frames of 1/60 s make 0.05 s, two physics steps with 0.01 s left over. Another 0.021 s
    // gives 0.031 s, so exactly one FixedUpdate each.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.FixedUpdate", "d.FixedUpdate", "e.FixedUpdate", "a.Update",
                                                 "d.Update", "e.Update"}));
}

// Timer calls that record themselves, one that cancels another's, one that
// schedules another at once.
class Timed final : public Behaviour {
    HM_COMPONENT(Timed)
public:
    // Only operations are listed, since Invoke finds them by name. The label and other are not
    // fields a scene could set, so the test sets them in code after loading.
    static void Reflect(Reflector<Timed>& r) {
        HM_OP(r, A);
        HM_OP(r, B);
        HM_OP(r, Cut);
        HM_OP(r, Chain);
    }
    std::string label = "?";
    Ref<Timed> other;
    void A() { Calls().push_back(label + ".A"); }
    void B() { Calls().push_back(label + ".B"); }
    void Cut() {
        Calls().push_back(label + ".Cut");
        // Needs other to be set first; the test does this for y alone, the one it schedules Cut
        // on.
        other->CancelInvoke("A");
    }
    void Chain() {
        Calls().push_back(label + ".Chain");
        Invoke("A", 0.0f);
    }
};

TEST_F(WorldTest, TimerCallsRunEarliestFirstTiesInSchedulingOrderAndSeeCancelsAndNewCallsAtOnce) {
    Register<Timed>();
    ASSERT_TRUE(Load(R"({"objects": [{"name": "X", "components": [{"type": "Timed"}]},
                                     {"name": "Y", "components": [{"type": "Timed"}]}]})"));
    Timed* x = world.FindPath("/X")->GetComponent<Timed>();
    Timed* y = world.FindPath("/Y")->GetComponent<Timed>();
    x->label = "x";
    y->label = "y";
    y->other = x;
    // Many calls made and cancelled first: the timer must forget them.
    for (int i = 0; i < 100; ++i) {
        // If cancelled calls stayed in the timer, these would show up as extra x.B entries in the
        // frame that reaches 0.5 s.
        x->Invoke("B", 0.5f);
        x->CancelInvoke("B");
    }
    x->InvokeRepeating("B", 0.25f, 0.25f);  // its later runs keep this first place in ties
    y->Invoke("Chain", 0.5f);                // y.A at once: after the rest due now
    y->Invoke("Cut", 0.5f);                  // cancels both x.A calls below
    x->Invoke("A", 0.5f);
    x->Invoke("A", 0.75f);
    Calls().clear();
    // A quarter of a second is exact in binary, so the clock meets 0.5 and 0.75 exactly and calls
    // due at the same moment are true ties.
    world.Frame(0.25f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"x.B"}));
    Calls().clear();
    world.Frame(0.25f);
    // Due at 0.5 s, in scheduling order: x.B, Chain, Cut, x.A. Chain puts y.A behind them, Cut
    // removes both x.A calls, the one due now and the one for 0.75 s, and y.A still runs in this
    // same frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"x.B", "y.Chain", "y.Cut", "y.A"}));
    EXPECT_FALSE(x->IsInvoking("A"));
    Calls().clear();
    world.Frame(0.25f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"x.B"}));
}

}  // namespace
}  // namespace hm::test

namespace hm::test {
namespace {

// This test has no fixture, so it empties the log itself before counting lines in it.
TEST(WorldServices, OnlyWebAddressesAreOpened) {
    Log::SetEcho(false);
    Log::Clear();
    std::vector<std::string> opened;
    // Stands in for the service that opens an address: it notes what gets through and reports
    // success. The list is declared before the world, so it outlives the callback that refers to
    // it.
    World world(Services{nullptr, nullptr, nullptr, [&opened](const std::string& u, std::string&) {
                                 opened.push_back(u);
                                 return true;
                             }});
    for (const char* url : {"https://example.org/rate", "http://example.org", "file:///etc/passwd",
                            "javascript:alert(1)", "https://x.org/a b", "steam://run/1"})
        world.OpenUrl(url);
    // Two of the six get through. Three of the others have a scheme other than http or https, and
    // one has the right scheme but a space in it.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/rate", "http://example.org"}));
    EXPECT_EQ(Log::CountContaining("not opening"), 4);
    World headless;
    headless.OpenUrl("https://example.org/rate");
    EXPECT_EQ(Log::CountContaining("open address: https://example.org/rate"), 1) << "headless, the address is logged";
}

}  // namespace
}  // namespace hm::test

namespace hm::test {
namespace {

TEST_F(WorldTest, AnImageMayNameOnlyAKnownSprite) {
    std::string error;
    EXPECT_TRUE(Load(R"({"objects": [{"name": "I", "components": [{"type": "Image", "sprite": "coin"}]}]})", &error)) << error;
    // SwapIn is called directly so that the world's own load refuses the sprite, and not the trial
    // build in Load.
    EXPECT_FALSE(SwapIn(R"({"objects": [{"name": "I", "components": [{"type": "Image", "sprite": "unicorn"}]}]})", &error));
    EXPECT_NE(error.find("/I:Image: unknown sprite \"unicorn\""), std::string::npos) << error;
}

}  // namespace
}  // namespace hm::test
