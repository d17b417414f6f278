#pragma once
// The on-screen widget model. Widgets are components on objects under a
// Canvas; the presenter lays them out from the canvas's reference resolution
// and draws them, behaviours only set their fields. A widget is shown when
// its object is active in the hierarchy.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace hm {

class Button;
class World;
bool BehindModal(const Component& widget);  // below, with the modal rule

class Canvas final : public Behaviour {
    HM_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1920.0f, 1080.0f};  // layout units of every rect below it
    int sortOrder = 0;                           // higher canvases draw on top
    Ref<Button> back;  // pressed by Esc / a controller's back button when no modal panel is up (the pause button); none: nothing

    static void Reflect(Reflector<Self>& r);  // below Button, which it names
};

// Where a widget sits, in the reference units of its canvas.
class Rect final : public Behaviour {
    HM_COMPONENT(Rect)
public:
    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rect, 0,0 bottom-left .. 1,1 top-right
    Vec2 anchorMax{0.5f, 0.5f};  // equal to anchorMin: a fixed size; else the rect stretches between them
    Vec2 position{0.0f};         // reference units from the anchor point to the pivot
    Vec2 size{100.0f, 100.0f};   // reference units; inset from the anchors when they differ
    Vec2 pivot{0.5f, 0.5f};      // the point of the rect that position places, 0..1 of its size

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, anchorMin);
        HM_FIELD(r, anchorMax);
        HM_FIELD(r, position);
        HM_FIELD(r, size);
        HM_FIELD(r, pivot);
    }
};

// A plain coloured backdrop. A modal panel is a dialog: while it is shown,
// nothing drawn before it takes clicks, keys or walking (see ModalUp).
class Panel final : public Behaviour {
    HM_COMPONENT(Panel)
public:
    Vec4 color{0.1f, 0.12f, 0.16f, 0.92f};  // RGBA 0..1, a dark see-through grey by default
    float cornerRadius = 12.0f;              // reference units
    bool modal = false;                      // blocks everything drawn before it while shown; default off (a HUD box)
    Ref<Button> back;                        // modal only: pressed by Esc / back (its close or continue button); none: Esc does nothing

    static void Reflect(Reflector<Self>& r);  // below Button, which it names
};

// A label.
class Text final : public Behaviour {
    HM_COMPONENT(Text)
public:
    std::string text;              // what it shows; behaviours write it
    float fontSize = 36.0f;        // reference units
    Vec4 color{1.0f};              // RGBA 0..1, white by default
    std::string align = "center";  // left, center or right

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, text);
        HM_FIELD(r, fontSize);
        HM_FIELD(r, color);
        HM_FIELD(r, align);
    }
};

// Writes the label a reference names (as SetShown in engine/core/object.h);
// nothing when it is empty.
inline void SetText(const Ref<Text>& label, std::string_view text) {
    if (Text* t = label.Get()) t->text = text;
}

// Sprite ids the presenter draws (white shapes tinted by the image's colour):
// "coin", "box", "warning", "check", "cart", "hanger", "dress", "shoes", "hat",
// "bag", "arrow" (pointing right), "circle", "gear", "home", "pause", "play",
// "close", "star"; the signs "male" and "female"; and one per product of the
// shop: "dress_rail", "dress_rack", "hat_stand", "shoe_shelf", "machine",
// "fast_machine", "cotton", "silk", "denim", "leather", "wool", "thread",
// "canvas", "straw", "dress_summer", "dress_evening", "dress_party",
// "shoe_sneaker", "shoe_boot", "shoe_heel", "hat_sun", "hat_cap", "hat_fedora",
// "bag_hand", "bag_tote", "bag_back".
const std::vector<std::string>& SpriteIds();

// A picture by sprite id (generated at start), partly filled for bars and
// timers.
class Image final : public Behaviour {
    HM_COMPONENT(Image)
public:
    bool Validate(std::string& error) const override;
    std::string sprite;                     // a SpriteIds() id; "" is a plain coloured fill
    Vec4 color{1.0f};                       // RGBA 0..1 tint, white by default
    float fillAmount = 1.0f;                // 0..1: 1 shows all of it, 0.5 the left half or half the sweep
    std::string fillMethod = "horizontal";  // horizontal or radial

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, sprite);
        HM_FIELD(r, color);
        HM_FIELD(r, fillAmount);
        HM_FIELD(r, fillMethod);
    }
};

