#include "app/windowed.h"

#include <cstdio>
#include <string>

#include "app/runtime.h"
#include "platform/window/window_runtime.h"

namespace hm {

namespace {

void AddRenderExpression(Console& console, const WindowRuntime& window) {
    console.AddExpression(
        "render",
        "render:fps | frame_ms | drawcalls | scene_drawcalls | instances | shadow_instances: the last drawn frame; "
        "render:shaders_cached | shaders_compiled: shader programs loaded from the cache or compiled at start",
        [&window](const std::string& arg, std::string& value, std::string& error) {
            const FrameStats& s = window.stats();
            if (arg == "fps") value = std::to_string(s.fps);
            else if (arg == "frame_ms") value = std::to_string(s.frameMs);
            else if (arg == "drawcalls") value = std::to_string(s.drawCalls);
            else if (arg == "scene_drawcalls") value = std::to_string(s.sceneDrawCalls);
            else if (arg == "instances") value = std::to_string(s.instances);
            else if (arg == "shadow_instances") value = std::to_string(s.shadowInstances);
            else if (arg == "shaders_cached") value = std::to_string(s.programsFromCache);
            else if (arg == "shaders_compiled") value = std::to_string(s.programsCompiled);
            else {
                error = "render:" + arg +
                        " is unknown; use fps, frame_ms, drawcalls, scene_drawcalls, instances, shadow_instances, "
                        "shaders_cached or shaders_compiled";
                return false;
            }
            return true;
        });
}

}  // namespace

void RegisterPresenterCommands(Console& console, WindowRuntime* window) {
    // Headless there is nothing to capture: the command says how to get a window.
    console.AddCommand("screenshot FILE", "writes a PNG of the window (windowed runs only)",
                       [window](const Console::Args& a, std::string& error) {
                           if (!window) {
                               error = "screenshot needs a window; this run is --headless (run without --headless, e.g. under xvfb-run)";
                               return false;
                           }
                           return window->Screenshot(a[1], error);
                       });
    if (window) AddRenderExpression(console, *window);
}

int RunWindowed(Runtime& runtime, const Options& options) {
    WindowRuntime window;
    WindowConfig config;
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.fullscreen = options.fullscreen;
    config.showStats = options.showFps;
    std::string error;
    switch (window.Open(config, runtime.world(), runtime.console(), runtime.ads(), error)) {
    case WindowOpen::Ok: break;
    case WindowOpen::NoDisplay:
        std::fprintf(stderr, "hemline: %s; run with --headless to play without a window\n", error.c_str());
        return 2;
    case WindowOpen::Failed:
        std::fprintf(stderr, "hemline: the window cannot draw: %s; run with --headless to play without a window\n",
                     error.c_str());
        return 2;
    }

    Console& console = runtime.console();
    RegisterPresenterCommands(console, &window);

    const auto step = [&runtime](float seconds) { runtime.Frame(seconds); };
    if (!options.script.empty()) {
        // Each console frame is one drawn and presented frame of the window
        // that moves the game by the console's frame length (1/60 s unless the
        // script sets the frame rate), as headless: `wait 5` is 5 s of game
        // time however fast the machine draws, so a script checks the same in both.
        const auto scripted = [&runtime](float) { runtime.Frame(runtime.console().frameSeconds()); };
        runtime.SetFrameDriver([&window, scripted] { window.Frame(scripted, true); });
        return RunScript(console, options.script,
                         [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    }
    while (window.Frame(step, false)) {
    }
    return 0;
}

}  // namespace hm
