/*
 * Puts a window around a Runtime and runs the game through it until the script, the bot or the
 * player is done. RunWindowed opens the window first, then registers the console commands that act
 * on it, then takes one of three loops: script, autoplay or plain play. In each of them the
 * window's Frame is given a callback that moves the game, so drawing and simulation advance
 * together. The commands and the frame driver refer to the window, which is a local of
 * RunWindowed, so they may be used only while that call is running.
 */
#include "app/windowed.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/autoplay.h"
#include "app/runtime.h"
#include "engine/core/parse.h"
#include "platform/window/window_runtime.h"

namespace hm {

namespace {

// The lambda keeps a reference to the window and reads its stats anew on each query, so the window
// has to outlive every use of the expression.
void AddRenderExpression(Console& console, const WindowRuntime& window) {
    console.AddExpression(
        "render",
        "render:fps | frame_ms | drawcalls | scene_drawcalls | instances | shadow_instances | lamps: the last drawn frame; "
        "render:shaders_cached | shaders_compiled: shader programs loaded from the cache or compiled at start; "
        "render:msaa: the 3D view's anti-aliasing samples (0: none)",
        [&window](const std::string& arg, std::string& value, std::string& error) {
            const FrameStats& s = window.stats();
            if (arg == "fps") value = std::to_string(s.fps);
            else if (arg == "frame_ms") value = std::to_string(s.frameMs);
            else if (arg == "drawcalls") value = std::to_string(s.drawCalls);
            else if (arg == "scene_drawcalls") value = std::to_string(s.sceneDrawCalls);
            else if (arg == "instances") value = std::to_string(s.instances);
            else if (arg == "shadow_instances") value = std::to_string(s.shadowInstances);
            else if (arg == "lamps") value = std::to_string(s.lamps);
            else if (arg == "shaders_cached") value = std::to_string(s.programsFromCache);
            else if (arg == "shaders_compiled") value = std::to_string(s.programsCompiled);
            else if (arg == "msaa") value = std::to_string(s.msaa);
            else {
                // The names stand in three places: the help text, the chain of comparisons and
                // this message. A new one has to be added to all three.
                error = "render:" + arg +
                        " is unknown; use fps, frame_ms, drawcalls, scene_drawcalls, instances, shadow_instances, lamps, "
                        "shaders_cached, shaders_compiled or msaa";
                return false;
            }
            return true;
        });
}

// Keys and the mouse as the devices send them, through the window's event
// queue: what a script does this way goes the same road as a player's input.
void AddInputCommands(Console& console, WindowRuntime& window) {
    console.AddCommand(
        "key NAME [down|up]",
        "sends a key through the window's events: press (down and up) or hold/release; NAME as SDL names keys (esc, w, space, left)",
        [&window](const Console::Args& a, std::string& error) {
            // Checked before anything is sent: with a misspelt third word both flags below would
            // be false, and the command would succeed without sending an event.
            if (a.size() == 3 && a[2] != "down" && a[2] != "up") {
                error = "usage: key NAME [down|up]";
                return false;
            }
            const std::string name = a[1] == "esc" ? "Escape" : a[1] == "back" ? "Escape" : a[1];
            // Without a third word both flags are set. "key w" sends down then up, while "key w
            // down" sends only the down and leaves the key held until a later "key w up".
            const bool down = a.size() == 2 || a[2] == "down", up = a.size() == 2 || a[2] == "up";
            // The down goes first, and if it is refused the up is not tried.
            if ((down && !window.InjectKey(name, true)) || (up && !window.InjectKey(name, false))) {
                error = "no key named \"" + a[1] + "\"";
                return false;
            }
            return true;
        });
    console.AddCommand(
        "mouse click X Y | mouse down X Y | mouse up X Y | mouse move X Y [DX] [DY]",
        "sends mouse events through the window's events (window points from the top-left; DX DY: relative motion)",
        [&window](const Console::Args& a, std::string& error) {
            const char* usage = "usage: mouse click X Y | mouse down X Y | mouse up X Y | mouse move X Y [DX DY]";
            float v[4] = {0, 0, 0, 0};
            // The count of words after the verb: "mouse move 10 20 3 4" has six words, so n is 4
            // and v becomes {10, 20, 3, 4}.
            const size_t n = a.size() >= 2 ? a.size() - 2 : 0;
            const bool move = a.size() >= 2 && a[1] == "move";
            // Besides the usage, this bounds n to 2 or 4, which keeps the loop below inside the
            // four elements of v.
            if (a.size() < 4 || (!move && n != 2) || (move && n != 2 && n != 4)) {
                error = usage;
                return false;
            }
            for (size_t i = 0; i < n; ++i) {
                if (!ParseFloat(a[i + 2], v[i])) {
                    error = "\"" + a[i + 2] + "\" is not a number";
                    return false;
                }
            }
            if (a[1] == "click") {
                window.InjectMouseButton(v[0], v[1], true);
                window.InjectMouseButton(v[0], v[1], false);
            } else if (a[1] == "down" || a[1] == "up") {
                window.InjectMouseButton(v[0], v[1], a[1] == "down");
            } else if (move) {
                // With only X and Y given, the last two values are still the zeros they started
                // as, so no relative motion is sent.
                window.InjectMouseMotion(v[0], v[1], v[2], v[3]);
            } else {
                // An unknown verb followed by two valid numbers gets past the count check and ends
                // here.
                error = usage;
                return false;
            }
            return true;
        });
    console.AddCommand("keys TEXT", "types TEXT through the window's events into the focused input field, as a keyboard does",
                       [&window](const Console::Args& a, std::string&) {
                           window.InjectText(a[1]);
                           return true;
                       });
    console.AddExpression("pointer", "pointer, captured or free: whether the mouse turns the view",
                          [&window](const std::string&, std::string& v, std::string&) {
                              v = window.PointerCaptured() ? "captured" : "free";
                              return true;
                          });
}

}  // namespace

// The pointer may be null and is tested when the command runs, so "screenshot" exists in both
// kinds of run. The render expression needs a real window and is left out without one.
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

// Returns 2 when the window cannot be opened, the script's status for a script, the bot's result
// for autoplay, and 0 after plain play.
int RunWindowed(Runtime& runtime, const Options& options, std::chrono::steady_clock::time_point launched) {
    WindowRuntime window;
    WindowConfig config;
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.fullscreen = options.fullscreen;
    config.showStats = options.showFps;
    config.msaa = options.msaa;
    config.launched = launched;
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
    // Both failure cases above have returned by now, so the console gets commands only for an open
    // window. They must be in place before RunScript, whose lines may use them.
    RegisterPresenterCommands(console, &window);
    AddInputCommands(console, window);

    const auto step = [&runtime](float seconds) { runtime.Frame(seconds); };
    if (!options.script.empty()) {
        // Each console frame is one drawn and presented frame of the window
        // that moves the game by the console's frame length (1/60 s unless the
        // script sets the frame rate), as headless: `wait 5` is 5 s of game
        // time however fast the machine draws, so a script checks the same in both.
        const auto scripted = [&runtime](float) { runtime.Frame(runtime.console().frameSeconds()); };
        // The console calls whatever driver the Runtime holds at that moment, so replacing it here
        // takes effect although the console was built earlier. The callback is copied in, and it
        // ignores the seconds the window passes it.
        runtime.SetFrameDriver([&window, scripted] { window.Frame(scripted, true); });
        const int status = RunScript(console, options.script,
                                     [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        window.Close();
        return status;
    }
    // A script takes precedence: when both are given, the branch above has already returned.
    if (options.autoplay) {
        // The bot acts before each drawn frame, in real time: watchable.
        AutoplayRun run(runtime, options);
        const auto played = [&run](float seconds) { run.Frame(seconds); };
        // The bot's state is tested first, so no further frame is drawn once it has stopped. A
        // false from the window's Frame ends the loop as well.
        while (!run.Stopped() && window.Frame(played, false)) {
        }
        window.Close();
        return run.Finish();
    }
    while (window.Frame(step, false)) {
    }
    window.Close();  // at once; the game's shut-down (last save included) follows
    return 0;
}

}  // namespace hm
