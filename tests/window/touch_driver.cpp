// Opens a window on a small scene of touch widgets, feeds it finger events
// the way a touch screen does (with SDL's made-up mouse events alongside),
// and checks what the widgets got. Exit status: the number of failed checks;
// 77 when there is no display. Started by window_smoke_test.cpp under xvfb-run.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/console/console.h"
#include "engine/player/first_person.h"
#include "engine/player/vehicle.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "platform/window/window_runtime.h"

namespace {

using namespace hm;

// 1920x1080 reference units in a 1280x720 window: 2/3 of a pixel each.
// Joystick centred at (200, 520) px with an 80 px reach; the look area is the
// right half; the button spans 33..233 x 33..133 px and toggles /Flag; the
// driving control spans 400..600 x 553..687 px.
constexpr const char* kScene = R"({"objects": [
  {"name": "Flag", "components": [{"type": "Activator"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1920, 1080]}], "children": [
    {"name": "Look", "components": [
      {"type": "Rect", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [0, 0]},
      {"type": "LookArea"}]},
    {"name": "Stick", "components": [
      {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [0, 0], "position": [300, 300], "size": [300, 300]},
      {"type": "Joystick", "radius": 120}]},
    {"name": "Tap", "components": [
      {"type": "Rect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [50, -50], "size": [300, 150]},
      {"type": "Button", "label": "Tap", "onClick": [{"target": "/Flag", "component": "Activator", "operation": "Toggle"}]}]},
    {"name": "Gas", "components": [
      {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [600, 50], "size": [300, 200]},
      {"type": "DriveControl", "control": "throttle"}]}
  ]}
]})";

int failures = 0;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
}

std::string Str(Vec2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
bool Near(Vec2 a, Vec2 b, float tolerance) { return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance; }

}  // namespace

int main() {
    Log::SetEcho(false);
    RegisterEngineClasses();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hemline_touch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Touch.json") << kScene;
    SceneLibrary scenes;
    scenes.AddFolder(dir.string());
    World world;
    world.SetSceneLibrary(&scenes);
    std::string error;
    if (!world.LoadSceneNow("Touch", error)) {
        std::fprintf(stderr, "scene: %s\n", error.c_str());
        return 100;
    }
    std::filesystem::remove_all(dir);
    Console console(world, [] {});
    WindowRuntime window;
    WindowConfig config;
    config.width = 1280;
    config.height = 720;
    switch (window.Open(config, world, console, nullptr, error)) {
    case WindowOpen::Ok: break;
    case WindowOpen::NoDisplay: std::fprintf(stderr, "%s\n", error.c_str()); return 77;
    case WindowOpen::Failed: std::fprintf(stderr, "%s\n", error.c_str()); return 101;
    }
    const auto step = [&world](float) { world.Frame(1.0f / 60.0f); };
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) window.Frame(step, true);
    };
    auto finger = [&](FingerPhase phase, int64_t id, float x, float y) { window.InjectFinger(phase, id, x / 1280.0f, y / 720.0f); };
    frames(2);  // laid out

    auto* stick = world.FindComponent<Joystick>();
    auto* look = world.FindComponent<LookArea>();
    auto* gas = world.FindComponent<DriveControl>();
    GameObject* flag = world.FindPath("/Flag");
    if (!stick || !look || !gas || !flag) {
        std::fprintf(stderr, "the scene's widgets are missing\n");
        return 102;
    }

    // Two thumbs at once: the left drives the joystick, the right turns the view.
    finger(FingerPhase::Down, 1, 200, 520);
    finger(FingerPhase::Down, 2, 900, 360);
    frames(1);
    finger(FingerPhase::Move, 1, 240, 520);
    finger(FingerPhase::Move, 2, 930, 350);
    frames(1);
    Check(Near(stick->value, Vec2(0.5f, 0.0f), 0.02f), "joystick under the first finger is " + Str(stick->value));
    Check(Near(look->drag, Vec2(30.0f, 10.0f), 0.5f), "look area under the second finger dragged " + Str(look->drag));

    // A third finger holds the driving control while the other two stay down.
    finger(FingerPhase::Down, 3, 500, 620);
    frames(1);
    Check(gas->held, "driving control not held under the third finger");
    Check(Near(stick->value, Vec2(0.5f, 0.0f), 0.02f), "joystick moved by another finger: " + Str(stick->value));
    finger(FingerPhase::Up, 3, 500, 620);
    frames(1);
    Check(!gas->held, "driving control still held after its finger lifted");

    // A tap presses the button once: the mouse SDL makes up from the finger is not a second press.
    finger(FingerPhase::Down, 4, 130, 80);
    frames(1);
    finger(FingerPhase::Up, 4, 130, 80);
    frames(1);
    Check(!flag->activeSelf(), "the tap did not press the button exactly once");

    // Lifting the joystick finger puts it back; the look finger's drag is its own.
    const Vec2 dragBefore = look->drag;
    finger(FingerPhase::Up, 1, 240, 520);
    frames(1);
    Check(stick->value == Vec2(0.0f), "joystick not back to rest: " + Str(stick->value));
    Check(look->drag == dragBefore, "lifting the joystick finger dragged the view");

    // A finger that slides off the button and back presses nothing.
    finger(FingerPhase::Down, 5, 130, 80);
    frames(1);
    finger(FingerPhase::Move, 5, 330, 80);
    frames(1);
    finger(FingerPhase::Move, 5, 130, 80);
    frames(1);
    finger(FingerPhase::Up, 5, 130, 80);
    frames(1);
    Check(!flag->activeSelf(), "a finger that slid off the button pressed it");
    finger(FingerPhase::Up, 2, 930, 350);
    frames(1);
    std::fprintf(stderr, "%d failed\n", failures);
    return failures;
}
