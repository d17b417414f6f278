#pragma once
// Draws the World's widget tree with Dear ImGui and turns the pointer into
// presses: every Canvas shown in the hierarchy, lower sortOrder first, each
// in scene order, laid out from its Rects (see widget_layout.h). Also draws
// the ads service's screen, the in-game console and the frame statistics.
// Must run between ImGui::NewFrame and ImGui::Render; no library types here.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "platform/window/touch_router.h"
#include "platform/window/widget_layout.h"

namespace hm {

class World;
class Console;
class Component;
class AdsService;
struct SpriteAtlas;

// The mouse as the presenter saw it this frame, in window points, y down
// (fingers go through the Touch calls instead).
struct PointerState {
    Vec2 position{-1.0f};
    Vec2 delta{0.0f};
    bool down = false;      // held
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
};

class WidgetPresenter {
public:
    // Mouse and finger interaction with last frame's layout: button presses,
    // joystick values, look drags, driving controls, the ad's close button.
    // Runs before the World's frame so the frame sees what the player did.
    // Returns true when the pointer went down on a widget (so the view must not turn).
    bool Interact(World& world, AdsService* ads, const PointerState& pointer);
    // Builds this frame's ImGui draw lists and the layout for the next Interact.
    // `interactive` false (a screenshot redraw) leaves every field alone.
    void Draw(World& world, AdsService* ads, Vec2 windowSize, bool interactive);
    // True while a full-screen ad covers the game.
    bool FullScreenAd() const { return fullScreenAd_; }
    // True when a panel with interactable buttons appeared this frame (the
    // pointer is given back to the player).
    bool NewButtonPanel() const { return newButtonPanel_; }
    // Is the point over something the pointer would hit (a panel, image,
    // button, field, joystick)? Last frame's layout.
    bool OverWidget(Vec2 p) const;
    bool OverLookArea(Vec2 p) const;

    // Fingers, each on its own (window points, y down), hit-tested against
    // last frame's layout; Interact applies what they did. Touch never goes
    // through the pointer, so a joystick and a look drag work at once.
    void TouchDown(int64_t finger, Vec2 p);
    void TouchMove(int64_t finger, Vec2 p);
    void TouchUp(int64_t finger, Vec2 p);
    void TouchCancel() { touch_.CancelAll(); }
    // Motion of a finger dragged on the open 3D view, as of the last
    // Interact: points, y up (added to the view's turn like mouse motion).
    Vec2 TouchLook() const { return touchLook_; }

    // The in-game console (backquote toggles it).
    void ToggleConsole() { consoleOpen_ = !consoleOpen_; focusConsoleInput_ = consoleOpen_; }
    bool ConsoleOpen() const { return consoleOpen_; }
    void ConsolePrint(const std::string& line);
    void DrawConsole(Console& console);
    // Frame time and draw calls, top left.
    void DrawStats(float fps, float frameMs, int drawCalls, int sceneDraws);
    // A line across the top of the screen that stays while it is passed.
    void DrawNotice(const char* text, Vec2 windowSize);

    // Font: size in pixels the atlas was built at (text is scaled from it).
    void SetFontBaseSize(float px) { fontBase_ = px; }
    // The sprite pictures and the widget library's texture handle they were
    // uploaded as (must outlive the presenter's drawing). Without them, or
    // for an unknown or empty sprite id, an Image is a plain coloured fill.
    void SetSprites(const SpriteAtlas* atlas, uintptr_t texture) {
        sprites_ = atlas;
        spriteTexture_ = texture;
    }

private:
    enum class Kind { Blocker, Button, Input, Joystick, LookArea, Drive, AdClose };
    struct Hit {
        Kind kind;
        Ref<Component> widget;
        ScreenBox box;
        Vec2 centre;
        float radius;  // joystick: pixels for full deflection
    };
    void Walk(World& world, class GameObject* o, const LayoutBox& parent, float scale, float height, bool interactive);
    void DrawText(const std::string& text, const ScreenBox& box, float px, const Vec4& color, const std::string& align);
    const Hit* TopAt(Vec2 p) const;
    TouchHit TouchHitAt(Vec2 p) const;
    Component* TouchWidget(uint64_t key) const;
    void ApplyTouch(AdsService* ads);
    void DrawAds(AdsService* ads, Vec2 windowSize);
    void DrawNotice(World& world, Vec2 windowSize);
    void DrawMarkers(World& world, Vec2 windowSize);
    // A canvas hung in the world (WorldCanvas): at its object, facing the camera, sized by distance.
    void DrawWorldCanvas(World& world, class Canvas& canvas, Vec2 windowSize, bool interactive);

    std::vector<Hit> hits_, nextHits_;
    Vec2 window_{0.0f};  // points, as of the last Draw
    std::vector<uint64_t> buttonPanels_, lastButtonPanels_;
    bool newButtonPanel_ = false;
    bool fullScreenAd_ = false;
    // What the pointer went down on, until it goes up.
    Kind heldKind_ = Kind::Blocker;
    Ref<Component> held_;
    bool holding_ = false;
    Vec2 heldCentre_{0.0f};
    float heldRadius_ = 1.0f;
    std::vector<std::pair<Ref<Component>, ScreenBox>> pressedButtonBox_;
    float fontBase_ = 13.0f;
    const SpriteAtlas* sprites_ = nullptr;
    uintptr_t spriteTexture_ = 0;
    std::set<std::string> warnedSprites_;  // unknown ids already reported

    TouchRouter touch_;
    // The widgets fingers went down on, by the key the router knows them by.
    std::vector<std::pair<uint64_t, Ref<Component>>> touchWidgets_;
    Vec2 touchLook_{0.0f};

    bool consoleOpen_ = false;
    bool focusConsoleInput_ = false;
    bool scrollConsole_ = false;
    std::deque<std::string> consoleLines_;
    std::string consoleInput_;
};

}  // namespace hm
