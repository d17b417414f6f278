// The engine's components on the real Bullet and Detour, through a World on
// a small fixture scene.
#include <gtest/gtest.h>

#include "DetourNavMesh.h"

#include "engine/view/animation.h"
#include "engine/player/vehicle.h"
#include "engine/ui/nav_markers.h"
#include "engine/core/log.h"
#include "engine/navigation/agents.h"
#include "engine/navigation/navigation_sync.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_sync.h"
#include "engine/core/registry.h"
#include "engine/view/render.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/platform.h"

namespace hm::test {

// One list for the whole test program, made on first use. It outlives each world, so the fixture
// clears it before a test starts.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Writes down each trigger callback as its own label, the event, then the other object's name:
// "volume enter Mover" comes from the probe labelled volume. The tests compare these lines word
// for word, so the format and the order of calls both matter.
class TriggerProbe final : public Behaviour {
    HM_COMPONENT(TriggerProbe)
public:
    std::string label;  // names this volume in Events()
    void OnTriggerEnter(Collider& c) override { Events().push_back(label + " enter " + c.gameObject()->name()); }
    void OnTriggerStay(Collider& c) override { Events().push_back(label + " stay " + c.gameObject()->name()); }
    void OnTriggerExit(Collider& c) override { Events().push_back(label + " exit " + c.gameObject()->name()); }

    // No test sets a label in code, so the values "volume" and "mover" reach the probes from the
    // fixture scene through this field.
    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, label); }
};

namespace {

// Builds a fresh physics world, navigation, scene library and World for each test, loads the
// fixture scene and runs one frame. Tests then move objects, advance time with Step or Frame, and
// read back transforms, rays or Events().
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        RegisterEngineClasses();
        // Has to come before the scene is loaded, since the scene names this component by its
        // type.
        Register<TriggerProbe>();
        Events().clear();
        physics = CreateBulletPhysics();
        navigation = CreateDetourNavigation();
        // Qualified with hm:: because inside this class the plain name Services means the fixture
        // itself. The world gets raw pointers, and the fixture keeps ownership of both services.
        world = std::make_unique<World>(hm::Services{physics.get(), navigation.get(), nullptr, {}});
        scenes.AddFolder(HEMLINE_FIXTURES_DIR);
        world->SetSceneLibrary(&scenes);
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to look up
        // objects in a scene that did not load.
        ASSERT_TRUE(world->LoadSceneNow("ServicesFixture", error)) << error;
        world->Frame(1.0f / 60.0f);
    }
    // The world holds plain pointers to the two services and the scene library, so it is destroyed
    // while they still exist. Its place as the last member gives the same order; keep it there
    // when adding members.
    void TearDown() override { world.reset(); }
    // One frame of exactly one physics step.
    void Step(int n = 1) {
        // Each pass is 0.02 s of world time, so Step(50) is one second.
        for (int i = 0; i < n; ++i) world->Frame(0.02f);
    }
    GameObject* Obj(const char* path) { return world->FindPath(path); }

    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Navigation> navigation;
    SceneLibrary scenes;
    std::unique_ptr<World> world;
};

// Drops each event that contains the word anywhere and keeps the rest in order. Tests that run
// several steps use it to ignore the repeated stay lines, but a label or object name containing
// the word would be dropped as well.
std::vector<std::string> Without(const std::vector<std::string>& events, const std::string& word) {
    std::vector<std::string> out;
    for (auto& e : events)
        if (e.find(word) == std::string::npos) out.push_back(e);
    return out;
}

TEST_F(Services, TriggersReportEnterStayLeaveToBothObjects) {
    Transform& mover = Obj("/Mover")->transform();
    mover.SetPosition(Vec3(8, 1, 0));
    Step();
    // The whole list is compared, so this also shows that the step of entering sends no stay, and
    // that the volume's probe is called before the mover's.
    EXPECT_EQ(Events(), (std::vector<std::string>{"volume enter Mover", "mover enter Volume"}));
    Events().clear();
    Step(2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"volume stay Mover", "mover stay Volume", "volume stay Mover",
                                                  "mover stay Volume"}));
    Events().clear();
    // At x = 4 the mover is clear of the volume, and the step that notices it sends exits without
    // a last stay.
    mover.SetPosition(Vec3(4, 1, 0));
    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"volume exit Mover", "mover exit Volume"}));
}

