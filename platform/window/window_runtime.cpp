#include "platform/window/window_runtime.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "engine/console/console.h"
#include "engine/player/first_person.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "platform/window/audio_output.h"
#include "platform/window/gl_renderer.h"
#include "platform/window/sprites.h"
#include "platform/window/textures.h"
#include "platform/window/widget_presenter.h"

namespace hm {
namespace {

constexpr float kFontPixels = 40.0f;          // the atlas size; text scales from it
constexpr float kUiFontPixels = 20.0f;        // console and statistics
constexpr float kStickDeadZone = 0.2f;
constexpr float kStickLookSpeed = 700.0f;     // pixels per second of look at full right stick
constexpr float kMaxRealFrame = 0.25f;        // seconds; a longer gap (a drag of the window) counts as this
constexpr int kSpritePixels = 128;           // atlas cell size; sprites are drawn smaller with mipmaps
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kClickSlop = 6.0f;            // points a click may move and still be a click (not a drag)

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    return std::abs(v) < kStickDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

struct WindowRuntime::Impl {
    WindowConfig config;
    World* world = nullptr;
    Console* console = nullptr;
    AdsService* ads = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool sdlStarted = false;
    bool imguiStarted = false;
    GlRenderer renderer;
    SpriteAtlas sprites;
    GLuint spriteTexture = 0;
    WidgetPresenter widgets;
    AudioOutput audio;
    SDL_GameController* pad = nullptr;
    std::function<void(const std::string&)> previousPrint;

    bool closeRequested = false;
    bool focused = true;
    bool fullscreen = false;
    bool captured = false;  // the mouse turns the view (relative mode)
    bool vsync = false;
    bool shown = false;     // the window is mapped only once its first frame is drawn
    bool closed = false;
    bool audioTried = false;
    std::chrono::steady_clock::time_point quitAsked{};
    std::future<SpriteAtlas> spriteJob;  // built while SDL and GL start
    std::future<void> patternJob;        // the material patterns, likewise
    // Keys held, from the event queue (so injected keys count like real ones).
    bool held[SDL_NUM_SCANCODES] = {};
    // A key let go in the same frame it went down (a quick tap at a low frame
    // rate, or a script's `key`) would be up again before anything looked:
    // its release waits for the next frame, so the press counts once.
    bool downThisFrame[SDL_NUM_SCANCODES] = {};
    static constexpr int kMaxLateReleases = 16;
    SDL_Event lateReleases[kMaxLateReleases] = {};
    int lateReleaseCount = 0;
    // A press on the open view: a drag turns it, a click captures the pointer.
    bool viewPress = false;
    bool viewDrag = false;  // the press began on the open view itself, not on a look area
    float viewTravel = 0.0f;
    PointerState pointer;
    Vec2 libraryMouse{-1.0f};  // where the last mouse event (a finger's made-up one too) put the mouse, for the widget library
    Vec2 mouseLook{0.0f};
    Vec2 lastMouse{-1.0f};
    std::chrono::steady_clock::time_point last;
    FrameStats stats;
    double vsyncCheckSeconds = 0.0;
    long vsyncCheckFrames = 0;

    // The sprite atlas as one texture the widget library draws Images from.
    void UploadSprites() {
        sprites = spriteJob.valid() ? spriteJob.get() : BuildSpriteAtlas(kSpritePixels);
        glGenTextures(1, &spriteTexture);
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprites.width, sprites.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     sprites.rgba.data());
        // Mipmaps only down to where the cells' transparent margins still keep neighbours apart.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        widgets.SetSprites(&sprites, static_cast<uintptr_t>(spriteTexture));
    }

    void SetCaptured(bool on) {
        if (captured == on) return;
        captured = on;
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
        mouseLook = Vec2(0.0f);
        viewPress = false;
    }

