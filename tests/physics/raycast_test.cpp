#include <gtest/gtest.h>

#include "physics/physics_helpers.h"

namespace hm::test {
namespace {

constexpr float kTol = 0.01f;  // m

// A near box (face at x = 4.5) and a far one (face at x = 9.5) on the +x axis.
struct TwoBoxes : ::testing::Test {
    std::unique_ptr<PhysicsWorld> world = CreateBulletPhysics();
    BodyId nearBox = world->CreateBody(BoxDesc({5.0f, 0.0f, 0.0f}, glm::vec3(0.5f), Motion::Static));
    BodyId farBox = world->CreateBody(BoxDesc({10.0f, 0.0f, 0.0f}, glm::vec3(0.5f), Motion::Static));
};

TEST_F(TwoBoxes, RayReturnsTheNearestHitWithPointNormalAndDistance) {
    RayHit hit;
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, nearBox);
    EXPECT_NEAR(hit.distance, 4.5f, kTol);
    EXPECT_NEAR(hit.point.x, 4.5f, kTol);
    EXPECT_NEAR(hit.normal.x, -1.0f, kTol);
    EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-4f);

    // From the far side the far box is the nearest.
    ASSERT_TRUE(world->Raycast({20.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, farBox);
    EXPECT_NEAR(hit.distance, 9.5f, kTol);
}

TEST_F(TwoBoxes, MaxDistanceIsRespectedAndDirectionLengthDoesNotMatter) {
    struct Case {
        glm::vec3 direction;
        float maxDistance;
        bool hits;
        float distance;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 4.4f, false, 0.0f},  // stops just short of the near face
        {{1.0f, 0.0f, 0.0f}, 4.6f, true, 4.5f},
        {{3.0f, 0.0f, 0.0f}, 4.6f, true, 4.5f},   // unnormalised direction
        {{0.1f, 0.0f, 0.0f}, 100.0f, true, 4.5f},
        {{0.0f, 1.0f, 0.0f}, 100.0f, false, 0.0f},  // nothing up there
        {{0.0f, 0.0f, 0.0f}, 100.0f, false, 0.0f},  // no direction
        {{1.0f, 0.0f, 0.0f}, 0.0f, false, 0.0f},    // no length
        {{1.0f, 0.0f, 0.0f}, -5.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        RayHit hit;
        const bool hits = world->Raycast({0.0f, 0.0f, 0.0f}, c.direction, c.maxDistance, hit);
        EXPECT_EQ(hits, c.hits) << "max " << c.maxDistance << " dir x " << c.direction.x;
        if (hits && c.hits) {
            EXPECT_NEAR(hit.distance, c.distance, kTol);
            EXPECT_EQ(hit.body, nearBox);
        }
    }
}

TEST_F(TwoBoxes, TriggerInFrontOfASolidIsIgnored) {
    const BodyId trigger =
        world->CreateBody(BoxDesc({2.0f, 0.0f, 0.0f}, glm::vec3(1.0f), Motion::Static, true));
    ASSERT_NE(trigger, 0u);
    RayHit hit;
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, nearBox);
    // Moving triggers are ignored too.
    world->CreateBody(BoxDesc({3.5f, 0.0f, 0.0f}, glm::vec3(0.5f), Motion::Kinematic, true));
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, nearBox);
}

TEST_F(TwoBoxes, DisabledAndDestroyedBodiesAreNotHit) {
    RayHit hit;
    world->SetEnabled(nearBox, false);
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, farBox);
    world->SetEnabled(nearBox, true);
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, nearBox);
    world->DestroyBody(nearBox);
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, farBox);
}

TEST_F(TwoBoxes, PosedBodiesAreHitWhereTheyWerePutBeforeAnyStep) {
    // Static bodies move by their transforms, as the engine moves objects.
    world->SetPose(nearBox, {2.0f, 0.0f, 0.0f}, kIdentity);
    RayHit hit;
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.body, nearBox);
    EXPECT_NEAR(hit.distance, 1.5f, kTol);
    // Turned 45 degrees about y, the box's corner faces the ray.
    world->SetPose(nearBox, {2.0f, 0.0f, 0.0f}, glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    ASSERT_TRUE(world->Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 2.0f - 0.5f * std::sqrt(2.0f), kTol);
}

