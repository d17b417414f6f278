// Frames per second and draw calls of the windowed presenter on a busy shop
// (tests/fixtures/WindowBench.json: 4 walking people, 8 stocked shelves of the
// shop's kit (dress rails and racks, shoe and bag shelves, hat stands), 2
// stitching machines at work, 9 ceiling lamps, a HUD). Needs a display; for the figures in the README:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" ./bench/bench_window
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/game_classes.h"
#include "engine/console/console.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "platform/window/window_runtime.h"

namespace {

const std::string kFixtures = (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures").string();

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
    hm::WindowConfig config;
    config.width = 1280;
    config.height = 720;
    config.frameCap = false;  // measure what the machine does, not the cap
    if (window.Open(config, world, console, nullptr, error) != hm::WindowOpen::Ok) {
        state.SkipWithError(("no window (run under xvfb-run): " + error).c_str());
        return;
    }
    const auto step = [&world](float dt) { world.Frame(dt); };
    for (int i = 0; i < 10; ++i) window.Frame(step, true);  // warm up: shaders, buffers
    for (auto _ : state) window.Frame(step, true);
    const hm::FrameStats& s = window.stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["scene_draw_calls"] = s.sceneDrawCalls;
    state.counters["instances"] = s.instances;
    world.Shutdown();
}
// One run of a fixed count: the window opens once per process.
BENCHMARK(BM_WindowedShopFrame)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