// The agent and the vehicle move their objects themselves; their colliders
// must make kinematic bodies (two static ones never "enter"), whether the
// collider comes before the mover on the object (the Car) or after (the Walker).
TEST_F(Services, VolumesNoticeObjectsMovedByCodeWhicheverComponentComesFirst) {
    Obj("/Car")->transform().SetPosition(Vec3(8, 0, 0));
    Step();
    EXPECT_EQ(Without(Events(), "stay"), (std::vector<std::string>{"volume enter Car"}));
    // Takes the car out again and discards its exit, so the next list can hold just what the
    // walker causes.
    Obj("/Car")->transform().SetPosition(Vec3(0, 0, 10));
    Step();
    Events().clear();
    // Warp places the agent itself, not just the transform, which the agent goes on moving.
    Obj("/Walker")->GetComponent<NavAgent>()->Warp(Vec3(8, 0, 0));
    Step();
    EXPECT_EQ(Without(Events(), "stay"), (std::vector<std::string>{"volume enter Walker"}));
}

TEST_F(Services, SwitchingOffOrDestroyingInsideAVolumeReportsLeaving) {
    Obj("/Mover")->transform().SetPosition(Vec3(8, 1, 0));
    Step(2);
    Events().clear();
    Obj("/Mover")->SetActive(false);
    Step();
    // Just the volume's side is expected: the mover's own probe is switched off with its object
    // and hears nothing.
    EXPECT_EQ(Without(Events(), "stay"), (std::vector<std::string>{"volume exit Mover"}));
    // The lookup must find the object while it is inactive, or it could not be switched back on by
    // path.
    Obj("/Mover")->SetActive(true);
    Step(2);
    Events().clear();
    world->Destroy(Obj("/Mover"));
    Step(2);
    // The line is built from the leaving object's name, so a destroyed object must still be
    // readable when its exit is delivered.
    EXPECT_EQ(Without(Events(), "stay"), (std::vector<std::string>{"volume exit Mover"}));
}

TEST_F(Services, KinematicBodiesStayDynamicOnesFallAndImpulsesThrow) {
    const Vec3 held = Obj("/Held")->transform().position();
    Step(50);
    // Compared exactly, not nearly: a kinematic body's pose must not pick up even a rounding error
    // in those 50 steps.
    EXPECT_EQ(Obj("/Held")->transform().position(), held);
    const Vec3 crate = Obj("/Crate")->transform().position();
    EXPECT_NEAR(crate.y, 0.25f, 0.05f) << "fell onto the floor";
    Obj("/Crate")->GetComponent<Rigidbody>()->AddImpulse(Vec3(0, 0, 10));
    Step(10);
    EXPECT_GT(Obj("/Crate")->transform().position().z, 0.5f);
    // Released from the hand, a held box falls too.
    Obj("/Held")->GetComponent<Rigidbody>()->SetKinematic(false);
    Step(50);
    EXPECT_LT(Obj("/Held")->transform().position().y, 1.0f);
}

