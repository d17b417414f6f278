#include <gtest/gtest.h>

#include "physics/physics_helpers.h"

namespace hm::test {
namespace {

// m; the controller's sweeps may end up to 4 cm into what they meet (Bullet's
// allowed sweep penetration), floors and walls alike.
constexpr float kFeetTol = 0.05f;
constexpr float kWallTol = 0.05f;

// A floor and a wall whose face is at x = 2.5, running along z.
struct Room : ::testing::Test {
    std::unique_ptr<PhysicsWorld> world = CreateBulletPhysics();
    BodyId floor = AddFloor(*world);
    BodyId wall = world->CreateBody(BoxDesc({3, 1.5f, 0}, {0.5f, 1.5f, 10}, Motion::Static));
    CharacterId player = world->CreateCharacter(CharacterDesc{});  // radius 0.3, height 1.8
};

TEST_F(Room, StandsOnTheFloor) {
    StepFor(*world, 25);
    const glm::vec3 feet = world->CharacterFeet(player);
    EXPECT_NEAR(feet.y, 0.0f, kFeetTol);
    EXPECT_NEAR(feet.x, 0.0f, 1e-3f);
}

TEST_F(Room, GravityBringsItDownAfterATeleport) {
    world->TeleportCharacter(player, {-3, 4, 1});
    EXPECT_NEAR(world->CharacterFeet(player).y, 4.0f, 1e-4f);
    world->Step(kStep);
    EXPECT_LT(world->CharacterFeet(player).y, 4.0f);
    StepFor(*world, 100);
    const glm::vec3 feet = world->CharacterFeet(player);
    EXPECT_NEAR(feet.y, 0.0f, kFeetTol);
    EXPECT_NEAR(feet.x, -3.0f, 1e-3f);
    EXPECT_NEAR(feet.z, 1.0f, 1e-3f);
}

// Standing still it settles, and its settled steps are skipped; whatever
// could move it must still move it at once.
TEST_F(Room, StandingStillItStaysInItsVolumeWalksOnWhenAskedAndFallsWhenItsFloorGoes) {
    const BodyId trigger = world->CreateBody(BoxDesc({0, 1, 0}, {1, 1, 1}, Motion::Static, true));  // stood in
    StepFor(*world, 100);  // settled
    const glm::vec3 rest = world->CharacterFeet(player);
    EXPECT_NEAR(rest.y, 0.0f, kFeetTol);
    StepFor(*world, 50);
    EXPECT_NEAR(glm::distance(world->CharacterFeet(player), rest), 0.0f, 1e-4f);
    EXPECT_FALSE(world->TriggerEvents().empty()) << "still inside the volume: a stay each step";
    (void)trigger;

    // A dynamic box dropped beside it does not stop it from walking after.
    world->CreateBody(BoxDesc({-1, 3, 0}, {0.2f, 0.2f, 0.2f}, Motion::Dynamic));
    StepFor(*world, 100);
    world->SetCharacterWalk(player, {0, 0, 1});
    StepFor(*world, 50);
    EXPECT_GT(world->CharacterFeet(player).z, 0.8f);
    world->SetCharacterWalk(player, {0, 0, 0});
    StepFor(*world, 100);

    // Its floor taken away, it falls.
    world->DestroyBody(floor);
    StepFor(*world, 25);
    EXPECT_LT(world->CharacterFeet(player).y, -0.3f);
}

TEST_F(Room, WalksFreelyAtItsSpeed) {
    world->SetCharacterWalk(player, {-1.5f, 0, 0});
    StepFor(*world, 50);
    const glm::vec3 feet = world->CharacterFeet(player);
    EXPECT_NEAR(feet.x, -1.5f, 0.05f);
    EXPECT_NEAR(feet.z, 0.0f, 1e-3f);
    // Stopping stops it.
    world->SetCharacterWalk(player, {0, 0, 0});
    StepFor(*world, 20);
    EXPECT_NEAR(world->CharacterFeet(player).x, feet.x, 1e-3f);
}

TEST_F(Room, WalksIntoAWallAndStopsAtIt) {
    world->SetCharacterWalk(player, {2, 0, 0});
    StepFor(*world, 150);  // would be 6 m without the wall
    const glm::vec3 feet = world->CharacterFeet(player);
    EXPECT_LE(feet.x, 2.5f - 0.3f + kWallTol);
    EXPECT_GT(feet.x, 2.5f - 0.3f - 0.1f);
    EXPECT_NEAR(feet.z, 0.0f, 0.01f);
    EXPECT_NEAR(feet.y, 0.0f, kFeetTol);
}

TEST_F(Room, SlidesAlongAWallWhenWalkingIntoItAtAnAngle) {
    world->SetCharacterWalk(player, {2, 0, 2});
    StepFor(*world, 100);
    const glm::vec3 feet = world->CharacterFeet(player);
    EXPECT_LE(feet.x, 2.5f - 0.3f + kWallTol);
    EXPECT_GT(feet.z, 2.5f);  // kept moving along the wall after reaching it at z = 2.2
}

TEST_F(Room, KinematicGeometryBlocksToo) {
    world->CreateBody(BoxDesc({-2, 1, 0}, {0.5f, 1, 2}, Motion::Kinematic));
    world->SetCharacterWalk(player, {-2, 0, 0});
    StepFor(*world, 100);
    const glm::vec3 feet = world->CharacterFeet(player);
    EXPECT_GE(feet.x, -1.5f + 0.3f - kWallTol);
    EXPECT_LT(feet.x, -1.5f + 0.3f + 0.1f);
}

TEST_F(Room, ClimbsALowStepButNotAHighOne) {
    // Along -z: a 0.2 m step at z < -1; along +z a 0.6 m block at z > 1.
    world->CreateBody(BoxDesc({0, 0.1f, -4}, {1, 0.1f, 3}, Motion::Static));
    world->CreateBody(BoxDesc({-1, 0.3f, 4}, {0.5f, 0.3f, 3}, Motion::Static));
    const CharacterId climber = player;
    world->TeleportCharacter(climber, {0, 0, 0});
    world->SetCharacterWalk(climber, {0, 0, -1.5f});
    StepFor(*world, 100);
    glm::vec3 feet = world->CharacterFeet(climber);
    EXPECT_LT(feet.z, -2.0f);
    EXPECT_NEAR(feet.y, 0.2f, kFeetTol);

    world->TeleportCharacter(climber, {-1, 0, 0});
    world->SetCharacterWalk(climber, {0, 0, 1.5f});
    StepFor(*world, 100);
    feet = world->CharacterFeet(climber);
    // Its round bottom rides a little onto the edge, but it stays down.
    EXPECT_LT(feet.z, 1.0f - 0.3f + 2.0f * kWallTol);
    EXPECT_NEAR(feet.y, 0.0f, kFeetTol);
}

TEST_F(Room, ADisabledCharacterStaysAndIsNoObstacle) {
    world->SetCharacterWalk(player, {1, 0, 0});
    world->SetCharacterEnabled(player, false);
    StepFor(*world, 50);
    EXPECT_NEAR(world->CharacterFeet(player).x, 0.0f, 1e-4f);
    // A second character walks through where the first one stands.
    CharacterDesc desc;
    desc.position = {-2, 0, 0};
    const CharacterId other = world->CreateCharacter(desc);
    world->SetCharacterWalk(other, {2, 0, 0});
    StepFor(*world, 50);
    EXPECT_NEAR(world->CharacterFeet(other).x, 0.0f, 0.05f);
    // Enabled again it walks on.
    world->SetCharacterEnabled(player, true);
    world->TeleportCharacter(other, {-2, 0, 5});
    StepFor(*world, 50);
    EXPECT_GT(world->CharacterFeet(player).x, 0.8f);
}

TEST_F(Room, TwoCharactersBlockEachOther) {
    CharacterDesc desc;
    desc.position = {-2, 0, 0};
    const CharacterId other = world->CreateCharacter(desc);
    world->SetCharacterWalk(other, {2, 0, 0});
    StepFor(*world, 50);
    EXPECT_LT(world->CharacterFeet(other).x, -0.6f + 0.05f);
    world->DestroyCharacter(other);
    StepFor(*world, 5);
    EXPECT_EQ(world->CharacterFeet(other), glm::vec3(0.0f));
}

}  // namespace
}  // namespace hm::test