// One operation a press runs.
struct ButtonBinding {
    HM_RECORD(ButtonBinding)
    Ref<GameObject> target;  // the object whose component runs it
    std::string component;   // that component's class name
    std::string operation;   // one of its public operations
    int arg = 0;             // passed when the operation takes an int

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, target);
        HM_FIELD(r, component);
        HM_FIELD(r, operation);
        HM_FIELD(r, arg);
    }
};

// A pressable widget that runs its bindings.
class Button final : public Behaviour {
    HM_COMPONENT(Button)
public:
    bool Validate(std::string& error) const override;

    bool interactable = true;              // false: shown but a press does nothing
    std::string label;                     // drawn on the button; a child Text may be used instead
    Vec4 color{0.2f, 0.55f, 0.95f, 1.0f};  // RGBA 0..1, blue by default
    std::vector<ButtonBinding> onClick;    // run in order on a press
    std::string key;                       // a keyboard key that presses it too, drawn on it ("E"); "" none
    Ref<GameObject> selectedWith;          // a tab: drawn as the selected one while this page is shown; none: never

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, interactable);
        HM_FIELD(r, label);
        HM_FIELD(r, color);
        HM_FIELD(r, onClick);
        HM_FIELD(r, key);
        HM_FIELD(r, selectedWith);
    }

    // A tab whose page is shown in the hierarchy.
    bool Selected() const { return selectedWith && selectedWith->activeInHierarchy(); }

    // Shown, interactable and not behind a modal panel.
    bool Pressable() const { return IsActiveAndEnabled() && interactable && !BehindModal(*this); }
    // Runs the bindings in order when shown in the hierarchy, interactable and
    // not behind a modal panel. False (and nothing runs) otherwise; `why` says which.
    bool Press(std::string* why = nullptr);
};

inline void Canvas::Reflect(Reflector<Self>& r) {
    HM_FIELD(r, referenceResolution);
    HM_FIELD(r, sortOrder);
    HM_FIELD(r, back);
}

inline void Panel::Reflect(Reflector<Self>& r) {
    HM_FIELD(r, color);
    HM_FIELD(r, cornerRadius);
    HM_FIELD(r, modal);
    HM_FIELD(r, back);
}

// A text box the player types into.
class InputField final : public Behaviour {
    HM_COMPONENT(InputField)
public:
    std::string text;                           // what was typed
    std::string placeholder = "Enter text...";  // shown while text is empty
    int characterLimit = 0;                     // characters; 0: no limit
    bool interactable = true;                   // false: it takes no typing
    float fontSize = 36.0f;                     // reference units
    // Typing: the whole text at once, cut to the limit.
    void SetText(const std::string& value);

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, text);
        HM_FIELD(r, placeholder);
        HM_FIELD(r, characterLimit);
        HM_FIELD(r, interactable);
        HM_FIELD(r, fontSize);
    }
};

// ---- the modal rule, one for every widget and every input
// Draw order: canvases by sortOrder (scene order among equals), each drawn
// depth first. A canvas on an object inside another canvas is a layer of its
// own: that object and what is under it draw at its own sortOrder, laid out
// against the window (a refusal in the HUD drawn over the computer's screen). A widget is behind a modal panel when a shown modal panel is
// drawn after it; the panel's own children are drawn after it and stay live.

// The shown modal panel drawn last, or null.
Panel* TopModal(const World& world);
// Is any modal panel shown? Walking, driving and looking stop while one is.
inline bool ModalUp(const World& world) { return TopModal(world) != nullptr; }
// Is this component's widget drawn before a shown modal panel?
bool BehindModal(const Component& widget);
// Esc or a controller's back button: closes the full-screen ad on screen
// when it shows its close button (and does nothing else while one is up),
// else presses the top modal panel's `back`
// button, or with no modal panel up the `back` button of the topmost canvas
// that has one (the pause button). False when nothing was pressed; `what`
// names the button pressed.
bool PressBack(World& world, std::string* what = nullptr);
// A key of a button (Button::key, letters in either case): presses the
// pressable button with that key drawn last (the one on top). False when
// none is up; `what` names the button pressed.
bool PressKey(World& world, std::string_view key, std::string* what = nullptr);

}  // namespace hm