// Bodies are posed only when their transform is known to have moved; every
// way of moving one must reach the body. Each row builds an object with a
// static box collider where a ray down at x = 12 hits it, moves it by one
// means to x = 14, and expects the ray to find it there after a step.
TEST_F(Services, StaticBodiesFollowTheirTransformHoweverItMoves) {
    // The moves are plain function pointers, so their lambdas can capture nothing. That is why
    // they reach the world through the object they are given instead of calling Step.
    struct Case {
        const char* how;
        void (*move)(GameObject& parent, GameObject& box);
    };
    const Case cases[] = {
        {"its own position", [](GameObject&, GameObject& box) { box.transform().SetPosition(Vec3(14, 1, 0)); }},
        {"its parent's position", [](GameObject& parent, GameObject&) { parent.transform().SetPosition(Vec3(13, 0, 0)); }},
        {"its parent's turn", [](GameObject& parent, GameObject&) {
             // Half a turn about the up axis takes the box's offset of +1 in x to -1, so a parent
             // at x = 15 puts the box at 14, like the other rows.
             parent.transform().SetLocalRotation(AngleAxisDegrees(180.0f, kUp));
             parent.transform().SetPosition(Vec3(15, 0, 0));  // the box, 1 m ahead, now 1 m behind
         }},
        {"while its collider was off", [](GameObject&, GameObject& box) {
             box.GetComponent<BoxCollider>()->SetEnabled(false);
             box.transform().SetPosition(Vec3(14, 1, 0));
             // This frame passes while the collider is off, so the move is over before it comes
             // back. Without the frame, off, move and on would fall between the same two steps and
             // test less.
             box.world().Frame(0.02f);
             box.GetComponent<BoxCollider>()->SetEnabled(true);
         }},
        {"while its parent was off", [](GameObject& parent, GameObject&) {
             parent.SetActive(false);
             parent.transform().SetPosition(Vec3(13, 0, 0));
             // As in the row above, a frame passes while the object is inactive, and the new pose
             // must be picked up when it returns.
             parent.world().Frame(0.02f);
             parent.SetActive(true);
         }},
    };
    const Vec3 down(0, -1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameObject* parent = world->CreateObject("Stand");
        parent->transform().SetPosition(Vec3(11, 0, 0));
        GameObject* box = world->CreateObject("Post", parent);
        // The parent stands at x = 11, so this offset puts the box at (12, 1, 0), under the first
        // ray. Each row has to end with it at x = 14.
        box->transform().SetLocalPosition(Vec3(1, 1, 0));
        // With no Rigidbody on the object, the collider makes a static body.
        box->AddComponent<BoxCollider>();
        Step();
        RaycastHit hit;
        ASSERT_TRUE(Raycast(*world, Vec3(12, 5, 0), down, 10.0f, hit));
        ASSERT_EQ(hit.gameObject(), box) << "where it was made";
        c.move(*parent, *box);
        Step();
        ASSERT_TRUE(Raycast(*world, Vec3(14, 5, 0), down, 10.0f, hit));
        EXPECT_EQ(hit.gameObject(), box) << "where it went";
        // The same ray as before the move now has to reach the floor. A body left at the old place
        // would stop it first.
        ASSERT_TRUE(Raycast(*world, Vec3(12, 5, 0), down, 10.0f, hit));
        EXPECT_EQ(hit.gameObject(), Obj("/Floor")) << "nothing left behind";
        // The next row builds in the same place, so this box must be gone, and a step run, before
        // its rays are cast.
        world->Destroy(parent);
        Step();
    }
}

// A resting dynamic body is not written back while it sleeps; moved by code,
// it must go where it was put and carry on from there.
TEST_F(Services, ASleepingCrateMovedByCodeFallsFromWhereItWasPut) {
    // Three seconds, enough for the crate to land and come to rest, so that the move below meets a
    // body that is no longer being written back.
    Step(150);
    Transform& crate = Obj("/Crate")->transform();
    EXPECT_NEAR(crate.position().y, 0.25f, 0.05f) << "at rest on the floor";
    crate.SetPosition(Vec3(-8, 2, 6));
    Step();
    EXPECT_NEAR(crate.position().z, 6.0f, 1e-3f);
    // One step from rest barely lowers the crate from y = 2. A value near 0.25 would mean the old
    // resting pose had overwritten the move.
    EXPECT_GT(crate.position().y, 1.5f);
    Step(100);
    EXPECT_NEAR(crate.position().y, 0.25f, 0.05f) << "fell again";
    EXPECT_NEAR(crate.position().z, 6.0f, 1e-3f);
}

TEST_F(Services, RaysHitTheNearestColliderAndPassThroughVolumes) {
    RaycastHit hit;
    // From the far side of the volume towards the mover behind it.
    ASSERT_TRUE(Raycast(*world, Vec3(12, 1, 0), Vec3(-1, 0, 0), 20.0f, hit));
    EXPECT_EQ(hit.gameObject(), Obj("/Mover"));
    // The ray starts at x = 12 and meets the mover's near face at x = 4.25, so the distance is
    // 7.75, measured to the surface and not to the centre.
    EXPECT_NEAR(hit.distance, 12.0f - 4.25f, 0.01f);
    // Seven metres end at x = 5, short of the mover but past the volume, so a hit here would also
    // mean that volumes stop rays.
    EXPECT_FALSE(Raycast(*world, Vec3(12, 1, 0), Vec3(-1, 0, 0), 7.0f, hit)) << "beyond the maximum length";
}