    // May the pointer be handed to the walker now?
    bool MayCapture() const {
        return focused && Walking() && !widgets.ConsoleOpen() && !widgets.FullScreenAd() && !ModalUp(*world);
    }

    // Esc or a controller's back button: the console first, else the top
    // panel's close button, else pause (World-side rule, engine/ui/widgets.h).
    void Back() {
        SetCaptured(false);
        if (widgets.ConsoleOpen()) {
            widgets.ToggleConsole();
            return;
        }
        PressBack(*world);
    }

    void QuitAsked() {
        if (!closeRequested) quitAsked = std::chrono::steady_clock::now();
        closeRequested = true;
    }

    // Is there a first-person walker to hand the mouse to?
    bool Walking() const {
        auto* fpc = world->FindComponent<FirstPersonController>();
        return fpc && fpc->IsActiveAndEnabled();
    }

    void ToggleFullscreen() {
        fullscreen = !fullscreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    void PumpEvents(bool interactive) {
        pointer.pressed = pointer.released = false;
        pointer.delta = Vec2(0.0f);
        std::fill(std::begin(downThisFrame), std::end(downThisFrame), false);
        SDL_Event late[kMaxLateReleases];
        const int lateCount = lateReleaseCount;
        std::copy(lateReleases, lateReleases + lateCount, late);
        lateReleaseCount = 0;
        for (int i = 0; i < lateCount; ++i) HandleEvent(late[i], interactive);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_KEYUP && e.key.keysym.scancode < SDL_NUM_SCANCODES &&
                downThisFrame[e.key.keysym.scancode] && lateReleaseCount < kMaxLateReleases) {
                lateReleases[lateReleaseCount++] = e;
                continue;
            }
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode < SDL_NUM_SCANCODES)
                downThisFrame[e.key.keysym.scancode] = true;
            HandleEvent(e, interactive);
        }
    }

    void HandleEvent(SDL_Event& e, bool interactive) {
        bool toImGui = !captured;
        switch (e.type) {
        case SDL_QUIT: QuitAsked(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                focused = false;
                SetCaptured(false);
                std::fill(std::begin(held), std::end(held), false);  // their releases go elsewhere
                viewPress = false;
                widgets.TouchCancel();  // the fingers' lifts may never arrive
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                focused = true;
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                QuitAsked();
            }
            toImGui = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.scancode < SDL_NUM_SCANCODES && interactive) held[e.key.keysym.scancode] = true;
            if (e.key.keysym.sym == SDLK_BACKQUOTE) {
                widgets.ToggleConsole();
                if (widgets.ConsoleOpen()) SetCaptured(false);
                toImGui = false;
            } else if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                ToggleFullscreen();
            } else if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat && interactive) {
                Back();
                toImGui = false;
            } else if (interactive && !e.key.repeat && !ImGui::GetIO().WantTextInput && !widgets.ConsoleOpen() &&
                       PressKey(*world, SDL_GetKeyName(e.key.keysym.sym))) {
                // A context button's key (E, Q, ...) pressed it.
            } else if (interactive && !e.key.repeat && !ImGui::GetIO().WantTextInput && MayCapture()) {
                // Starting to walk hands the mouse to the view, as a click on it does.
                const SDL_Scancode k = e.key.keysym.scancode;
                if (k == SDL_SCANCODE_W || k == SDL_SCANCODE_A || k == SDL_SCANCODE_S || k == SDL_SCANCODE_D ||
                    k == SDL_SCANCODE_UP || k == SDL_SCANCODE_DOWN || k == SDL_SCANCODE_LEFT || k == SDL_SCANCODE_RIGHT)
                    SetCaptured(true);
            }
            break;
        case SDL_KEYUP:
            if (e.key.keysym.scancode < SDL_NUM_SCANCODES) held[e.key.keysym.scancode] = false;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (interactive && (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK ||
                                e.cbutton.button == SDL_CONTROLLER_BUTTON_START))
                Back();
            break;
        case SDL_TEXTINPUT:
            if (e.text.text[0] == '`' && e.text.text[1] == 0) toImGui = false;  // the console key types nothing
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch is routed per finger (touch_router.h). A mouse posing as a finger is the mouse.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !interactive) break;
            const Vec2 size = WindowSize();
            const Vec2 p(e.tfinger.x * size.x, e.tfinger.y * size.y);
            const auto id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) widgets.TouchDown(id, p);
            else if (e.type == SDL_FINGERMOTION) widgets.TouchMove(id, p);
            else widgets.TouchUp(id, p);
            break;
        }
        case SDL_MOUSEMOTION:
            libraryMouse = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            // The mouse SDL makes up from the first finger still reaches the widget
            // library (so a tap focuses a text field) but not the pointer.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (captured) {
                mouseLook += Vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel));
            } else {
                const Vec2 p(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                pointer.delta += p - pointer.position;
                pointer.position = p;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const Vec2 p(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            libraryMouse = p;
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID || captured) break;
            pointer.position = p;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            pointer.down = down;
            if (down) pointer.pressed = true;
            else pointer.released = true;
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!pad) pad = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
            break;
        default: break;
        }
        if (toImGui && interactive) ImGui_ImplSDL2_ProcessEvent(&e);
    }

    // Keys, mouse look, controller and on-screen widgets into the World's Input.
    void FillInput(float dt) {
        Input& in = world->input();
        in.move = Vec2(0.0f);
        in.throttle = in.steer = 0.0f;
        in.brake = false;
        ImGuiIO& io = ImGui::GetIO();
        if (focused && !io.WantTextInput && !widgets.ConsoleOpen() && !widgets.FullScreenAd()) {
            const bool* k = held;
            const float right = (k[SDL_SCANCODE_D] || k[SDL_SCANCODE_RIGHT]) ? 1.0f : 0.0f;
            const float left = (k[SDL_SCANCODE_A] || k[SDL_SCANCODE_LEFT]) ? 1.0f : 0.0f;
            const float fwd = (k[SDL_SCANCODE_W] || k[SDL_SCANCODE_UP]) ? 1.0f : 0.0f;
            const float back = (k[SDL_SCANCODE_S] || k[SDL_SCANCODE_DOWN]) ? 1.0f : 0.0f;
            in.move = Vec2(right - left, fwd - back);
            in.throttle = fwd - back;
            in.steer = right - left;
            in.brake = k[SDL_SCANCODE_SPACE];
        }
        if (pad && focused) {
            in.move += Vec2(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX), -Axis(pad, SDL_CONTROLLER_AXIS_LEFTY));
            in.steer += Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
            in.throttle += Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            in.brake = in.brake || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A);
            mouseLook += Vec2(Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX), -Axis(pad, SDL_CONTROLLER_AXIS_RIGHTY)) *
                         kStickLookSpeed * dt;
        }
        if (glm::length(in.move) > 1.0f) in.move = glm::normalize(in.move);
        in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
        in.steer = std::clamp(in.steer, -1.0f, 1.0f);
        in.look += mouseLook;
        mouseLook = Vec2(0.0f);
    }

    Vec2 WindowSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return Vec2(static_cast<float>(w), static_cast<float>(h));
    }

    // Scene, then widgets, into the back buffer.
    void Render(bool interactive) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The widget library reads the mouse from the device's state, which
        // events sent by a script do not move; where the last mouse event was
        // is where the mouse is (for a real mouse or finger the same point).
        if (!captured && libraryMouse.x >= 0.0f) ImGui::GetIO().MousePos = ImVec2(libraryMouse.x, libraryMouse.y);
        ImGui::NewFrame();
        const Vec2 size = WindowSize();
        widgets.Draw(*world, ads, size, interactive);
        if (captured) {
            ImDrawList* dl = ImGui::GetForegroundDrawList();
            dl->AddCircleFilled(ImVec2(size.x * 0.5f, size.y * 0.5f), 3.0f, IM_COL32(255, 255, 255, 200));
        }
        ImGui::PushFont(ImGui::GetIO().Fonts->Fonts.back());
        widgets.DrawConsole(*console);
        if (config.showStats) widgets.DrawStats(stats.fps, stats.frameMs, stats.drawCalls, stats.sceneDrawCalls);
        if (world->StoreFailing())
            widgets.DrawNotice("Saving failed: your progress is not being saved. Trying again...", size);
        ImGui::PopFont();
        ImGui::Render();

        int fw = 0, fh = 0;
        SDL_GL_GetDrawableSize(window, &fw, &fh);
        renderer.Draw(*world, fw, fh);
        ImDrawData* dd = ImGui::GetDrawData();
        int widgetDraws = 0;
        for (int i = 0; i < dd->CmdListsCount; ++i) widgetDraws += dd->CmdLists[i]->CmdBuffer.Size;
        ImGui_ImplOpenGL3_RenderDrawData(dd);
        stats.sceneDrawCalls = renderer.stats().drawCalls;
        stats.widgetDrawCalls = widgetDraws;
        stats.drawCalls = stats.sceneDrawCalls + widgetDraws;
        stats.instances = renderer.stats().instances;
        stats.shadowInstances = renderer.stats().shadowInstances;
        stats.lamps = renderer.stats().lamps;
        stats.msaa = renderer.samples();  // falls to 0 when the driver refuses the resolve
    }
};

