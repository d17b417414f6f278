// Production on the shipped GamePlay scene with Bullet, Detour and an SQLite
// store in a temporary file, two machines working at once:
//   - one production step (StartInvoke): the box's count and label, its saved
//     quantity and two raw materials used, so three store writes;
//   - a whole frame of the shop while both machines work, against the same
//     shop with both machines standing free.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/game_classes.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "platform/store/sqlite_store.h"
#include "production/cammond_controller.h"
#include "production/stiching_machine.h"
#include "stock/product_box.h"
#include "stock/store_inventory.h"

namespace hm {
namespace {

// __FILE__ is fixed when the program is compiled, and two steps up from bench/production.cpp give
// the folder that holds scenes. The source tree must therefore still be in place when the
// benchmark runs.
const std::string kScenes = (std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes").string();

// The world is given raw pointers to the services, the store and the scene library, so they are
// declared before it and must outlive it. An entry in machines and the one in the panel's list
// share an index, which Restart relies on.
struct Shop {
    std::unique_ptr<PhysicsWorld> physics = CreateBulletPhysics();
    std::unique_ptr<Navigation> navigation = CreateDetourNavigation();
    // The process id keeps two benchmark processes apart. Shops in one process reuse the same
    // name, hence the removal both before opening and after closing.
    std::string file = "/tmp/hemline_bench_production_" + std::to_string(getpid()) + ".sqlite3";
    std::unique_ptr<SqliteStore> store;
    SceneLibrary scenes;
    std::unique_ptr<World> world;
    CammondController* panel = nullptr;
    StichingMachine* machines[2] = {nullptr, nullptr};

    Shop() {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
        RemoveFiles();
        world = std::make_unique<World>(Services{physics.get(), navigation.get(), nullptr, {}});
        std::string error;
        std::string message;
        store = SqliteStore::Open(file, message);
        // A constructor has no benchmark state to report to, so a failure ends the program here.
        // The prefs are attached before the scene loads, so what it saves meanwhile already goes
        // to this store.
        if (!store || !world->prefs().Attach(store.get(), error)) std::abort();
        scenes.AddFolder(kScenes);
        world->SetSceneLibrary(&scenes);
        if (!world->LoadSceneNow("GamePlay", error)) std::abort();
        Frames(320);
        panel = world->FindComponent<CammondController>();
        auto* place = world->FindComponent<ObjectPlaceController>();
        for (int p = 0; p < 2; ++p) {
            // The place number p goes into the object's PositionIndex, the panel's list and
            // machines alike. The three must agree, because an order names its machine by that
            // number.
            const Transform& at = place->FurniturePosition[1].Position[static_cast<size_t>(p)]->transform();
            GameObject* o = world->Instantiate(StoreInventory::inventory->Furniture(4)->Template.Get(),
                                               at.position(), at.rotation());
            o->GetComponent<ObjectId>()->PositionIndex = p;
            panel->stichingMachine[static_cast<size_t>(p)] = o;
            machines[p] = o->GetComponent<StichingMachine>();
        }
        // 1 << 30 is 1,073,741,824 of each material, so a long run does not end for want of stock.
        // It is half the range of a 32-bit int, which leaves room for what was there before.
        for (int m = 0; m < static_cast<int>(panel->RawMaterialQuantity.size()); ++m)
            panel->AddRawMaterial(m, 1 << 30);
        Frames(2);
    }
    ~Shop() {
        world.reset();
        store.reset();
        RemoveFiles();
    }
    void RemoveFiles() {
        // With write-ahead logging SQLite keeps -wal and -shm files beside the database, so all
        // three go together. Removing a file that does not exist is no error.
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(file + end);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1.0f / 60.0f);
    }
    // The machine's finished box thrown away, and a new order given.
    void Restart(StichingMachine* m, int place) {
        if (ProductBox* box = m->CurrentBox()) {
            box->Destroy();
            world->Destroy(box->gameObject());
        }
        // The reference is cleared so that it does not go on naming the destroyed box. The frame
        // that follows runs the whole shop, so the other machine moves on as well.
        m->Box = Ref<GameObject>();
        Frames(1);
        // ProduceButton is not told the machine or the type, so both are set on the panel first.
        panel->MachineIndex = place;
        panel->Type = 1;
        panel->ProduceButton(0);
    }
};

void BM_ProductionStepTwoMachines(benchmark::State& state) {
    Shop shop;
    for (int p = 0; p < 2; ++p) shop.Restart(shop.machines[p], p);
    int next = 0;
    for (auto _ : state) {
        StichingMachine* m = shop.machines[next];
        if (!m->Working()) {
            state.PauseTiming();
            shop.Restart(m, next);
            state.ResumeTiming();
        }
        m->StartInvoke();
        next = 1 - next;
        // next runs 0, 1, 0, so this holds after every second step, and one untimed frame follows
        // a step of each machine.
        if (next == 0) {
            state.PauseTiming();
            shop.Frames(1);  // the store commits once a frame
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ProductionStepTwoMachines)->Unit(benchmark::kMicrosecond);

void ShopFrames(benchmark::State& state, bool working) {
    Shop shop;
    if (working)
        for (int p = 0; p < 2; ++p) shop.Restart(shop.machines[p], p);
    for (auto _ : state) {
        // An order can run out during the loop, so it is renewed with the clock stopped before the
        // frame is timed. The free shop has the same two machines but is never given an order.
        if (working)
            for (int p = 0; p < 2; ++p)
                if (!shop.machines[p]->Working()) {
                    state.PauseTiming();
                    shop.Restart(shop.machines[p], p);
                    state.ResumeTiming();
                }
        shop.Frames(1);
    }
}
void BM_ShopFrameTwoMachinesWorking(benchmark::State& state) { ShopFrames(state, true); }
void BM_ShopFrameTwoMachinesFree(benchmark::State& state) { ShopFrames(state, false); }
BENCHMARK(BM_ShopFrameTwoMachinesWorking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopFrameTwoMachinesFree)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
