/*
 * Places volumes and bodies in a fresh Bullet world, steps it, and compares the trigger events of
 * the latest step with the list the geometry predicts. Changes to a body, whether a new pose, a
 * switch of its enabled state or its destruction, are made between steps and show up in the events
 * of the next one. A pair gives an enter on its first overlapping step, a stay on each further one
 * and a single exit when the overlap ends. Event lists are turned into text before comparison, so
 * their order and the ids count as much as their kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "physics/physics_helpers.h"

namespace hm::test {
namespace {

// Joins the events in list order, for example "enter(1,2) stay(1,3) ", so that one string
// comparison checks kinds, ids, order and count, and a failure prints both lists in readable form.
// An empty list gives an empty string.
std::string Describe(const std::vector<TriggerEvent>& events) {
    std::ostringstream out;
    for (const TriggerEvent& e : events) {
        const char* kind = e.kind == TriggerEvent::Kind::Enter ? "enter"
                           : e.kind == TriggerEvent::Kind::Stay ? "stay"
                                                                : "exit";
        out << kind << "(" << e.trigger << "," << e.other << ") ";
    }
    return out.str();
}

using Kind = TriggerEvent::Kind;

// Gives a braced list its vector type, so that the result can be assigned to a vector declared
// earlier.
std::vector<TriggerEvent> Events(std::initializer_list<TriggerEvent> list) { return list; }

// With i from 0 to 15 the mover's x runs from -3 to 3 in steps of 0.4. It is inside from i = 5 (x
// = -1.0) to i = 10 (x = 1.0), six steps that make one enter and five stays, and the exit comes at
// i = 11 (x = 1.4).
TEST(Trigger, KinematicBoxMovedThroughReportsEnterStaysThenExit) {
    auto world = CreateBulletPhysics();
    const BodyId trigger = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(1.0f), Motion::Static, true));
    const BodyId mover = world->CreateBody(BoxDesc({-3, 0, 0}, glm::vec3(0.25f), Motion::Kinematic));
    // Overlap while |x| < 1.25; the steps never land on the boundary.
    bool before = false;
    int enters = 0, stays = 0, exits = 0;
    for (int i = 0; i <= 15; ++i) {
        const float x = -3.0f + 0.4f * float(i);
        // The pose has to be set before the step, since the events read below belong to that step
        // and must match this x.
        world->SetPose(mover, {x, 0.0f, 0.0f}, kIdentity);
        world->Step(kStep);
        const bool now = std::abs(x) < 1.25f;
        std::vector<TriggerEvent> expected;
        // At most one of these three conditions holds. When the mover is outside now and was
        // outside before, the expected list stays empty.
        if (now && !before) expected = Events({{Kind::Enter, trigger, mover}});
        if (now && before) expected = Events({{Kind::Stay, trigger, mover}});
        if (!now && before) expected = Events({{Kind::Exit, trigger, mover}});
        EXPECT_EQ(Describe(world->TriggerEvents()), Describe(expected)) << "at x = " << x;
        // The totals are taken from the expected events, so they prove that the path really
        // crosses the volume and that the loop did not just compare empty lists.
        enters += expected.size() && expected[0].kind == Kind::Enter;
        stays += expected.size() && expected[0].kind == Kind::Stay;
        exits += expected.size() && expected[0].kind == Kind::Exit;
        before = now;
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(stays, 5);
    EXPECT_EQ(exits, 1);
}

// The box's corner nearest the centre is at (0.75, 0.75), about 1.06 m away and so beyond the
// radius of 1. Moved to (0.5, 0.5) that corner is at (0.4, 0.4), about 0.57 m away, and the shapes
// overlap.
TEST(Trigger, UsesTheShapesNotTheirBoundingBoxes) {
    auto world = CreateBulletPhysics();
    const BodyId trigger = world->CreateBody(SphereDesc({0, 0, 0}, 1.0f, Motion::Static, true));
    // Inside the sphere's bounding box corner, outside the sphere.
    const BodyId mover = world->CreateBody(BoxDesc({0.85f, 0.85f, 0}, glm::vec3(0.1f), Motion::Kinematic));
    StepFor(*world, 3);
    EXPECT_TRUE(world->TriggerEvents().empty()) << Describe(world->TriggerEvents());
    world->SetPose(mover, {0.5f, 0.5f, 0}, kIdentity);
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Enter, trigger, mover}}));
}

// SetUp brings the pair through its enter and its first stay, so each test starts from an overlap
// already reported. A test that changes nothing would see another stay on its next step.
struct BoxInTrigger : ::testing::Test {
    std::unique_ptr<PhysicsWorld> world = CreateBulletPhysics();
    BodyId trigger = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(1.0f), Motion::Static, true));
    BodyId box = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(0.25f), Motion::Kinematic));

    void SetUp() override {
        world->Step(kStep);
        ASSERT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Enter, trigger, box}}));
        world->Step(kStep);
        ASSERT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Stay, trigger, box}}));
    }
};

TEST_F(BoxInTrigger, DisablingTheBodyExitsOnceAndEnablingEntersAgain) {
    world->SetEnabled(box, false);
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Exit, trigger, box}}));
    StepFor(*world, 2);
    EXPECT_TRUE(world->TriggerEvents().empty()) << Describe(world->TriggerEvents());
    world->SetEnabled(box, true);
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Enter, trigger, box}}));
}

TEST_F(BoxInTrigger, DisablingTheTriggerExits) {
    world->SetEnabled(trigger, false);
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Exit, trigger, box}}));
    world->Step(kStep);
    EXPECT_TRUE(world->TriggerEvents().empty());
}

// The box goes first because the second pass still needs the living trigger. That pass stores a
// new box in the fixture's member, so the expected exit names the new id.
TEST_F(BoxInTrigger, DestroyingEitherExitsWithTheGoneId) {
    for (const bool destroyTrigger : {false, true}) {
        SCOPED_TRACE(destroyTrigger ? "trigger destroyed" : "box destroyed");
        if (destroyTrigger) {
            // Bring the box back in a fresh pair first.
            box = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(0.25f), Motion::Kinematic));
            world->Step(kStep);
            ASSERT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Enter, trigger, box}}));
        }
        // The fixture's members keep the id after the body is destroyed, which lets the exit be
        // compared with it.
        const BodyId gone = destroyTrigger ? trigger : box;
        world->DestroyBody(gone);
        world->Step(kStep);
        EXPECT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Exit, trigger, box}}));
        world->Step(kStep);
        EXPECT_TRUE(world->TriggerEvents().empty()) << Describe(world->TriggerEvents());
    }
}

// Whether a pair reports depends on at least one of its sides being able to move, and it does not
// matter which. Each case gets its own world, so no events carry over.
TEST(Trigger, TwoStaticsNeverReportButAnyMovingSideDoes) {
    struct Case {
        const char* name;
        Motion triggerMotion;
        Motion otherMotion;
        bool otherIsTrigger;
        bool reports;
    };
    const Case cases[] = {
        {"static trigger, static solid", Motion::Static, Motion::Static, false, false},
        {"static trigger, static trigger", Motion::Static, Motion::Static, true, false},
        {"static trigger, kinematic solid", Motion::Static, Motion::Kinematic, false, true},
        {"static trigger, dynamic solid", Motion::Static, Motion::Dynamic, false, true},
        {"kinematic trigger, static solid", Motion::Kinematic, Motion::Static, false, true},
        {"kinematic trigger, kinematic solid", Motion::Kinematic, Motion::Kinematic, false, true},
    };
    for (const Case& c : cases) {
        auto world = CreateBulletPhysics();
        const BodyId trigger = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(1.0f), c.triggerMotion, true));
        BodyDesc other = BoxDesc({0.2f, 0, 0}, glm::vec3(0.25f), c.otherMotion, c.otherIsTrigger);
        other.useGravity = false;  // a dynamic one stays inside
        const BodyId otherId = world->CreateBody(other);
        int steps = 0;
        for (int i = 0; i < 5; ++i) {
            world->Step(kStep);
            // Counts steps with events, not events. A reporting pair gives one enter and four
            // stays, hence 5, and a silent pair gives 0.
            steps += !world->TriggerEvents().empty();
        }
        EXPECT_EQ(steps, c.reports ? 5 : 0) << c.name;
        if (c.reports) {
            EXPECT_EQ(world->TriggerEvents()[0].other, otherId) << c.name;
        }
        EXPECT_EQ(world->TriggerEvents().empty() ? 0 : world->TriggerEvents()[0].trigger,
                  c.reports ? trigger : 0u) << c.name;
    }
}

// One overlap yields two events here, because each body is a trigger and also the other's visitor.
TEST(Trigger, TwoOverlappingMovingTriggersEachReportTheOther) {
    auto world = CreateBulletPhysics();
    const BodyId a = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(1.0f), Motion::Kinematic, true));
    const BodyId b = world->CreateBody(BoxDesc({0.5f, 0, 0}, glm::vec3(1.0f), Motion::Kinematic, true));
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()), Describe({{Kind::Enter, a, b}, {Kind::Enter, b, a}}));
}

// Body b is created before a, so its events come first whatever the names suggest. Only exits are
// grouped by kind: after them an enter may stand between two stays, as the second list shows.
TEST(Trigger, EventsComeExitsFirstThenInTriggerAndBodyOrder) {
    auto world = CreateBulletPhysics();
    const BodyId first = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(1.0f), Motion::Static, true));
    const BodyId second = world->CreateBody(BoxDesc({10, 0, 0}, glm::vec3(1.0f), Motion::Static, true));
    const BodyId b = world->CreateBody(BoxDesc({0.5f, 0, 0}, glm::vec3(0.25f), Motion::Kinematic));
    const BodyId a = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(0.25f), Motion::Kinematic));
    const BodyId c = world->CreateBody(BoxDesc({10, 0, 0}, glm::vec3(0.25f), Motion::Kinematic));
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()),
              Describe({{Kind::Enter, first, b}, {Kind::Enter, first, a}, {Kind::Enter, second, c}}));
    // a hops from the first volume into the second.
    world->SetPose(a, {10.3f, 0, 0}, kIdentity);
    world->Step(kStep);
    EXPECT_EQ(Describe(world->TriggerEvents()),
              Describe({{Kind::Exit, first, a}, {Kind::Stay, first, b}, {Kind::Enter, second, a},
                        {Kind::Stay, second, c}}));
}

// The upper volume spans y from 2.5 to 3.5 and the lower one from -0.5 to 1.5, so the ball,
// resting with its centre at 0.25, ends inside the lower one. The static floor also lies in that
// volume and must not be reported.
TEST(Trigger, ADynamicBodyFallsThroughAndRestingInsideKeepsStaying) {
    auto world = CreateBulletPhysics();
    AddFloor(*world);
    // A volume above the floor the ball falls through, and one around the floor's top.
    const BodyId high = world->CreateBody(BoxDesc({0, 3, 0}, {1, 0.5f, 1}, Motion::Static, true));
    const BodyId low = world->CreateBody(BoxDesc({0, 0.5f, 0}, {1, 1, 1}, Motion::Static, true));
    const BodyId ball = world->CreateBody(SphereDesc({0, 5, 0}, 0.25f, Motion::Dynamic));
    int highEnters = 0, highExits = 0, lowEnters = 0, lowStaysAtEnd = 0;
    for (int i = 0; i < 400; ++i) {  // 8 s: long enough for the ball to fall asleep
        world->Step(kStep);
        for (const TriggerEvent& e : world->TriggerEvents()) {
            EXPECT_EQ(e.other, ball);
            if (e.trigger == high) {
                highEnters += e.kind == Kind::Enter;
                highExits += e.kind == Kind::Exit;
            } else {
                EXPECT_EQ(e.trigger, low);
                lowEnters += e.kind == Kind::Enter;
                // Steps 350 to 399 are 50 steps, each owing one stay even though the ball has come
                // to rest.
                if (i >= 350) lowStaysAtEnd += e.kind == Kind::Stay;
            }
        }
    }
    EXPECT_EQ(highEnters, 1);
    EXPECT_EQ(highExits, 1);
    EXPECT_EQ(lowEnters, 1);
    EXPECT_EQ(lowStaysAtEnd, 50);
    EXPECT_NEAR(PositionOf(*world, ball).y, 0.25f, 0.02f);
}

// At 2 m/s for 150 steps of 0.02 s the way is 6 m. Passing x = 5 therefore shows that the zone,
// which spans 2.5 to 3.5, did not hold the character up.
TEST(Trigger, AWalkingCharacterIsReportedUnderItsBodyIdAndNotBlocked) {
    auto world = CreateBulletPhysics();
    AddFloor(*world);
    const BodyId zone = world->CreateBody(BoxDesc({3, 1, 0}, {0.5f, 1, 2}, Motion::Static, true));
    CharacterDesc desc;
    const CharacterId player = world->CreateCharacter(desc);
    const BodyId playerBody = world->CharacterBody(player);
    ASSERT_NE(playerBody, 0u);
    EXPECT_NE(playerBody, zone);
    world->SetCharacterWalk(player, {2, 0, 0});
    std::vector<Kind> kinds;
    for (int i = 0; i < 150; ++i) {
        world->Step(kStep);
        for (const TriggerEvent& e : world->TriggerEvents()) {
            EXPECT_EQ(e.trigger, zone);
            EXPECT_EQ(e.other, playerBody);
            // Runs of one kind are stored once, so the many stays shrink to one entry. A second
            // enter or an early exit would lengthen the list and fail the comparison.
            if (kinds.empty() || kinds.back() != e.kind) kinds.push_back(e.kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Enter, Kind::Stay, Kind::Exit}));
    EXPECT_GT(world->CharacterFeet(player).x, 5.0f);
}

}  // namespace
}  // namespace hm::test
