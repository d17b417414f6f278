// The shop scene's edges on the real Bullet and Detour: the player and the
// vehicle meet scenery wherever they go, whatever still falls out of the
// world comes back, the closed shop door is solid until the shop is bought,
// and the street's trees, lamps and benches are solid.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game_classes.h"
#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "engine/player/first_person.h"
#include "engine/player/vehicle.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "platform/platform.h"

namespace hm::test {
namespace {

constexpr float kGroundHalf = 60.0f;  // the ground plane spans -60..60 m in x and z

class WorldEdges : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        RegisterEngineClasses();
        RegisterGameClasses();
        physics = CreateBulletPhysics();
        navigation = CreateDetourNavigation();
        world = std::make_unique<World>(hm::Services{physics.get(), navigation.get(), nullptr, {}});
        scenes.AddFolder(HEMLINE_SCENES_DIR);
        world->SetSceneLibrary(&scenes);
        std::string error;
        ASSERT_TRUE(world->LoadSceneNow("GamePlay", error)) << error;
        Seconds(5.5);  // past the loading screen: the player is out
        player = world->FindPath("/Player")->GetComponent<FirstPersonController>();
        car = world->FindPath("/Truck")->GetComponent<VehicleController>();
        ASSERT_TRUE(player && car);
        ASSERT_TRUE(player->IsActiveAndEnabled());
    }
    void TearDown() override { world.reset(); }
    void Seconds(double s) {
        for (long i = 0, n = std::lround(s * 60.0); i < n; ++i) world->Frame(1.0f / 60.0f);
    }
    static bool OnTheGround(const Vec3& p) {
        return p.y > -0.5f && p.y < 1.0f && std::abs(p.x) < kGroundHalf && std::abs(p.z) < kGroundHalf;
    }
    static std::string Str(const Vec3& p) {
        return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    }

    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Navigation> navigation;
    SceneLibrary scenes;
    std::unique_ptr<World> world;
    FirstPersonController* player = nullptr;
    VehicleController* car = nullptr;
};

TEST_F(WorldEdges, WalkingAndDriving500MetresInAnyDirectionStaysOnTheGround) {
    // Twice the usual walking pace so 500 m take 83 s of game time.
    player->walkSpeed = 6.0f;
    for (int dir = 0; dir < 8; ++dir) {
        const float yaw = 45.0f * static_cast<float>(dir);
        SCOPED_TRACE("walking at yaw " + std::to_string(yaw));
        player->Teleport(Vec3(-20.0f, 0.05f, -6.0f), yaw);  // on the street, clear of the shop
        world->input().move = Vec2(0.0f, 1.0f);
        Seconds(500.0 / player->walkSpeed);
        world->input().move = Vec2(0.0f);
        const Vec3 at = player->transform().position();
        EXPECT_TRUE(OnTheGround(at)) << "the player ended at " << Str(at);
    }
    // The player steps aside; the car drives from the middle of the street.
    player->Teleport(Vec3(30.0f, 0.05f, 30.0f), 0.0f);
    car->SetEnabled(true);
    car->acceptInput = car->engineRunning = true;
    for (int dir = 0; dir < 8; ++dir) {
        const float yaw = 45.0f * static_cast<float>(dir);
        SCOPED_TRACE("driving at yaw " + std::to_string(yaw));
        car->transform().SetPosition(Vec3(-20.0f, 0.0f, -9.0f));
        car->transform().SetRotation(AngleAxisDegrees(yaw, kUp));
        world->input().throttle = 1.0f;
        Seconds(500.0 / car->maxSpeed + 3.0);
        world->input().throttle = 0.0f;
        Seconds(2.0);  // braking to a stop
        const Vec3 at = car->transform().position();
        EXPECT_TRUE(OnTheGround(at)) << "the car ended at " << Str(at);
    }
}