TEST_F(Services, AnAgentWalksAroundTheWallHaltsWhenStoppedAndResumes) {
    NavAgent* agent = Obj("/Walker")->GetComponent<NavAgent>();
    ASSERT_TRUE(agent->SetDestination(Vec3(0, 0, 4)));
    // Starts far above any real value and keeps the smallest |z| seen while |x| is below 3, the
    // stretch where the wall stands along z = 0. Walking through the wall would bring it close to
    // zero.
    float minWallGap = 100.0f;
    for (int i = 0; i < 60; ++i) {
        world->Frame(1.0f / 60.0f);
        const Vec3 p = Obj("/Walker")->transform().position();
        if (std::abs(p.x) < 3.0f) minWallGap = std::min(minWallGap, std::abs(p.z));
    }
    agent->SetStopped(true);
    const Vec3 stoppedAt = Obj("/Walker")->transform().position();
    for (int i = 0; i < 60; ++i) world->Frame(1.0f / 60.0f);
    // A small drift is allowed for the agent coming to a halt.
    EXPECT_LT(Distance(Obj("/Walker")->transform().position(), stoppedAt), 0.05f);
    // No new destination is given, so stopping must have kept the old one.
    agent->SetStopped(false);
    // Allows up to 12 seconds of walking but ends as soon as the agent arrives.
    for (int i = 0; i < 60 * 12 && !agent->Arrived(); ++i) {
        world->Frame(1.0f / 60.0f);
        const Vec3 p = Obj("/Walker")->transform().position();
        if (std::abs(p.x) < 3.0f) minWallGap = std::min(minWallGap, std::abs(p.z));
    }
    const Vec3 end = Obj("/Walker")->transform().position();
    // Height is set to zero so that just the distance along the floor counts.
    EXPECT_LT(Distance(Vec3(end.x, 0, end.z), Vec3(0, 0, 4)), 0.35f);
    EXPECT_GT(minWallGap, 0.2f) << "never walked through the wall";
}

TEST_F(Services, TheWallSwitchedOnMidWalkIsWalkedAroundWithoutARebuild) {
    GameObject* wall = Obj("/Wall");
    // With the wall's surface off, the agent plans a straight path through where the wall stands.
    // The step lets the change take effect before the destination is set.
    wall->GetComponent<NavSurface>()->SetEnabled(false);
    Step();
    // The mesh's address is kept to compare at the end. The cast is needed because NavMesh() is
    // reached through the Detour class, while the fixture holds the general interface.
    const dtNavMesh* mesh = static_cast<DetourNavigation*>(navigation.get())->NavMesh();
    NavAgent* agent = Obj("/Walker")->GetComponent<NavAgent>();
    ASSERT_TRUE(agent->SetDestination(Vec3(0, 0, 4)));
    for (int i = 0; i < 30; ++i) world->Frame(1.0f / 60.0f);  // on its way straight at the gap
    wall->GetComponent<NavSurface>()->SetEnabled(true);
    // Measured from the moment the wall is on, since crossing its line before that would be
    // allowed.
    float minWallGap = 100.0f;
    for (int i = 0; i < 60 * 12 && !agent->Arrived(); ++i) {
        world->Frame(1.0f / 60.0f);
        const Vec3 p = Obj("/Walker")->transform().position();
        if (std::abs(p.x) < 3.0f) minWallGap = std::min(minWallGap, std::abs(p.z));
    }
    EXPECT_TRUE(agent->Arrived());
    EXPECT_GT(minWallGap, 0.2f) << "never walked through the wall";
    EXPECT_EQ(static_cast<DetourNavigation*>(navigation.get())->NavMesh(), mesh) << "the floor was not rebuilt";
}

