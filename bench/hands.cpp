// The hands and the furniture on the shipped GamePlay scene with Bullet and
// Detour, the store in memory:
//   - one look-at dispatch (the ray and the buttons) while the player, carrying
//     a box of dresses, looks at a full dress rail: the work of every physics step;
//   - placing a shelf and packing it back, each with the navmesh update that
//     follows (the shelf's obstacle added to or taken from the tile cache).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/game_classes.h"
#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/player/first_person.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "furniture/object_place_controller.h"
#include "interaction/pick_up_handler.h"
#include "interaction/trigger.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm {
namespace {

const std::string kScenes = (std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes").string();

struct Shop {
    std::unique_ptr<PhysicsWorld> physics = CreateBulletPhysics();
    std::unique_ptr<Navigation> navigation = CreateDetourNavigation();
    SceneLibrary scenes;
    std::unique_ptr<World> world;
    PickUpHandler* hands = nullptr;
    trigger* look = nullptr;
    ObjectPlaceController* place = nullptr;
    FirstPersonController* player = nullptr;

    Shop() {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
        world = std::make_unique<World>(Services{physics.get(), navigation.get(), nullptr, {}});
        scenes.AddFolder(kScenes);
        world->SetSceneLibrary(&scenes);
        std::string error;
        if (!world->LoadSceneNow("GamePlay", error)) std::abort();
        Frames(320);
        hands = world->FindComponent<PickUpHandler>();
        look = world->FindComponent<trigger>();
        place = world->FindComponent<ObjectPlaceController>();
        player = world->FindComponent<FirstPersonController>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1.0f / 60.0f);
    }
    ProductShelf* Shelf(int kind, int p) {
        const Transform& at = place->FurniturePosition[0].Position[static_cast<size_t>(p)]->transform();
        GameObject* o = world->Instantiate(StoreInventory::inventory->Furniture(kind)->Template.Get(), at.position(),
                                           at.rotation());
        auto* s = o->GetComponent<ProductShelf>();
        s->ShelfSaveId(0, kind, 0, p);
        place->FurniturePosition[0].PositionLock[static_cast<size_t>(p)] = 1;
        return s;
    }
    void Carry(ProductBox* box) {
        hands->pickupObjects.PickUpObject = box->gameObject();
        hands->PickUpButton();
        Frames(40);
    }
    void LookAt(GameObject* o, float back) {
        const Vec3 c = o->transform().position() + Vec3(0.0f, 0.8f, 0.0f);
        player->Teleport(Vec3(c.x, 0.0f, c.z - back), 0.0f);
        Frames(1);
        player->LookAt(c);
        Frames(2);
    }
};

void BM_LookAtDispatchAtAFullShelf(benchmark::State& state) {
    Shop shop;
    ProductShelf* rail = shop.Shelf(0, 0);
    const Clothes* dress = StoreInventory::inventory->Cloth(1, 0);
    while (rail->ProductCounter < rail->MaxQuantity) {
        const auto n = static_cast<size_t>(rail->ProductCounter);
        rail->PlaceProduct(1, 0, shop.world->Instantiate(dress->Template.Get(), rail->shelf.Parents[n].Get()));
    }
    shop.Carry(StoreInventory::inventory->BoxActive(1, 0, 5, Vec3(0.0f, 0.02f, 3.0f)));
    shop.LookAt(rail->gameObject(), 1.4f);
    if (shop.hands->shelf.Get() != rail) state.SkipWithError("the rail is not looked at");
    for (auto _ : state) shop.look->Dispatch();
}
BENCHMARK(BM_LookAtDispatchAtAFullShelf)->Unit(benchmark::kMicrosecond);

// Each iteration places a shelf and packs it back; what is timed is the press
// (placing: the piece made and set up; packing: the box and the keys) and the
// frame after it, in which the navigation takes the shelf's obstacle into
// the tile cache or out of it and redoes the touched tiles.
void BM_PlaceAShelfAndTheFrameAfter(benchmark::State& state) {
    Shop shop;
    ProductBox* box = StoreInventory::inventory->BoxActive(0, 0, 1, Vec3(0.0f, 0.02f, 3.0f));
    shop.Carry(box);
    for (auto _ : state) {
        ProductShelf* rail = shop.Shelf(0, 2);
        shop.Frames(1);
        state.PauseTiming();
        shop.place->OriObject = rail->gameObject();
        box->Place();
        shop.place->TakeButton();
        shop.Frames(30);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceAShelfAndTheFrameAfter)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PackBackAShelfAndTheFrameAfter(benchmark::State& state) {
    Shop shop;
    ProductBox* box = StoreInventory::inventory->BoxActive(0, 0, 1, Vec3(0.0f, 0.02f, 3.0f));
    shop.Carry(box);
    for (auto _ : state) {
        state.PauseTiming();
        ProductShelf* rail = shop.Shelf(0, 2);
        shop.Frames(30);
        shop.place->OriObject = rail->gameObject();
        box->Place();
        state.ResumeTiming();
        shop.place->TakeButton();
        shop.Frames(1);
    }
}
BENCHMARK(BM_PackBackAShelfAndTheFrameAfter)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