TEST_F(WorldEdges, WhatFallsBelowTheWorldComesBackToASafePlace) {
    const Vec3 safe = world->FindPath("/WorldEdge/SafePlace")->transform().position();
    const Vec3 park = world->FindPath("/WorldEdge/CarPark")->transform().position();
    GameObject* crate = world->CreateObject("Crate");
    crate->AddComponent<Rigidbody>();  // first, so the collider's body is made dynamic
    crate->AddComponent<BoxCollider>();
    crate->transform().SetPosition(Vec3(70.0f, 1.0f, 70.0f));  // off the ground: it falls
    player->Teleport(Vec3(80.0f, -40.0f, 80.0f), 90.0f);
    car->transform().SetPosition(Vec3(0.0f, -30.0f, -80.0f));
    Seconds(3.0);
    EXPECT_LT(Distance(player->transform().position(), safe), 1.0f) << Str(player->transform().position());
    EXPECT_LT(Distance(car->transform().position(), park), 0.5f) << Str(car->transform().position());
    const Vec3 c = crate->transform().position();
    EXPECT_LT(std::abs(c.x - safe.x) + std::abs(c.z - safe.z), 1.0f) << Str(c);
    EXPECT_GT(c.y, -0.5f) << "the crate rests on the ground: " << Str(c);
    EXPECT_GE(Log::CountContaining("fell out of the world"), 3);
}

TEST_F(WorldEdges, TheClosedShopDoorBlocksTheWayUntilTheShopIsBought) {
    // From the pavement straight at the doorway (the door is in the front wall at z 0).
    const auto walkIn = [&] {
        player->Teleport(Vec3(0.0f, 0.05f, -2.0f), 0.0f);
        world->input().move = Vec2(0.0f, 1.0f);
        Seconds(3.0);
        world->input().move = Vec2(0.0f);
        return player->transform().position();
    };
    const Vec3 closed = walkIn();
    EXPECT_LT(closed.z, 0.0f) << "walked through the closed door to " << Str(closed);
    GameManager::GM->BuyShop();
    // Buying sends the view to the name sign; name the shop and come back.
    StoreNameHandler& sign = *GameManager::GM->StoreName;
    for (int i = 0; i < 1200 && !sign.IsSave; ++i) Seconds(1.0 / 60.0);
    ASSERT_TRUE(sign.IsSave) << "the name camera reached the sign";
    sign.SaveBtn();
    for (int i = 0; i < 1200 && !player->IsActiveAndEnabled(); ++i) Seconds(1.0 / 60.0);
    ASSERT_TRUE(player->IsActiveAndEnabled()) << "the name camera came back to the player";
    const Vec3 open = walkIn();
    EXPECT_GT(open.z, 2.0f) << "the bought shop's door is open, yet the player stopped at " << Str(open);
}

TEST_F(WorldEdges, StreetTreesLampsAndBenchesAreSolidToTheWalker) {
    // Straight at each one's collider from 2 m on its -z side: the walker may slide round it but
    // never stands inside it (without a collider it walks right through the middle).
    int props = 0;
    for (GameObject* o : world->FindPath("/Scenery")->children()) {
        const std::string& name = o->name();
        if (name.rfind("Tree", 0) != 0 && name.rfind("StreetLamp", 0) != 0 && name.rfind("Bench", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++props;
        const auto* box = o->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr) << "nothing to walk into";
        const glm::mat4 toWorld = o->transform().LocalToWorld(), toLocal = glm::inverse(toWorld);
        const Vec3 centre = o->transform().TransformPoint(box->center);
        player->Teleport(Vec3(centre.x, 0.05f, centre.z - 2.0f), 0.0f);
        world->input().move = Vec2(0.0f, 1.0f);
        float nearest = 1e9f;  // m, across the ground from the walker's middle to the collider
        for (int frame = 0; frame < 120; ++frame) {
            Seconds(1.0 / 60.0);
            const Vec3 at = player->transform().position();
            const Vec3 local(toLocal * glm::vec4(at, 1.0f));
            const Vec3 inside = glm::clamp(local, box->center - box->size * 0.5f, box->center + box->size * 0.5f);
            const Vec3 closest(toWorld * glm::vec4(inside, 1.0f));
            nearest = std::min(nearest, glm::length(Vec2(at.x - closest.x, at.z - closest.z)));
        }
        world->input().move = Vec2(0.0f);
        EXPECT_GT(nearest, 0.1f) << "the walker came to " << nearest << " m of it (0 is inside)";
    }
    EXPECT_EQ(props, 20 + 9 + 4);
}

}  // namespace
}  // namespace hm::test