WindowRuntime::WindowRuntime() : impl_(std::make_unique<Impl>()) {}

WindowRuntime::~WindowRuntime() { Close(); }

void WindowRuntime::Close() {
    Impl& w = *impl_;
    if (w.closed) return;
    w.closed = true;
    if (w.quitAsked == std::chrono::steady_clock::time_point{} && w.world && w.world->QuitRequested())
        w.quitAsked = std::chrono::steady_clock::now();  // quit from a script, between frames
    if (w.spriteJob.valid()) w.spriteJob.wait();
    if (w.patternJob.valid()) w.patternJob.wait();
    // The window goes first, so the player sees the quit at once; sound and
    // the rest of the shut-down follow.
    if (w.window) SDL_HideWindow(w.window);
    if (w.console) w.console->print = w.previousPrint;  // it pointed into this window
    if (w.imguiStarted) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        w.imguiStarted = false;
    }
    if (w.pad) SDL_GameControllerClose(w.pad);
    w.pad = nullptr;
    if (w.spriteTexture) glDeleteTextures(1, &w.spriteTexture);
    w.spriteTexture = 0;
    if (w.gl) SDL_GL_DeleteContext(w.gl);
    w.gl = nullptr;
    if (w.window) SDL_DestroyWindow(w.window);
    w.window = nullptr;
    if (w.quitAsked != std::chrono::steady_clock::time_point{})
        Log::Debug("window closed " + std::to_string(static_cast<int>(MsSince(w.quitAsked))) + " ms after quit");
    w.audio.Close();
    if (w.sdlStarted) SDL_Quit();
    w.sdlStarted = false;
}

