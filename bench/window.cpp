// Frames per second and draw calls of the windowed presenter, on two shops:
//   - BM_WindowedShopFrame, a busy shop (tests/fixtures/WindowBench.json: 4
//     walking people, 8 stocked shelves of the shop's kit (dress rails and
//     racks, shoe and bag shelves, hat stands), 2 stitching machines at work,
//     9 ceiling lamps, a HUD), drawn only;
//   - BM_WindowedFullShopFrame, the full shop of bench/shop.cpp as the game
//     shows it: the room, sun, lamps, camera and HUD of
//     tests/fixtures/FullShopBench.json, filled from the game's templates
//     (its ShopKit names them): 32 customers of the game's looks walking
//     the navmesh, 24 shelves of the kit with 20 items each, 60 labelled
//     boxes on the floor, on the real Bullet, Detour and an SQLite save in
//     a temporary folder, about 100 saved keys written a frame;
//     world_frame_ms is the World's part of a frame (behaviours, physics,
//     crowd), the rest is drawing and presenting.
// Each is 600 frames after a warm-up. The window opens once per process, so
// run one benchmark per process. Needs a display; for the figures in the README:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24"
//     build/test/bench/bench_window --benchmark_filter=BM_WindowedShopFrame
// and the same with --benchmark_filter=BM_WindowedFullShopFrame (one line each).
// Without a filter the first benchmark runs and the second is skipped with a
// message. HEMLINE_BENCH_SHOT=FOLDER writes FOLDER/<benchmark>.png of the
// last frame, to see what was measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/full_shop.h"
#include "core/game_classes.h"
#include "customers/customer.h"
#include "engine/console/console.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_sync.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "platform/store/sqlite_store.h"
#include "platform/window/window_runtime.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"

namespace hm {

// One kind of shelf of the kit and the goods it is stocked with, each with
// its picture (the shelf's label, a box's) and its clothing type (1 dresses,
// 2 shoes, 3 hats, 4 bags).
struct ShelfKind {
    HM_RECORD(ShelfKind)
    Ref<GameObject> shelf;              // the shelf's template
    std::vector<Ref<GameObject>> goods;  // item templates; a shelf holds one of them
    std::vector<std::string> pictures;  // per good, its sprite id
    std::vector<int> types;             // per good, its clothing type
    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, shelf);
        HM_FIELD(r, goods);
        HM_FIELD(r, pictures);
        HM_FIELD(r, types);
    }
};

// What the full-shop bench fills its room with: the templates it copies.
class ShopKit final : public Behaviour {
    HM_COMPONENT(ShopKit)
public:
    std::vector<ShelfKind> kinds;          // shelf s is of kind s % kinds
    std::vector<Ref<GameObject>> customers;  // customer c looks like c % customers
    Ref<GameObject> box;                   // the loose boxes' template
    int boxQuantity = 10;                  // units in each loose box
    bool Validate(std::string& error) const override {
        if (kinds.empty() || customers.empty() || !box) {
            error = "ShopKit needs kinds, customers and box";
            return false;
        }
        for (size_t k = 0; k < kinds.size(); ++k) {
            const ShelfKind& kind = kinds[k];
            if (!kind.shelf || kind.goods.empty() || kind.pictures.size() != kind.goods.size() ||
                kind.types.size() != kind.goods.size()) {
                error = "ShopKit kinds[" + std::to_string(k) + "] needs a shelf and goods with as many pictures and types";
                return false;
            }
        }
        return true;
    }
    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, kinds);
        HM_FIELD(r, customers);
        HM_FIELD(r, box);
        HM_FIELD(r, boxQuantity);
    }
};

