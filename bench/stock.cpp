// The shop's stock on the shipped GamePlay scene with Bullet, Detour and an
// SQLite store in a temporary file, as the game runs it:
//   - loading the shop (navmesh build included) with an empty store, and with
//     32 saved boxes and 6 full shelves brought back; the difference is what
//     the restore costs;
//   - the restore alone: the box register re-creating 32 boxes and 6 shelves
//     set up on their stocked floor places, in an already loaded shop;
//   - one order of 6 cart rows: the frame it runs in, and its store commits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/game_classes.h"
#include "core/game_manager.h"
#include "engine/scene/engine_classes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/physics_service.h"
#include "engine/scene/scene.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "platform/store/sqlite_store.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm {
namespace {

const std::string kScenes = (std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes").string();
constexpr int kBoxes = 32;
constexpr int kShelves = 6;
const int kShelfKinds[kShelves] = {0, 1, 2, 3, 0, 3};
const int kShelfTypes[kShelves] = {1, 1, 3, 4, 1, 2};

struct Shop {
    std::string path = "/tmp/hemline_bench_stock_" + std::to_string(getpid()) + ".sqlite3";
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<PhysicsWorld> physics = CreateBulletPhysics();
    std::unique_ptr<Navigation> navigation = CreateDetourNavigation();
    SceneLibrary scenes;
    std::unique_ptr<World> world;

    explicit Shop(bool stocked) {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
        std::string message;
        store = SqliteStore::Open(path, message);
        Services services;
        services.physics = physics.get();
        services.navigation = navigation.get();
        world = std::make_unique<World>(services);
        std::string error;
        if (!store || !world->prefs().Attach(store.get(), error)) std::fprintf(stderr, "bench_stock: %s\n", error.c_str());
        scenes.AddFolder(kScenes);
        world->SetSceneLibrary(&scenes);
        if (stocked) Stock();
    }
    ~Shop() {
        world->Shutdown();
        world.reset();
        store.reset();
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
    }

    // 32 boxes of clothing in a grid on the shop floor, 6 full shelves.
    void Stock() {
        Prefs& p = world->prefs();
        for (int b = 0; b < kBoxes; ++b) {
            const std::string s = std::to_string(b);
            p.SetInt("IsBoxSpwan" + s, 1);
            p.SetInt("BoxPtype" + s, 1 + b % 4);
            p.SetInt("BoxPindex" + s, b % 3);
            p.SetInt("BoxInQuantity" + s, 10);
            p.SetFloat("BoxXP" + s, -5.0f + 0.7f * static_cast<float>(b % 8));
            p.SetFloat("BoxYP" + s, 0.02f);
            p.SetFloat("BoxZP" + s, 2.0f + 0.6f * static_cast<float>(b / 8));
        }
        p.SetInt("BoxCount", kBoxes);
        for (int s = 0; s < kShelves; ++s) {
            const std::string key = std::to_string(s) + "0" + std::to_string(kShelfKinds[s]);
            p.SetInt("ProductCounter" + key, 12);  // clamped to the shelf's slots
            p.SetInt("Product_Type" + key, kShelfTypes[s]);
            p.SetInt("Product_Index" + key, s % 3);
        }
        std::string error;
        p.Commit(error);
    }

    // The placement's part, until it exists: each shelf set up on its stocked place.
    void PlaceShelves() {
        StoreInventory* inv = StoreInventory::inventory.Get();
        for (int s = 0; s < kShelves; ++s) {
            GameObject* o = world->Instantiate(inv->Furniture(kShelfKinds[s])->Template.Get(),
                                               Vec3(-4.0f + 1.6f * s, 0.02f, 8.0f), QuatIdentity());
            o->GetComponent<ProductShelf>()->ShelfSaveId(0, kShelfKinds[s], 0, s);
        }
    }

    void Load() {
        std::string error;
        if (!world->LoadSceneNow("GamePlay", error)) std::fprintf(stderr, "bench_stock: %s\n", error.c_str());
        world->Frame(1.0f / 60.0f);  // the register restores at the first frame's start
        PlaceShelves();
    }
};

void BM_LoadGamePlay(benchmark::State& state) {
    const bool stocked = state.range(0) != 0;
    Shop shop(stocked);
    for (auto _ : state) shop.Load();
    state.SetLabel(stocked ? "32 saved boxes, 6 full shelves" : "empty store");
    state.counters["boxes"] = static_cast<double>(StoreInventory::inventory->boxObject.Count);
}
BENCHMARK(BM_LoadGamePlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RestoreAlone(benchmark::State& state) {
    Shop shop(true);
    shop.Load();
    for (auto _ : state) {
        state.PauseTiming();
        // Take away what the last restore made, as a scene end would.
        for (GameObject* root : shop.world->Roots())
            if (root->GetComponent<ProductBox>() || root->GetComponent<ProductShelf>()) shop.world->Destroy(root);
        shop.world->Frame(1.0f / 60.0f);
        state.ResumeTiming();
        StoreInventory::inventory->GetValueBox();
        shop.PlaceShelves();
    }
    state.SetLabel("32 boxes and 6 full shelves");
}
BENCHMARK(BM_RestoreAlone)->Unit(benchmark::kMillisecond);

void BM_OrderOfSixRows(benchmark::State& state) {
    Shop shop(false);
    shop.Load();
    World& world = *shop.world;
    StoreInventory& inv = *StoreInventory::inventory;
    uint64_t commits = 0, orders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (GameObject* root : world.Roots())
            if (auto* box = root->GetComponent<ProductBox>()) {
                box->Destroy();
                world.Destroy(root);
            }
        world.Frame(1.0f / 60.0f);
        for (int i = 0; i < 4; ++i) inv.Addcart(0, i);
        inv.Addcart(1, 0);
        inv.Addcart(1, 1);
        GameManager::GM->YourCash = 1000000;
        const uint64_t before = world.prefs().CommitCount();
        state.ResumeTiming();
        inv.OrderButton();
        world.Frame(1.0f / 60.0f);
        state.PauseTiming();
        commits += world.prefs().CommitCount() - before;
        ++orders;
        state.ResumeTiming();
    }
    state.counters["commits_per_order"] = static_cast<double>(commits) / static_cast<double>(orders);
    state.SetLabel("4 furniture rows, 2 raw-material rows, in the frame that runs it");
}
BENCHMARK(BM_OrderOfSixRows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
