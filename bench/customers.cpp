// Customers and checkout on the shipped GamePlay scene with Bullet, Detour
// and an SQLite store in a temporary file:
//   - the busy shop: four stocked shelves kept topped up, the pool of eight
//     cycling, the player scanning at the counter twice a second; the frame's
//     mean and worst, with its parts timed apart at the World's seams
//     (FrameProbe): behaviours, physics sync, physics steps, trigger reports,
//     timer, navigation sync with the crowd update, end of frame with the
//     store commit;
//   - the crowd update and the trigger reports with 8, 40 and 100 customers
//     walking the shop floor, driven directly (random destinations).
// Medians of several runs; the machine is shared, so compare within a run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/game_classes.h"
#include "core/game_manager.h"
#include "customers/customer.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/navigation/agents.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "engine/store/prefs_backend.h"
#include "furniture/object_place_controller.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "platform/store/sqlite_store.h"
#include "bench/timed_services.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm {
namespace {

using bench::TimedNavigation;
using bench::TimedPhysics;
using bench::Watch;

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
const std::string kScenes = (std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes").string();

class TimedStore final : public PrefsBackend {
public:
    explicit TimedStore(PrefsBackend& b) : b_(b) {}
    Watch watch;
    std::vector<double> commits;  // µs each
    bool Load(std::map<std::string, PrefValue>& out, std::string& e) override { return b_.Load(out, e); }
    bool Commit(const std::vector<PrefChange>& c, std::string& e) override {
        const auto t0 = Clock::now();
        const bool ok = b_.Commit(c, e);
        const auto d = Clock::now() - t0;
        watch.total += d;
        if (!c.empty()) commits.push_back(Us(d));
        return ok;
    }

private:
    PrefsBackend& b_;
};

// Time between the World's marks, by part.
class PartClock final : public FrameProbe {
public:
    double us[6] = {};
    void Start() { last_ = Clock::now(); }
    void Mark(FramePart done) override {
        const auto now = Clock::now();
        us[static_cast<int>(done)] += Us(now - last_);
        last_ = now;
    }
    double operator[](FramePart p) const { return us[static_cast<int>(p)]; }

private:
    Clock::time_point last_ = Clock::now();
};

struct Shop {
    std::string file = "/tmp/hemline_bench_customers_" + std::to_string(getpid()) + ".sqlite3";
    std::unique_ptr<PhysicsWorld> bullet = CreateBulletPhysics();
    std::unique_ptr<Navigation> detour = CreateDetourNavigation();
    TimedPhysics physics{*bullet};
    TimedNavigation navigation{*detour};
    std::unique_ptr<SqliteStore> sqlite;
    std::unique_ptr<TimedStore> store;
    SceneLibrary scenes;
    std::unique_ptr<World> world;
    std::vector<ProductShelf*> shelves;
    std::vector<std::pair<int, int>> kinds = {{1, 0}, {1, 2}, {3, 1}, {4, 0}};

    Shop() {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
        Remove();
        std::string message, error;
        sqlite = SqliteStore::Open(file, message);
        store = std::make_unique<TimedStore>(*sqlite);
        world = std::make_unique<World>(Services{&physics, &navigation, nullptr, {}});
        if (!sqlite || !world->prefs().Attach(store.get(), error)) std::abort();
        world->prefs().SetInt("BuyBuilding", 1);
        world->prefs().SetInt("FisrtInstall", 1);
        scenes.AddFolder(kScenes);
        world->SetSceneLibrary(&scenes);
        if (!world->LoadSceneNow("GamePlay", error)) std::abort();
        for (int i = 0; i < 320; ++i) world->Frame(kFrame);
        auto* place = world->FindComponent<ObjectPlaceController>();
        const int furniture[4] = {0, 1, 2, 3};
        for (int p = 0; p < 4; ++p) {
            const Transform& at = place->FurniturePosition[0].Position[static_cast<size_t>(p)]->transform();
            GameObject* o = world->Instantiate(StoreInventory::inventory->Furniture(furniture[p])->Template.Get(),
                                               at.position(), at.rotation());
            auto* s = o->GetComponent<ProductShelf>();
            s->ShelfSaveId(0, furniture[p], 0, p);
            shelves.push_back(s);
        }
        world->Frame(kFrame);
        TopUp();
        GameManager::GM->Npc->OpenCloseButton();
        // The player stands in the counter's volume.
        const Vec3 zone = world->FindPath("/Shop/Checkout/PlayerZone")->transform().position();
        world->FindPath("/Player")->transform().SetPosition(zone);
    }
    ~Shop() {
        world.reset();
        store.reset();
        sqlite.reset();
        Remove();
    }
    void Remove() {
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(file + end);
    }
    void TopUp() {
        for (size_t k = 0; k < shelves.size(); ++k) {
            ProductShelf* s = shelves[k];
            if (s->ProductCounter >= 2) continue;
            while (s->ProductCounter < s->MaxQuantity) {
                const auto slot = static_cast<size_t>(s->ProductCounter);
                GameObject* marker = s->shelf.PositionA[slot].Get();
                GameObject* item = world->Instantiate(
                    StoreInventory::inventory->Cloth(kinds[k].first, kinds[k].second)->Template.Get(),
                    marker->transform().position(), marker->transform().rotation(), s->shelf.Parents[slot].Get());
                s->PlaceProduct(kinds[k].first, kinds[k].second, item);
            }
        }
    }
    double nextScan = 0.0;
    void Player() {
        PayBillController& counter = *GameManager::GM->PayBillController;
        const double now = world->time().time;
        if (counter.Serving() && !counter.IsCompleteCircle && now >= nextScan) {
            counter.ScanButton();
            nextScan = now + 0.5;
        }
        TopUp();
    }
};

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / double(v.size());
}
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Measured minutes of the busy shop: 5, or HEMLINE_BENCH_MINUTES (a short
// run under callgrind, say: then one run of each bench, not three).
int BusyMinutes() {
    const char* m = std::getenv("HEMLINE_BENCH_MINUTES");
    const int n = m ? std::atoi(m) : 0;
    return n > 0 ? n : 5;
}

// Five minutes of the busy shop after a minute to fill it.
void BM_BusyShopFrame(benchmark::State& state) {
    std::vector<double> means, worsts, crowd, store, sold;
    std::vector<double> parts[6];
    for (auto _ : state) {
        Shop shop;
        for (int i = 0; i < 60 * 60; ++i) {
            shop.world->Frame(kFrame);
            shop.Player();
        }
        std::vector<double> total;
        PartClock clock;
        shop.world->SetFrameProbe(&clock);
        const int cash0 = GameManager::GM->YourCash;
        const auto n0 = shop.navigation.watch.total, s0 = shop.store->watch.total;
        const int frames = BusyMinutes() * 60 * 60;
        for (int i = 0; i < frames; ++i) {
            const auto t0 = Clock::now();
            clock.Start();
            shop.world->Frame(kFrame);
            total.push_back(Us(Clock::now() - t0));
            shop.Player();
        }
        shop.world->SetFrameProbe(nullptr);
        means.push_back(Mean(total));
        worsts.push_back(*std::max_element(total.begin(), total.end()));
        crowd.push_back(Us(shop.navigation.watch.total - n0) / frames);
        store.push_back(Us(shop.store->watch.total - s0) / frames);
        for (int p = 0; p < 6; ++p) parts[p].push_back(clock.us[p] / frames);
        sold.push_back(GameManager::GM->YourCash - cash0);
    }
    const auto part = [&](FramePart p) { return Median(parts[static_cast<int>(p)]); };
    state.counters["frame_mean_us"] = Median(means);
    state.counters["frame_worst_us"] = Median(worsts);
    state.counters["crowd_update_us"] = Median(crowd);
    state.counters["physics_steps_us"] = part(FramePart::Physics);
    state.counters["store_commit_us"] = Median(store);
    state.counters["behaviours_us"] = part(FramePart::Behaviours);
    state.counters["trigger_reports_us"] = part(FramePart::TriggerReports);
    state.counters["timer_us"] = part(FramePart::Timer);
    // The systems' part without the crowd update: poses into and out of
    // physics, the agents' poses read back.
    state.counters["sync_us"] = part(FramePart::Sync) - Median(crowd);
    state.counters["end_of_frame_other_us"] = part(FramePart::EndOfFrame) - Median(store);
    state.counters["cash_taken"] = Median(sold);  // the same in every run: the shop is seeded
}
int Runs() { return std::getenv("HEMLINE_BENCH_MINUTES") ? 1 : 3; }
BENCHMARK(BM_BusyShopFrame)->Iterations(Runs())->Unit(benchmark::kMillisecond);

// N customer copies walking the shop floor to random points, driven directly.
void BM_CrowdAndTriggers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> crowd, triggers;
    for (auto _ : state) {
        Shop shop;
        GameObject* look = shop.world->FindTemplate("CustomerSlim");
        std::vector<NavAgent*> agents;
        for (int i = 0; i < n; ++i) {
            GameObject* c = shop.world->Instantiate(look, Vec3(-5.0f + 0.5f * float(i % 20), 0.02f, 1.0f + 0.5f * float(i / 20)),
                                                    QuatIdentity());
            c->GetComponent<customer>()->SetEnabled(false);  // walked by the bench, not the flow
            c->SetActive(true);
            agents.push_back(c->GetComponent<NavAgent>());
        }
        GameManager::GM->Npc->OpenCloseButton();  // closed: only the bench's walkers
        const auto step = [&] {
            for (NavAgent* a : agents)
                if (!a->hasDestination() || a->Arrived())
                    a->SetDestination(Vec3(shop.world->random().RangeF(-6.0f, 6.0f), 0.02f,
                                           shop.world->random().RangeF(0.8f, 11.0f)));
            shop.world->Frame(kFrame);
        };
        for (int i = 0; i < 120; ++i) step();
        const int frames = 1200;
        const auto n0 = shop.navigation.watch.total, p0 = shop.physics.watch.total;
        for (int i = 0; i < frames; ++i) step();
        crowd.push_back(Us(shop.navigation.watch.total - n0) / frames);
        triggers.push_back(Us(shop.physics.watch.total - p0) / frames);
    }
    state.counters["crowd_us"] = Median(crowd);
    state.counters["physics_step_with_trigger_pairs_us"] = Median(triggers);
    state.counters["crowd_us_per_agent"] = Median(crowd) / n;
}
BENCHMARK(BM_CrowdAndTriggers)->Arg(8)->Arg(40)->Arg(100)->Iterations(Runs())->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
