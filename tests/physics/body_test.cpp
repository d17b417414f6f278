/*
 * Drives rigid bodies through the Bullet physics world and checks where they end up, how fast they
 * move and what gets logged. Each test makes its own world, creates bodies from descriptions,
 * advances it in fixed steps and reads poses and velocities back by id, so no body is shared
 * between tests. The log is shared, which is why tests that count messages clear it first. Where
 * motion is expected, results are compared with the textbook formula within a tolerance; where a
 * body must hold still, the comparison is exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "physics/physics_helpers.h"

namespace hm::test {
namespace {

TEST(Bodies, KinematicStaysPutUnderGravityWhileADynamicFalls) {
    auto world = CreateBulletPhysics();
    const BodyId kinematic = world->CreateBody(BoxDesc({-2, 5, 0}, glm::vec3(0.5f), Motion::Kinematic));
    const BodyId dynamic = world->CreateBody(BoxDesc({2, 5, 0}, glm::vec3(0.5f), Motion::Dynamic));
    StepFor(*world, 50);  // 1 s of free fall
    EXPECT_EQ(PositionOf(*world, kinematic), glm::vec3(-2, 5, 0));
    EXPECT_EQ(world->GetVelocity(kinematic), glm::vec3(0.0f));
    const glm::vec3 fallen = PositionOf(*world, dynamic);
    // The formula gives a fall of 4.905 m in 1 s. Simulated in steps of 0.02 s with the velocity
    // updated before the position, the fall comes to about 5.0 m, so the tolerance has to cover a
    // gap of roughly 0.1 m.
    EXPECT_NEAR(fallen.y, 5.0f - 0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(world->GetVelocity(dynamic).y, -9.81f, 0.05f);
    EXPECT_NEAR(fallen.x, 2.0f, 1e-4f);
}

TEST(Bodies, SwitchingToKinematicHoldsTheBodyAndBackResumesFalling) {
    auto world = CreateBulletPhysics();
    const BodyId box = world->CreateBody(BoxDesc({0, 10, 0}, glm::vec3(0.5f), Motion::Dynamic));
    StepFor(*world, 20);
    const glm::vec3 held = PositionOf(*world, box);
    EXPECT_LT(held.y, 10.0f);
    world->SetKinematic(box, true);
    // Read before the next step: switching to kinematic must drop the falling speed at once.
    EXPECT_EQ(world->GetVelocity(box), glm::vec3(0.0f));
    StepFor(*world, 30);
    EXPECT_EQ(PositionOf(*world, box), held);
    // Moved by its pose while kinematic, then let go: it falls from there, from rest.
    world->SetPose(box, {1, 8, 0}, kIdentity);
    // This step lets the world take in the new pose. A kinematic body gets a velocity from being
    // moved, and a jump of over a metre in one step would make that a large one, so the check
    // after the release makes sure none of it is handed to the dynamic body.
    world->Step(kStep);
    world->SetKinematic(box, false);
    EXPECT_EQ(world->GetVelocity(box), glm::vec3(0.0f));
    StepFor(*world, 25);
    const glm::vec3 dropped = PositionOf(*world, box);
    EXPECT_NEAR(dropped.x, 1.0f, 1e-4f);
    // 25 steps are 0.5 s, and the 0.25 is that time squared: the fall is about 1.23 m, down to y =
    // 6.77.
    EXPECT_NEAR(dropped.y, 8.0f - 0.5f * 9.81f * 0.25f, 0.1f);
}

TEST(Bodies, AnImpulseThrowsADynamicBody) {
    auto world = CreateBulletPhysics();
    AddFloor(*world);
    BodyDesc floating = SphereDesc({0, 5, 0}, 0.25f, Motion::Dynamic);
    floating.mass = 2.0f;
    // Without gravity the drifter moves only by the impulse, so its height must stay at 5 and its
    // path along x can be checked by itself.
    floating.useGravity = false;
    const BodyId drifter = world->CreateBody(floating);
    BodyDesc thrown = SphereDesc({5, 0.25f, 0}, 0.25f, Motion::Dynamic);
    const BodyId ball = world->CreateBody(thrown);
    StepFor(*world, 10);  // both at rest, possibly settling

    world->ApplyImpulse(drifter, {4, 0, 0});  // 4 N*s on 2 kg
    // An impulse changes the velocity by impulse over mass, 4 / 2 = 2 m/s, and does so before any
    // step is taken.
    EXPECT_NEAR(world->GetVelocity(drifter).x, 2.0f, 1e-4f);
    world->ApplyImpulse(ball, {0, 5, 0});  // 5 m/s up on 1 kg: up about 1.27 m, back in about 1 s
    float highest = 0.0f;
    // The peak is tracked at each step because the ball is nearly back on the floor when the loop
    // ends.
    for (int i = 0; i < 50; ++i) {
        world->Step(kStep);
        highest = std::max(highest, PositionOf(*world, ball).y);
    }
    EXPECT_NEAR(PositionOf(*world, drifter).x, 2.0f, 0.05f);
    EXPECT_NEAR(PositionOf(*world, drifter).y, 5.0f, 1e-4f);
    // The rise is v squared over 2g, 25 / 19.62 = 1.27 m, on top of the resting height of 0.25 m:
    // a peak near 1.52 m.
    EXPECT_NEAR(highest, 0.25f + 25.0f / (2.0f * 9.81f), 0.1f);
    StepFor(*world, 50);
    EXPECT_NEAR(PositionOf(*world, ball).y, 0.25f, 0.02f);

    // Impulses and velocities do nothing to kinematic and static bodies.
    const BodyId kinematic = world->CreateBody(BoxDesc({-5, 1, 0}, glm::vec3(0.5f), Motion::Kinematic));
    world->ApplyImpulse(kinematic, {0, 100, 0});
    world->SetVelocity(kinematic, {0, 100, 0});
    StepFor(*world, 5);
    EXPECT_EQ(PositionOf(*world, kinematic), glm::vec3(-5, 1, 0));
}

TEST(Bodies, SetVelocityMovesADynamicBody) {
    auto world = CreateBulletPhysics();
    BodyDesc desc = SphereDesc({0, 0, 0}, 0.25f, Motion::Dynamic);
    desc.useGravity = false;
    const BodyId ball = world->CreateBody(desc);
    world->SetVelocity(ball, {0, 0, -3});
    EXPECT_EQ(world->GetVelocity(ball), glm::vec3(0, 0, -3));
    StepFor(*world, 50);
    // One second at 3 m/s. The narrow tolerance also means that the speed may not fade noticeably
    // on the way.
    EXPECT_NEAR(PositionOf(*world, ball).z, -3.0f, 0.01f);
}

TEST(Bodies, AMovingKinematicBodyPushesADynamicOne) {
    auto world = CreateBulletPhysics();
    AddFloor(*world);
    const BodyId crate = world->CreateBody(BoxDesc({0, 0.5f, 0}, glm::vec3(0.5f), Motion::Dynamic));
    const BodyId pusher = world->CreateBody(BoxDesc({-2, 0.5f, 0}, {0.5f, 0.5f, 1.0f}, Motion::Kinematic));
    // Letting the crate fall asleep first makes the test cover waking it: the pusher has to set a
    // resting body in motion.
    StepFor(*world, 100);  // the crate settles and sleeps
    for (int i = 1; i <= 100; ++i) {
        world->SetPose(pusher, {-2.0f + 0.03f * float(i), 0.5f, 0.0f}, kIdentity);
        world->Step(kStep);
    }
    // The pusher's velocity was never set. It comes from the change of pose between steps, here
    // 1.5 m/s.
    EXPECT_GT(world->GetVelocity(pusher).x, 1.0f);  // 0.03 m per 0.02 s
    // The pusher ends at x = 1 with its front face at x = 1.5. A crate centre near or beyond that
    // face shows that it was pushed along and not passed through.
    EXPECT_GT(PositionOf(*world, crate).x, 1.5f - 0.05f);
}

TEST(Bodies, AMeshFloorOfTrianglesStopsAFallingSphere) {
    auto world = CreateBulletPhysics();
    BodyDesc floor;
    floor.shape.kind = ShapeKind::Mesh;
    // A 4 x 4 grid of quads, 8 m across, at y = 0, built from 32 triangles.
    for (int z = 0; z <= 4; ++z) {
        // Vertices are stored row by row with x running fastest, so the one at column x and row z
        // has index z * 5 + x.
        for (int x = 0; x <= 4; ++x) floor.shape.vertices.push_back({-4.0f + 2.0f * x, 0.0f, -4.0f + 2.0f * z});
    }
    for (uint32_t z = 0; z < 4; ++z) {
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t i = z * 5 + x;
            // Each quad becomes two triangles: for i = 0 they are 0, 5, 1 and 1, 5, 6. Both are
            // wound so that their normals point up, towards the falling balls.
            floor.shape.indices.insert(floor.shape.indices.end(), {i, i + 5, i + 1, i + 1, i + 5, i + 6});
        }
    }
    const BodyId mesh = world->CreateBody(floor);
    ASSERT_NE(mesh, 0u);
    // One ball on a triangle's inside, one right on a shared vertex.
    const BodyId ball = world->CreateBody(SphereDesc({0.7f, 3, 0.3f}, 0.5f, Motion::Dynamic));
    // x = 2, z = 2 is column 3, row 3 of the grid, vertex 18, where several triangles meet.
    const BodyId onVertex = world->CreateBody(SphereDesc({2, 3, 2}, 0.5f, Motion::Dynamic));
    StepFor(*world, 150);
    EXPECT_NEAR(PositionOf(*world, ball).y, 0.5f, 0.03f);
    EXPECT_NEAR(PositionOf(*world, onVertex).y, 0.5f, 0.03f);
    EXPECT_NEAR(world->GetVelocity(ball).y, 0.0f, 0.05f);
    // Off the mesh there is nothing to stop it.
    const BodyId outside = world->CreateBody(SphereDesc({6, 3, 0}, 0.5f, Motion::Dynamic));
    StepFor(*world, 100);
    // The mesh ends at x = 4, so this ball falls freely for 2 s, nearly 20 m.
    EXPECT_LT(PositionOf(*world, outside).y, -5.0f);
}

TEST(Bodies, BadDescriptionsWarnAndNeverCrash) {
    Log::SetEcho(false);
    auto world = CreateBulletPhysics();
    const float nan = std::nanf("");
    // One bad description and what should come of it. With created false, CreateBody refuses it
    // and returns 0; with created true, the body is made all the same. Either way exactly one
    // warning must contain the given text.
    struct Case {
        const char* name;
        BodyDesc desc;
        bool created;
        const char* warning;
    };
    BodyDesc badIndex;
    badIndex.shape.kind = ShapeKind::Mesh;
    badIndex.shape.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    badIndex.shape.indices = {0, 1, 7};
    BodyDesc partTriangle = badIndex;
    partTriangle.shape.indices = {0, 1};
    // Starts from the mesh with the bad index but gives it valid ones, so that being dynamic is
    // the only thing wrong with it. With two faults in one description, it would be unclear which
    // one was reported.
    BodyDesc movingMesh = badIndex;
    movingMesh.shape.indices = {0, 1, 2};
    movingMesh.motion = Motion::Dynamic;
    BodyDesc noMass = SphereDesc({0, 0, 0}, 0.5f, Motion::Dynamic);
    noMass.mass = 0.0f;
    const Case cases[] = {
        {"position not a number", BoxDesc({nan, 0, 0}, glm::vec3(0.5f), Motion::Static), false, "not a number"},
        {"mesh index past the vertices", badIndex, false, "index 2 is 7"},
        {"mesh with a partial triangle", partTriangle, false, "whole number of triangles"},
        {"moving mesh", movingMesh, true, "can only be static"},
        {"dynamic with no mass", noMass, true, "has mass 0"},
        {"flat box", BoxDesc({0, 0, 0}, {1, 0, 1}, Motion::Static), true, "half extent y"},
        {"sphere without radius", SphereDesc({0, 0, 0}, -1.0f, Motion::Static), true, "radius"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a message from an earlier one cannot satisfy the count.
        Log::Clear();
        const BodyId id = world->CreateBody(c.desc);
        EXPECT_EQ(id != 0, c.created) << c.name;
        EXPECT_EQ(Log::CountContaining(c.warning), 1) << c.name;
    }
    // The bodies that were created despite their bad values must also survive being simulated.
    StepFor(*world, 5);

    // Bad values on a real body are refused and the body stays usable.
    const BodyId box = world->CreateBody(BoxDesc({0, 3, 0}, glm::vec3(0.5f), Motion::Dynamic));
    Log::Clear();
    world->SetPose(box, {nan, 0, 0}, kIdentity);
    world->SetVelocity(box, {0, nan, 0});
    world->ApplyImpulse(box, {0, 0, INFINITY});
    world->Step(std::nanf(""));
    world->Step(-1.0f);
    // The three body calls are each reported once, and the infinite impulse counts as "not a
    // number" too. The two bad time steps have a message of their own.
    EXPECT_EQ(Log::CountContaining("not a number"), 3);
    EXPECT_EQ(Log::CountContaining("step of"), 2);
    world->Step(kStep);
    // A NaN that got into the body would spread through its position on the next step, so a finite
    // height shows that it was kept out.
    EXPECT_TRUE(std::isfinite(PositionOf(*world, box).y));
    // A zero-length rotation counts as none.
    world->SetPose(box, {0, 3, 0}, glm::quat(0, 0, 0, 0));
    glm::vec3 position;
    glm::quat rotation;
    world->GetPose(box, position, rotation);
    EXPECT_NEAR(rotation.w, 1.0f, 1e-6f);
    Log::SetEcho(true);
}

TEST(Bodies, UnknownAndDestroyedIdsAreIgnoredAndNeverReused) {
    auto world = CreateBulletPhysics();
    const BodyId first = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(0.5f), Motion::Dynamic));
    world->DestroyBody(first);
    // Created right after the first was destroyed and from the same description, which is when a
    // recycled id would be most likely to show up.
    const BodyId second = world->CreateBody(BoxDesc({0, 0, 0}, glm::vec3(0.5f), Motion::Dynamic));
    EXPECT_NE(first, second);
    world->DestroyBody(first);  // twice
    EXPECT_NE(PositionOf(*world, second), glm::vec3(7.0f));
    // Three kinds of invalid id: the 0 that stands for no body, one that has been destroyed, and
    // one that was not handed out.
    for (const BodyId id : {BodyId(0), first, BodyId(9999)}) {
        world->SetEnabled(id, false);
        world->SetPose(id, {7, 7, 7}, kIdentity);
        world->SetKinematic(id, true);
        world->ApplyImpulse(id, {1, 1, 1});
        world->SetVelocity(id, {1, 1, 1});
        EXPECT_EQ(world->GetVelocity(id), glm::vec3(0.0f));
        // The outputs start with values that differ from the expected ones, so the checks pass
        // only if GetPose writes the defaults for an unknown id and does not leave its arguments
        // alone.
        glm::vec3 position{5.0f};
        glm::quat rotation{0.0f, 1.0f, 0.0f, 0.0f};
        world->GetPose(id, position, rotation);
        EXPECT_EQ(position, glm::vec3(0.0f));
        EXPECT_EQ(rotation, kIdentity);
        world->DestroyBody(id);
    }
    for (const CharacterId id : {CharacterId(0), CharacterId(9999)}) {
        world->SetCharacterWalk(id, {1, 0, 0});
        world->SetCharacterEnabled(id, false);
        world->TeleportCharacter(id, {1, 1, 1});
        EXPECT_EQ(world->CharacterFeet(id), glm::vec3(0.0f));
        EXPECT_EQ(world->CharacterBody(id), 0u);
        world->DestroyCharacter(id);
    }
    world->Step(kStep);
    EXPECT_TRUE(world->TriggerEvents().empty());
}

TEST(Bodies, SwitchingAStaticBodyWarnsAndLeavesItStatic) {
    Log::SetEcho(false);
    Log::Clear();
    auto world = CreateBulletPhysics();
    const BodyId shelf = world->CreateBody(BoxDesc({0, 2, 0}, glm::vec3(0.5f), Motion::Static));
    // If the call were obeyed, the shelf would turn dynamic and fall during the ten steps below,
    // so the exact position check would catch it.
    world->SetKinematic(shelf, false);
    EXPECT_EQ(Log::CountContaining("is static"), 1);
    StepFor(*world, 10);
    EXPECT_EQ(PositionOf(*world, shelf), glm::vec3(0, 2, 0));
    Log::SetEcho(true);
}

// Same scene and inputs: bit-identical results.
TEST(Bodies, TheSameInputsGiveTheSameResults) {
    const auto simulate = [] {
        auto world = CreateBulletPhysics();
        AddFloor(*world);
        std::vector<BodyId> ids;
        // Boxes at negative x and spheres at positive x are dropped from staggered heights with
        // varied rotations, so they collide and tumble. Such contacts magnify any small difference
        // between two runs.
        for (int i = 0; i < 12; ++i) {
            BodyDesc desc = (i % 2) ? SphereDesc({0.1f * i, 1.0f + 0.9f * i, 0.05f * i}, 0.4f, Motion::Dynamic)
                                    : BoxDesc({-0.1f * i, 1.0f + 0.9f * i, 0.0f}, glm::vec3(0.4f), Motion::Dynamic);
            desc.rotation = glm::angleAxis(0.3f * i, glm::normalize(glm::vec3(1, 2, 3)));
            ids.push_back(world->CreateBody(desc));
        }
        const BodyId sweeper = world->CreateBody(BoxDesc({-4, 0.5f, 0}, {0.3f, 0.5f, 2}, Motion::Kinematic));
        const BodyId zone = world->CreateBody(BoxDesc({2, 0.5f, 0}, glm::vec3(1.0f), Motion::Static, true));
        (void)zone;
        std::vector<float> trace;
        for (int step = 0; step < 200; ++step) {
            // The sweeper moves 0.04 m per step, from x = -4 to about 3.96, right through the
            // fallen bodies and into the trigger zone.
            world->SetPose(sweeper, {-4.0f + 0.04f * step, 0.5f, 0.0f}, kIdentity);
            world->Step(kStep);
            // Recording the number of trigger events at each step compares their timing as well,
            // not just the final poses. The trace ends up with 200 counts and 12 times 7 pose
            // values.
            trace.push_back(float(world->TriggerEvents().size()));
        }
        for (const BodyId id : ids) {
            glm::vec3 p;
            glm::quat q;
            world->GetPose(id, p, q);
            trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return trace;
    };
    EXPECT_EQ(simulate(), simulate());
}

}  // namespace
}  // namespace hm::test
