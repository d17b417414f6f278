#pragma once
// The windowed presenter's platform half: an SDL2 window with an OpenGL 3.3
// core context (through libepoxy), Dear ImGui widgets, keyboard/mouse/touch/
// game-controller input, the audio mixer and screenshots. app/windowed.cpp
// drives it; this header names no library types so it can.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hm {

class World;
class Console;
class AdsService;

struct WindowConfig {
    int width = 1280, height = 720;  // points; the drawable may be larger on high-DPI screens
    bool fullscreen = false;
    bool showStats = false;          // frame time and draw calls on screen (--fps)
    bool frameCap = true;            // without vsync, hold frames to kFrameCap fps; off for benchmarks
    // Samples of the 3D view's anti-aliasing (0: none). -1: 4 on a graphics
    // card; none on a software renderer (Mesa's llvmpipe), where 4 samples
    // cost more than twice the frame.
    int msaa = -1;
    std::string title = "Hemline";
    // When the program started: the first frame's and the quit's timings are
    // logged (debug) from it. Default: when Open is called.
    std::chrono::steady_clock::time_point launched{};
};

enum class WindowOpen { Ok, NoDisplay, Failed };

enum class FingerPhase { Down, Move, Up };

struct FrameStats {
    float fps = 0.0f;       // smoothed
    float frameMs = 0.0f;   // smoothed real time between frames
    int drawCalls = 0;      // scene + widgets, last frame
    int sceneDrawCalls = 0;
    int widgetDrawCalls = 0;
    int instances = 0;        // mesh renderers drawn in the view, last frame
    int shadowInstances = 0;  // mesh renderers drawn into the shadow maps (all cascades), last frame
    int lamps = 0;            // point lights lighting the view, last frame
    int programsFromCache = 0;  // shader programs the window loaded from the shader cache at start
    int programsCompiled = 0;   // shader programs it compiled from source at start
    int msaa = 0;               // the 3D view's anti-aliasing samples (0: none)
    long frames = 0;
    bool vsync = false;
};

class WindowRuntime {
public:
    static constexpr float kFrameCap = 120.0f;  // fps when there is no vsync
    WindowRuntime();
    ~WindowRuntime();
    WindowRuntime(const WindowRuntime&) = delete;

    // Opens the window; NoDisplay when there is no screen to open it on.
    WindowOpen Open(const WindowConfig& config, World& world, Console& console, AdsService* ads, std::string& error);
    // One real-time frame: events and input, then step(seconds) unless the
    // window is in the background and alwaysStep is false, then drawing,
    // presenting and frame pacing. False once the window was closed.
    bool Frame(const std::function<void(float)>& step, bool alwaysStep);
    bool CloseRequested() const;
    // Queues a finger event as a touch screen sends it, with the mouse event
    // SDL makes up from a finger; `x`, `y` are 0..1 of the window from its
    // top-left. The next Frame handles it. Drives touch without a device.
    void InjectFinger(FingerPhase phase, int64_t finger, float x, float y);
    // Queues keyboard and mouse events as the devices send them; the next
    // Frame handles them like real input. `key` is an SDL key name ("Escape",
    // "W", "Space"); false when there is no such key. Mouse positions are
    // window points from the top-left; motion carries its relative part too,
    // which is what turns the view while the pointer is captured.
    bool InjectKey(const std::string& key, bool down);
    void InjectMouseButton(float x, float y, bool down);
    void InjectMouseMotion(float x, float y, float dx, float dy);
    // Queues typed text (UTF-8) as a keyboard sends it to the focused field.
    void InjectText(const std::string& text);
    // Is the pointer captured (relative motion turns the view)?
    bool PointerCaptured() const;
    // Closes the window at once (quit): the rest of the shut-down runs after
    // the player has seen it go. The destructor calls it too.
    void Close();
    // Opens an address in the desktop's browser; false with a reason.
    static bool OpenUrl(const std::string& url, std::string& why);
    // Draws the current state again (no step) and writes it as a PNG.
    bool Screenshot(const std::string& path, std::string& error);
    const FrameStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hm