WindowOpen WindowRuntime::Open(const WindowConfig& config, World& world, Console& console, AdsService* ads,
                               std::string& error) {
    Impl& w = *impl_;
    w.config = config;
    if (w.config.launched == std::chrono::steady_clock::time_point{}) w.config.launched = std::chrono::steady_clock::now();
    // The sprite pictures are plain arithmetic: made while SDL and GL start.
    w.spriteJob = std::async(std::launch::async, [] { return BuildSpriteAtlas(kSpritePixels); });
    w.patternJob = std::async(std::launch::async, [] { PrewarmPatterns(kPatternPixels); });
    w.world = &world;
    w.console = &console;
    w.ads = ads;
    // What the console prints also shows in the in-game console.
    auto previous = console.print;
    w.previousPrint = previous;
    WidgetPresenter* widgets = &w.widgets;
    console.print = [previous, widgets](const std::string& line) {
        if (previous) previous(line);
        widgets->ConsolePrint(line);
    };
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return WindowOpen::NoDisplay;
    }
    w.sdlStarted = true;
    Log::Debug("window: video started " + std::to_string(static_cast<int>(MsSince(w.config.launched))) + " ms after launch");
    // With no display SDL falls back to its offscreen driver; that is no
    // window for a player, unless SDL_VIDEODRIVER asked for it on purpose.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool virtualDriver = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (SDL_GetNumVideoDisplays() < 1 || (virtualDriver && !(asked && *asked))) {
        error = "no display to open a window on";
        return WindowOpen::NoDisplay;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.fullscreen = config.fullscreen;
    w.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(config.width, 64), std::max(config.height, 64), flags);
    if (!w.window) {
        error = std::string("the window could not be opened (") + SDL_GetError() + ")";
        return WindowOpen::NoDisplay;
    }
    w.gl = SDL_GL_CreateContext(w.window);
    if (!w.gl) {
        error = std::string("OpenGL 3.3 core is not available (") + SDL_GetError() + ")";
        return WindowOpen::Failed;
    }
    SDL_GL_MakeCurrent(w.window, w.gl);
    Log::Debug("window: OpenGL context " + std::to_string(static_cast<int>(MsSince(w.config.launched))) + " ms after launch");
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 core is not available (the driver offers " + std::to_string(epoxy_gl_version()) + ")";
        return WindowOpen::Failed;
    }
    w.vsync = config.frameCap && SDL_GL_SetSwapInterval(1) == 0;
    if (!config.frameCap) SDL_GL_SetSwapInterval(0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the game's, not a file beside it
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = 10.0f;
    style.FrameRounding = 8.0f;
    style.GrabRounding = 8.0f;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.08f, 0.1f, 0.14f, 0.94f);
    ImFont* big = nullptr;
    ImFont* ui = nullptr;
    if (FILE* f = std::fopen(kFontPath, "rb")) {
        std::fclose(f);
        big = io.Fonts->AddFontFromFileTTF(kFontPath, kFontPixels);
        ui = io.Fonts->AddFontFromFileTTF(kFontPath, kUiFontPixels);
    }
    if (!big) {
        ImFontConfig cfg;
        cfg.SizePixels = 13.0f;
        big = io.Fonts->AddFontDefault(&cfg);
        ui = io.Fonts->AddFontDefault(&cfg);
        w.widgets.SetFontBaseSize(13.0f);
    } else {
        w.widgets.SetFontBaseSize(kFontPixels);
    }
    io.FontDefault = big;
    (void)ui;
    ImGui_ImplSDL2_InitForOpenGL(w.window, w.gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    w.imguiStarted = true;

    if (w.patternJob.valid()) w.patternJob.get();
    Log::Debug("window: widgets and patterns ready " + std::to_string(static_cast<int>(MsSince(w.config.launched))) + " ms after launch");
    if (!w.renderer.Init(error)) return WindowOpen::Failed;
    w.renderer.SetAntialiasing(config.msaa >= 0 ? config.msaa : w.renderer.software() ? 0 : 4);
    w.stats.msaa = w.renderer.samples();
    Log::Debug("window: " + std::to_string(w.stats.msaa) + " anti-aliasing samples" +
               (w.renderer.software() ? " (software renderer)" : ""));
    Log::Debug("window: renderer ready " + std::to_string(static_cast<int>(MsSince(w.config.launched))) + " ms after launch");
    w.stats.programsFromCache = w.renderer.startup().programsFromCache;
    w.stats.programsCompiled = w.renderer.startup().programsCompiled;
    w.UploadSprites();
    w.last = std::chrono::steady_clock::now();
    return WindowOpen::Ok;
}