namespace {

using bench::kBoxes;
using bench::kCustomers;
using bench::kItemsPerShelf;
using bench::kShelves;

const std::filesystem::path kRoot = std::filesystem::path(__FILE__).parent_path().parent_path();
const std::string kFixtures = (kRoot / "tests" / "fixtures").string();
const std::string kScenes = (kRoot / "scenes").string();  // the game's templates
constexpr int kFrames = 600;
// An item past a shelf's slots goes before or behind the one in its slot: m
// along the shelf's depth, by how many times round the slots it is.
constexpr float kLayerStep[] = {0.0f, -0.12f, 0.12f};
constexpr float kShelfHeading = 180.0f;  // degrees: every shelf faces the front wall, where the camera stands

bool windowOpened = false;  // SDL and the GL context once per process

// The index of good g among the earlier goods of its type: its product index.
int ProductIndex(const ShelfKind& kind, size_t g) {
    int n = 0;
    for (size_t i = 0; i < g; ++i) n += kind.types[i] == kind.types[g] ? 1 : 0;
    return n;
}

// The full shop from the kit's templates, as the game makes its objects:
// shelves stocked slot by slot under the slots' parents, each label showing
// its goods, boxes given their contents by the box's own SetValue, customers
// copied from their looks and walking.
bool FillShop(World& world, std::string& error) {
    ShopKit* kit = world.FindComponent<ShopKit>();
    if (!kit) {
        error = "FullShopBench has no ShopKit";
        return false;
    }
    for (int s = 0; s < kShelves; ++s) {
        const ShelfKind& kind = kit->kinds[static_cast<size_t>(s) % kit->kinds.size()];
        const size_t g = static_cast<size_t>(s) / kit->kinds.size() % kind.goods.size();
        GameObject* shelf = world.Instantiate(kind.shelf.Get(), bench::ShelfFoot(s),
                                            EulerDegrees(Vec3(0.0f, kShelfHeading, 0.0f)));
        ProductShelf* racks = shelf ? shelf->GetComponent<ProductShelf>() : nullptr;
        if (!racks || racks->shelf.PositionA.empty()) {
            error = "ShopKit: shelf " + std::to_string(s) + " has no ProductShelf with slots";
            return false;
        }
        const size_t slots = racks->shelf.PositionA.size();
        for (int j = 0; j < kItemsPerShelf; ++j) {
            const size_t slot = static_cast<size_t>(j) % slots;
            const float depth = kLayerStep[(static_cast<size_t>(j) / slots) % std::size(kLayerStep)];
            const Transform& marker = racks->shelf.PositionA[slot].Get()->transform();
            const Vec3 at = marker.position() + shelf->transform().rotation() * Vec3(0.0f, 0.0f, depth);
            world.Instantiate(kind.goods[g].Get(), at, marker.rotation(), racks->shelf.Parents[slot].Get());
        }
        if (Image* picture = racks->adtag.ProductImage.Get()) {
            picture->sprite = kind.pictures[g];
            picture->gameObject()->SetActive(true);
        }
    }
    for (int i = 0; i < kBoxes; ++i) {
        const ShelfKind& kind = kit->kinds[static_cast<size_t>(i) % kit->kinds.size()];
        const size_t g = static_cast<size_t>(i) / kit->kinds.size() % kind.goods.size();
        Vec3 foot = bench::BoxCentre(i);
        foot.y = 0.0f;
        // Turned a quarter: the 0.4 m side along the row.
        GameObject* box = world.Instantiate(kit->box.Get(), foot, EulerDegrees(Vec3(0.0f, 90.0f, 0.0f)));
        ProductBox* contents = box ? box->GetComponent<ProductBox>() : nullptr;
        if (!contents) {
            error = "ShopKit: the box template has no ProductBox";
            return false;
        }
        contents->SetValue(i, kind.types[g], ProductIndex(kind, g), kit->boxQuantity);
        if (Image* picture = contents->Image.Get()) picture->sprite = kind.pictures[g];
    }
    for (int c = 0; c < kCustomers; ++c) {
        GameObject* who = world.Instantiate(kit->customers[static_cast<size_t>(c) % kit->customers.size()].Get(),
                                            bench::CustomerStart(c), QuatIdentity());
        if (!who) {
            error = "ShopKit: customer " + std::to_string(c) + " was not made";
            return false;
        }
        // The bench walks them: the game's customer flow (checkout, queue) is not in this room.
        if (auto* flow = who->GetComponent<customer>()) flow->SetEnabled(false);
        who->AddComponent<bench::Shopper>()->index = c;
        who->SetActive(true);
    }
    // The floor with the shelves standing on it, as a load builds it.
    world.System<NavigationSync>()->OnSceneLoaded(world);
    return true;
}

bool OpenWindow(benchmark::State& state, hm::WindowRuntime& window, hm::World& world, hm::Console& console) {
    if (windowOpened) {
        state.SkipWithError("the window opens once per process: run this benchmark alone (--benchmark_filter)");
        return false;
    }
    windowOpened = true;
    hm::WindowConfig config;
    config.width = 1280;
    config.height = 720;
    config.frameCap = false;  // measure what the machine does, not the cap
    std::string error;
    if (window.Open(config, world, console, nullptr, error) != hm::WindowOpen::Ok) {
        state.SkipWithError(("no window (run under xvfb-run): " + error).c_str());
        return false;
    }
    return true;
}

void Report(benchmark::State& state, hm::WindowRuntime& window, const std::string& name) {
    const hm::FrameStats& s = window.stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["scene_draw_calls"] = s.sceneDrawCalls;
    state.counters["instances"] = s.instances;
    state.counters["shadow_instances"] = s.shadowInstances;
    state.counters["lamps"] = s.lamps;
    if (const char* folder = std::getenv("HEMLINE_BENCH_SHOT"); folder && *folder) {
        std::string error;
        const std::string path = std::string(folder) + "/" + name + ".png";
        if (!window.Screenshot(path, error)) state.SkipWithError(("screenshot " + path + ": " + error).c_str());
    }
}

void BM_WindowedShopFrame(benchmark::State& state) {
    hm::RegisterEngineClasses();
    hm::RegisterGameClasses();
    hm::World world;
    hm::SceneLibrary scenes;
    scenes.AddFolder(kFixtures);
    world.SetSceneLibrary(&scenes);
    std::string error;
    if (!world.LoadSceneNow("WindowBench", error)) {
        state.SkipWithError(("WindowBench: " + error).c_str());
        return;
    }
    hm::Console console(world, [] {});
    hm::WindowRuntime window;
    if (!OpenWindow(state, window, world, console)) return;
    const auto step = [&world](float dt) { world.Frame(dt); };
    for (int i = 0; i < 10; ++i) window.Frame(step, true);  // warm up: shaders, buffers
    for (auto _ : state) window.Frame(step, true);
    Report(state, window, "BM_WindowedShopFrame");
    world.Shutdown();
}

void BM_WindowedFullShopFrame(benchmark::State& state) {
    hm::RegisterEngineClasses();
    hm::RegisterGameClasses();
    hm::Register<ShopKit>();
    hm::Register<bench::Shopper>();
    char pattern[] = "/tmp/hemline_bench_window_XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    std::string error;
    {
        auto bullet = CreateBulletPhysics();
        auto detour = CreateDetourNavigation();
        auto store = SqliteStore::Open(folder + "/save.sqlite3", error);
        hm::World world(Services{bullet.get(), detour.get(), nullptr, {}});
        if (!store || !world.prefs().Attach(store.get(), error, Prefs::Writes::OffFrame)) {
            state.SkipWithError(("the save: " + error).c_str());
            return;
        }
        hm::SceneLibrary scenes;
        scenes.AddFolder(kScenes);
        scenes.AddFolder(kFixtures);
        world.SetSceneLibrary(&scenes);
        if (!world.LoadSceneNow("FullShopBench", error) || !FillShop(world, error)) {
            state.SkipWithError(("FullShopBench: " + error).c_str());
            return;
        }
        hm::Console console(world, [] {});
        hm::WindowRuntime window;
        if (!OpenWindow(state, window, world, console)) return;
        // The World's frame timed apart from the drawing and presenting around it.
        std::chrono::steady_clock::duration stepped{};
        const auto step = [&world, &stepped](float dt) {
            const auto t0 = std::chrono::steady_clock::now();
            world.Frame(dt);
            stepped += std::chrono::steady_clock::now() - t0;
        };
        // Warm up: shaders and buffers, and every customer on its way.
        for (int i = 0; i < 60; ++i) window.Frame(step, true);
        stepped = {};
        for (auto _ : state) window.Frame(step, true);
        Report(state, window, "BM_WindowedFullShopFrame");
        state.counters["world_frame_ms"] =
            std::chrono::duration<double, std::milli>(stepped).count() / static_cast<double>(state.iterations());
        world.Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// One run of a fixed count each: the window opens once per process.
BENCHMARK(BM_WindowedShopFrame)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();
BENCHMARK(BM_WindowedFullShopFrame)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