// The same ray cast again and again (as the look-at ray is, every step) must
// see what a ray cast afresh sees while a kinematic pusher, posed between the
// casts, shoves a sleeping crate under it and the crate slides on by itself.
TEST(Raycast, ARayCastAgainSeesWhatMovedSinceAsAFreshOneDoes) {
    auto world = CreateBulletPhysics();
    const BodyId floor = AddFloor(*world);
    const BodyId crate = world->CreateBody(BoxDesc({0, 0.5f, 0}, glm::vec3(0.5f), Motion::Dynamic));
    const BodyId pusher = world->CreateBody(BoxDesc({-2, 0.5f, 0}, {0.5f, 0.5f, 1.0f}, Motion::Kinematic));
    StepFor(*world, 100);  // the crate settles and sleeps
    const glm::vec3 from{1.2f, 10.0f, 0.0f}, down{0.0f, -1.0f, 0.0f};
    bool sawCrate = false;
    for (int i = 1; i <= 200; ++i) {
        if (i <= 90) world->SetPose(pusher, {-2.0f + 0.04f * float(i), 0.5f, 0.0f}, kIdentity);
        for (int cast = 0; cast < 2; ++cast) {  // after the pose, then after the step
            RayHit again, fresh;
            const bool hitAgain = world->Raycast(from, down, 20.0f, again);
            // A ray never cast before: nudged by a different few micrometres each time.
            const bool hitFresh = world->Raycast(from + glm::vec3(0, 0, 1e-6f * float(2 * i + cast)), down, 20.0f, fresh);
            ASSERT_EQ(hitAgain, hitFresh) << "step " << i;
            ASSERT_EQ(again.body, fresh.body) << "step " << i;
            EXPECT_NEAR(again.distance, fresh.distance, kTol) << "step " << i;
            sawCrate = sawCrate || again.body == crate;
            if (cast == 0) world->Step(kStep);
        }
    }
    EXPECT_TRUE(sawCrate);
    RayHit hit;
    ASSERT_TRUE(world->Raycast({-5.0f, 10.0f, 3.0f}, down, 20.0f, hit));
    EXPECT_EQ(hit.body, floor);
}

// A ray straight down from y = 10 onto each shape standing at the origin.
TEST(Raycast, HitsTheTopOfEveryShapeKind) {
    struct Case {
        const char* name;
        BodyDesc desc;
        float top;
    };
    BodyDesc capsule;
    capsule.shape.kind = ShapeKind::Capsule;
    capsule.shape.radius = 0.3f;
    capsule.shape.height = 2.0f;
    BodyDesc scaledBox = BoxDesc({0, 0, 0}, glm::vec3(0.5f), Motion::Static);
    scaledBox.scale = {1.0f, 3.0f, 1.0f};
    BodyDesc offsetBox = BoxDesc({0, 0, 0}, glm::vec3(0.5f), Motion::Static);
    offsetBox.shape.center = {0.0f, 1.0f, 0.0f};
    BodyDesc mesh;
    mesh.shape.kind = ShapeKind::Mesh;
    mesh.shape.vertices = {{-1, 0.25f, -1}, {1, 0.25f, -1}, {1, 0.25f, 1}, {-1, 0.25f, 1}};
    mesh.shape.indices = {0, 2, 1, 0, 3, 2};
    BodyDesc dynamicSphere = SphereDesc({0, 0, 0}, 0.75f, Motion::Dynamic);
    const Case cases[] = {
        {"box", BoxDesc({0, 0, 0}, {0.5f, 0.7f, 0.5f}, Motion::Static), 0.7f},
        {"sphere", SphereDesc({0, 0, 0}, 0.4f, Motion::Static), 0.4f},
        {"capsule, caps included in height", capsule, 1.0f},
        {"box scaled 3 on y", scaledBox, 1.5f},
        {"box centred 1 m up", offsetBox, 1.5f},
        {"mesh square", mesh, 0.25f},
        {"dynamic sphere", dynamicSphere, 0.75f},
    };
    for (const Case& c : cases) {
        auto world = CreateBulletPhysics();
        const BodyId id = world->CreateBody(c.desc);
        ASSERT_NE(id, 0u) << c.name;
        RayHit hit;
        ASSERT_TRUE(world->Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, hit)) << c.name;
        EXPECT_EQ(hit.body, id) << c.name;
        EXPECT_NEAR(hit.point.y, c.top, kTol) << c.name;
        EXPECT_NEAR(hit.normal.y, 1.0f, kTol) << c.name;
    }
}

TEST(Raycast, CharactersAreNotHit) {
    auto world = CreateBulletPhysics();
    const BodyId floor = AddFloor(*world);
    CharacterDesc desc;
    world->CreateCharacter(desc);
    RayHit hit;
    ASSERT_TRUE(world->Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, hit));
    EXPECT_EQ(hit.body, floor);
    EXPECT_NEAR(hit.point.y, 0.0f, kTol);
}

}  // namespace
}  // namespace hm::test