bool WindowRuntime::Frame(const std::function<void(float)>& step, bool alwaysStep) {
    Impl& w = *impl_;
    const auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - w.last).count();
    w.last = now;
    dt = std::clamp(dt, 1e-4f, kMaxRealFrame);

    w.PumpEvents(true);
    if (w.closeRequested) return false;

    // The pointer: widgets first. A press on the open 3D view (or a look
    // area) that comes up where it went down is a click and hands the mouse to
    // the walker; one that moves is a drag and turns the view, so an
    // uncaptured mouse looks anywhere on the open view.
    const bool onWidget = w.widgets.Interact(*w.world, w.ads, w.pointer);
    if (w.pointer.pressed && !onWidget && !w.captured) {
        w.viewPress = true;
        w.viewDrag = !w.widgets.OverLookArea(w.pointer.position);  // a look area turns the view itself
        w.viewTravel = 0.0f;
    }
    if (w.viewPress) {
        w.viewTravel += std::abs(w.pointer.delta.x) + std::abs(w.pointer.delta.y);
        if (w.viewDrag && !ModalUp(*w.world)) w.mouseLook += Vec2(w.pointer.delta.x, -w.pointer.delta.y);
        if (w.pointer.released || !w.pointer.down) {
            w.viewPress = false;
            if (w.viewTravel < kClickSlop && w.MayCapture()) w.SetCaptured(true);
        }
    }
    if (w.captured && (!w.MayCapture() || w.widgets.NewButtonPanel())) w.SetCaptured(false);
    w.mouseLook += w.widgets.TouchLook();  // a finger dragged on the open view turns it like the mouse
    w.FillInput(dt);

    if (alwaysStep || w.focused) step(dt);
    w.world->input().EndFrame();
    w.audio.Sync(*w.world);
    if (w.world->QuitRequested()) w.QuitAsked();

    w.Render(true);
    if (!w.shown) {
        // Mapped only now, with its first picture ready: no black window first.
        SDL_ShowWindow(w.window);
        w.shown = true;
    }
    SDL_GL_SwapWindow(w.window);
    if (w.stats.frames == 0) {
        Log::Debug("first frame " + std::to_string(static_cast<int>(MsSince(w.config.launched))) + " ms after launch");
    } else if (!w.audioTried) {
        // Sound is not needed for the first picture: the device opens after it.
        w.audioTried = true;
        std::string why;
        if (!w.audio.Open(why)) Log::Info(why + "; the game runs silent");
    }

    // Pacing: with vsync the swap waits; without it (or when the swap does
    // not really wait, as on a virtual display) hold the frame to the cap.
    const float spent = std::chrono::duration<float>(std::chrono::steady_clock::now() - now).count();
    if (w.vsync && w.vsyncCheckFrames < 60) {
        w.vsyncCheckSeconds += spent;
        if (++w.vsyncCheckFrames == 60 && w.vsyncCheckSeconds / 60.0 < 0.002) w.vsync = false;
    }
    if (w.config.frameCap && !w.vsync) {
        const float target = 1.0f / kFrameCap;
        if (spent < target) std::this_thread::sleep_for(std::chrono::duration<float>(target - spent));
    }

    w.stats.frames++;
    const float k = w.stats.frames < 10 ? 0.5f : 0.05f;
    w.stats.frameMs += (dt * 1000.0f - w.stats.frameMs) * k;
    w.stats.fps = w.stats.frameMs > 0 ? 1000.0f / w.stats.frameMs : 0.0f;
    w.stats.vsync = w.vsync;
    return !w.closeRequested;
}