TEST_F(Services, TheVehicleMovesOnlyWhileItTakesInputAndItsEngineRuns) {
    auto* car = Obj("/Car")->GetComponent<VehicleController>();
    const Vec3 start = Obj("/Car")->transform().position();
    world->input().throttle = 1.0f;
    struct Case { bool input, engine, moves; };
    // The one row that should move comes last, so no speed left over from it can disturb the rows
    // that expect the car to stand still.
    for (Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        car->acceptInput = c.input;
        car->engineRunning = c.engine;
        const Vec3 before = Obj("/Car")->transform().position();
        for (int i = 0; i < 30; ++i) {
            // Written before each frame, so the test does not depend on whether the world keeps
            // input from one frame to the next.
            world->input().throttle = 1.0f;
            world->Frame(1.0f / 60.0f);
        }
        const float moved = Distance(before, Obj("/Car")->transform().position());
        if (c.moves) EXPECT_GT(moved, 0.3f) << c.input << c.engine;
        else EXPECT_LT(moved, 0.01f) << c.input << c.engine;
    }
    EXPECT_NE(start, Obj("/Car")->transform().position());
}

// Transform::right() is the walker's right: a push to the right walks that
// way, a drag to the right turns that way, and a drag up looks up.
TEST_F(Services, TheWalkerStrafesAndTurnsTowardsItsRight) {
    std::string error;
    // From here the paths refer to this scene's objects and no longer to those of the fixture
    // scene.
    ASSERT_TRUE(world->LoadSceneNow("LookFixture", error)) << error;
    Step(5);
    Transform& player = Obj("/Player")->transform();
    const Transform& view = Obj("/Player/View")->transform();

    // The direction is copied before walking, so the walk is judged against where the player faced
    // at the start.
    const Vec3 right = player.right();
    const Vec3 start = player.position();
    world->input().move = Vec2(1.0f, 0.0f);
    Step(25);
    world->input().move = Vec2(0.0f);
    const Vec3 walked = player.position() - start;
    EXPECT_GT(glm::length(walked), 0.5f) << "a right push walks";
    // The dot product is the part of the walk that goes right. At least 95% of the length means
    // within about 18 degrees of straight right.
    EXPECT_GT(glm::dot(walked, right), 0.95f * glm::length(walked)) << "to the right";

    const Vec3 rightBefore = player.right();
    world->input().look = Vec2(30.0f, 0.0f);
    Step();
    // After a turn to the right, forward leans towards the old right by the sine of the angle, so
    // 0.05 asks for about 3 degrees. A turn the wrong way gives a negative value.
    EXPECT_GT(glm::dot(player.forward(), rightBefore), 0.05f) << "a drag to the right turns right";

    // Replaces the sideways drag as well, so this step tests looking up alone.
    world->input().look = Vec2(0.0f, 30.0f);
    Step();
    EXPECT_GT(view.forward().y, 0.05f) << "a drag up looks up";
    // Tilting about the view's own right axis leaves that axis where it was, so a dot product of 1
    // rules out any roll.
    EXPECT_NEAR(glm::dot(view.right(), player.right()), 1.0f, 1e-5f) << "looking up keeps the view's right level";
}

TEST_F(Services, AnAnimatorPlaysOnlyItsOwnStatesAndTheHighestPriorityActiveCameraDraws) {
    auto* door = Obj("/Door")->GetComponent<Animator>();
    EXPECT_EQ(door->currentState(), "Idle");
    door->Play("Open");
    EXPECT_EQ(door->currentState(), "Open");
    door->Play("Fly");
    EXPECT_EQ(door->currentState(), "Open");
    // SetUp cleared the log, so a count of one means that the single bad Play was reported exactly
    // once.
    EXPECT_EQ(Log::CountContaining("has no state \"Fly\""), 1);
    for (int i = 0; i < 30; ++i) world->Frame(1.0f / 60.0f);
    // Thirty frames at 1/60 s make 0.5 s, and the tolerance is a little over one frame.
    EXPECT_NEAR(door->stateTime(), 0.5f, 0.02f);
    EXPECT_EQ(ActiveCamera(*world)->gameObject(), Obj("/HighCam"));
    // Switching the object off is enough: the choice must change at once, without a frame being
    // run.
    Obj("/HighCam")->SetActive(false);
    EXPECT_EQ(ActiveCamera(*world)->gameObject(), Obj("/LowCam"));
}

}  // namespace
}  // namespace hm::test

