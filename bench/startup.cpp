// Launch to the menu's first frame, and quit to the window gone, of the real
// game binary in a window. Needs a display; for the figures in the README:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench/bench_startup
// Each iteration starts `hemline` (beside this program's folder, or
// $HEMLINE_BIN) on the Home scene with HEMLINE_DEBUG=1, reads its log as it
// comes, and takes the first-frame time as the wall clock from the start of
// the process to the "first frame" line, and the quit time from the game's
// own "window closed N ms after quit" line (its menu's Quit button pressed);
// exit_ms is the wall clock from that line to the end of the process (the
// game's shut-down and last save, with no window left on screen).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string GameBinary() {
    if (const char* b = std::getenv("HEMLINE_BIN"); b && *b) return b;
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "hemline").string();
}

void BM_LaunchToMenuAndQuit(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "hemline_bench_startup";
    fs::create_directories(dir);
    const fs::path script = dir / "quit.hml";
    std::ofstream(script) << "frames 2\ncall /Menu ZelvoMenu.ClickBtn 4\nframes 1\n";
    const std::string cmd = "HEMLINE_DEBUG=1 '" + GameBinary() + "' --scene Home --save '" + (dir / "save.sqlite3").string() +
                            "' --script '" + script.string() + "' 2>&1";
    double firstFrameMs = 0.0, quitMs = 0.0, exitMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE* game = popen(cmd.c_str(), "r");
        if (!game) {
            state.SkipWithError("cannot start the game");
            return;
        }
        char line[1024];
        double first = -1.0, quit = -1.0;
        std::chrono::steady_clock::time_point closedAt{};
        while (std::fgets(line, sizeof line, game)) {
            const std::string l = line;
            if (first < 0 && l.find("debug: first frame") != std::string::npos)
                first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (const auto at = l.find("debug: window closed "); at != std::string::npos) {
                quit = std::atof(l.c_str() + at + 21);
                closedAt = std::chrono::steady_clock::now();
            }
        }
        const int status = pclose(game);
        exitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closedAt).count();
        if (status != 0 || first < 0 || quit < 0) {
            state.SkipWithError("the game did not reach its menu and quit (run under xvfb-run)");
            return;
        }
        state.SetIterationTime(first / 1000.0);
        firstFrameMs += first;
        quitMs += quit;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_frame_ms"] = firstFrameMs / n;
    state.counters["quit_ms"] = quitMs / n;
    state.counters["exit_ms"] = exitMs / n;
}
BENCHMARK(BM_LaunchToMenuAndQuit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