void WindowRuntime::InjectFinger(FingerPhase phase, int64_t finger, float x, float y) {
    Impl& w = *impl_;
    if (!w.window) return;
    constexpr SDL_TouchID kInjectedTouch = 1;
    SDL_Event e{};
    e.type = phase == FingerPhase::Down ? SDL_FINGERDOWN : phase == FingerPhase::Move ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = kInjectedTouch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = phase == FingerPhase::Up ? 0.0f : 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(w.window);
    SDL_PushEvent(&e);
    // What SDL's touch-to-mouse emulation adds (the game must not take it as a second press).
    const Vec2 size = w.WindowSize();
    const int px = static_cast<int>(x * size.x), py = static_cast<int>(y * size.y);
    SDL_Event m{};
    if (phase == FingerPhase::Move) {
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = e.tfinger.windowID;
        m.motion.which = SDL_TOUCH_MOUSEID;
        m.motion.state = SDL_BUTTON_LMASK;
        m.motion.x = px;
        m.motion.y = py;
    } else {
        m.type = phase == FingerPhase::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        m.button.windowID = e.tfinger.windowID;
        m.button.which = SDL_TOUCH_MOUSEID;
        m.button.button = SDL_BUTTON_LEFT;
        m.button.state = phase == FingerPhase::Down ? SDL_PRESSED : SDL_RELEASED;
        m.button.clicks = 1;
        m.button.x = px;
        m.button.y = py;
    }
    SDL_PushEvent(&m);
}