namespace hm::test {
namespace {

TEST(WorldSystems, AWorldMakesOneOfEachEngineSystemWhoseServiceItHasAndNoneOtherwise) {
    RegisterEngineClasses();
    RegisterEngineClasses();  // every test fixture registers again: still one of each
    // Declared before the world that borrows it, so it is destroyed after that world.
    auto physics = CreateBulletPhysics();
    {
        World bare;
        EXPECT_EQ(bare.System<PhysicsSync>(), nullptr);
        EXPECT_EQ(bare.System<NavigationSync>(), nullptr);
    }
    World withPhysics(hm::Services{physics.get(), nullptr, nullptr, {}});
    PhysicsSync* sync = withPhysics.System<PhysicsSync>();
    ASSERT_NE(sync, nullptr);
    // The system must work on the very service passed in, not on one of its own.
    EXPECT_EQ(&sync->physics(), physics.get());
    EXPECT_EQ(withPhysics.System<NavigationSync>(), nullptr);
    withPhysics.Frame(0.02f);
    EXPECT_EQ(sync->steps(), 1u) << "stepped once, so registered once";
}

TEST(NavMarkersProjection, OnScreenTargetsShowWhereTheCameraSeesThemOthersPinToTheEdge) {
    RegisterEngineClasses();
    // Needs no services and runs no frame, because Project is called directly and works from the
    // current transforms.
    World world;
    GameObject* cam = world.CreateObject("Cam");
    Camera* camera = cam->AddComponent<Camera>();
    GameObject* hud = world.CreateObject("Markers");
    auto* markers = hud->AddComponent<NavMarkers>();
    markers->SetCamera(camera);
    struct Case {
        Vec3 target;
        bool visible;
        Vec2 lo, hi;  // where it may show, 0..1 of the screen with y up
    };
    const Case cases[] = {
        {{0, 0, 10}, true, {0.499f, 0.499f}, {0.501f, 0.501f}},  // straight ahead: the centre
        {{0, 2, 10}, true, {0.499f, 0.55f}, {0.501f, 1.0f}},     // above the view line: upper half
        {{-3, 0, 10}, true, {0.55f, 0.499f}, {1.0f, 0.501f}},    // the camera's right is -x
        {{0, 0, -10}, false, {0.499f, 0.0f}, {0.501f, 0.05f}},   // right behind: the bottom edge
        {{200, 0, 10}, false, {0.0f, 0.499f}, {0.1f, 0.501f}},   // far to the left: the left edge
    };
    for (const auto& c : cases) {
        GameObject* t = world.CreateObject("Target");
        t->transform().SetPosition(c.target);
        // The list is replaced for each case, so the marker under test is at index 0. Earlier
        // targets stay in the world but no marker points to them.
        markers->markers = {NavMarker{}};
        markers->markers[0].target = &t->transform();
        NavMarkers::OnScreen at{};
        // Project succeeds for targets off the screen too. Whether the camera sees the target is
        // told by visible, and false is left for when no marker should be drawn at all.
        ASSERT_TRUE(markers->Project(0, 16.0f / 9.0f, at));
        const std::string where = std::to_string(c.target.x) + " " + std::to_string(c.target.y) + " " +
                                  std::to_string(c.target.z);
        EXPECT_EQ(at.visible, c.visible) << where;
        // The camera stands at the origin, so the distance is simply the length of the target's
        // position, even for a target behind it.
        EXPECT_NEAR(at.distance, glm::length(c.target), 1e-3f) << where;
        EXPECT_TRUE(at.position.x >= c.lo.x && at.position.x <= c.hi.x) << where << ": x " << at.position.x;
        EXPECT_TRUE(at.position.y >= c.lo.y && at.position.y <= c.hi.y) << where << ": y " << at.position.y;
    }
    NavMarkers::OnScreen up{};
    // A flight's camera on screen (a higher priority): no markers from a view nobody sees.
    GameObject* flight = world.CreateObject("Flight");
    flight->AddComponent<Camera>()->priority = camera->priority + 5;
    EXPECT_FALSE(markers->Project(0, 16.0f / 9.0f, up)) << "hidden while another camera is on screen";
    flight->SetActive(false);
    // The marker still points at the last case's target, far off to the left, so it is back pinned
    // to the edge and Project still returns true.
    EXPECT_TRUE(markers->Project(0, 16.0f / 9.0f, up)) << "back with their own view";
    markers->SetCamera(nullptr);
    EXPECT_FALSE(markers->Project(0, 1.0f, up)) << "no camera, no markers";
}

}  // namespace
}  // namespace hm::test