bool WindowRuntime::InjectKey(const std::string& key, bool down) {
    Impl& w = *impl_;
    const SDL_Keycode code = SDL_GetKeyFromName(key.c_str());
    if (!w.window || code == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = SDL_GetWindowID(w.window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    SDL_PushEvent(&e);
    return true;
}

void WindowRuntime::InjectText(const std::string& text) {
    Impl& w = *impl_;
    if (!w.window) return;
    // One event a character, as a keyboard types; a character never splits.
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.timestamp = SDL_GetTicks();
        e.text.windowID = SDL_GetWindowID(w.window);
        const size_t len = std::min(n, sizeof e.text.text - 1);
        std::memcpy(e.text.text, text.data() + i, len);
        SDL_PushEvent(&e);
        i += n;
    }
}

void WindowRuntime::InjectMouseButton(float x, float y, bool down) {
    Impl& w = *impl_;
    if (!w.window) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = SDL_GetWindowID(w.window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
    SDL_PushEvent(&e);
}

void WindowRuntime::InjectMouseMotion(float x, float y, float dx, float dy) {
    Impl& w = *impl_;
    if (!w.window) return;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = SDL_GetWindowID(w.window);
    e.motion.state = w.pointer.down ? SDL_BUTTON_LMASK : 0;
    e.motion.x = static_cast<int>(x);
    e.motion.y = static_cast<int>(y);
    e.motion.xrel = static_cast<int>(dx);
    e.motion.yrel = static_cast<int>(dy);
    SDL_PushEvent(&e);
}

bool WindowRuntime::PointerCaptured() const { return impl_->captured; }

bool WindowRuntime::OpenUrl(const std::string& url, std::string& why) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    why = SDL_GetError();
    return false;
}

bool WindowRuntime::CloseRequested() const { return impl_->closeRequested; }

const FrameStats& WindowRuntime::stats() const { return impl_->stats; }

bool WindowRuntime::Screenshot(const std::string& path, std::string& error) {
    Impl& w = *impl_;
    if (!w.window) {
        error = "there is no window to take a screenshot of";
        return false;
    }
    w.Render(false);
    int fw = 0, fh = 0;
    SDL_GL_GetDrawableSize(w.window, &fw, &fh);
    if (fw <= 0 || fh <= 0) {
        error = "the window has no area to capture";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(fw) * fh * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; PNG rows top-down.
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = static_cast<size_t>(fw) * 3;
    for (int y = 0; y < fh; ++y)
        std::copy_n(&pixels[static_cast<size_t>(fh - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
    if (!stbi_write_png(path.c_str(), fw, fh, 3, flipped.data(), static_cast<int>(row))) {
        error = "could not write the PNG " + path;
        return false;
    }
    return true;
}

}  // namespace hm
