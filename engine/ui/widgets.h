#pragma once
// The on-screen widget model. Widgets are components on objects under a
// Canvas; the presenter lays them out from the canvas's reference resolution
// and draws them, behaviours only set their fields. A widget is shown when
// its object is active in the hierarchy.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

class Canvas final : public Behaviour {
    HM_COMPONENT(Canvas)
public:
    static void Reflect(Reflector<Canvas>& r);
    Vec2 referenceResolution{1920.0f, 1080.0f};  // layout units of every rect below it
    int sortOrder = 0;                           // higher canvases draw on top
};

// Where a widget sits, in the reference units of its canvas: anchors are
// fractions of the parent rect (0,0 bottom-left .. 1,1 top-right), position
// offsets the pivot from the anchor point, size is used when both anchors
// are equal (otherwise the rect stretches between them, inset by size).
class Rect final : public Behaviour {
    HM_COMPONENT(Rect)
public:
    static void Reflect(Reflector<Rect>& r);
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 position{0.0f};
    Vec2 size{100.0f, 100.0f};
    Vec2 pivot{0.5f, 0.5f};
};

// A plain coloured backdrop.
class Panel final : public Behaviour {
    HM_COMPONENT(Panel)
public:
    static void Reflect(Reflector<Panel>& r);
    Vec4 color{0.1f, 0.12f, 0.16f, 0.92f};
    float cornerRadius = 12.0f;  // reference units
};

class Text final : public Behaviour {
    HM_COMPONENT(Text)
public:
    static void Reflect(Reflector<Text>& r);
    std::string text;
    float fontSize = 36.0f;  // reference units
    Vec4 color{1.0f};
    std::string align = "center";  // left, center or right
};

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

// A picture by sprite id (generated at start) with a fill amount: 1 shows all
// of it, 0.5 the left half (horizontal fill) or half the sweep (radial). No
// sprite ("") is a plain coloured fill.
class Image final : public Behaviour {
    HM_COMPONENT(Image)
public:
    static void Reflect(Reflector<Image>& r);
    bool Validate(std::string& error) const override;
    std::string sprite;
    Vec4 color{1.0f};
    float fillAmount = 1.0f;
    std::string fillMethod = "horizontal";  // horizontal or radial
};

// One operation a press runs: an operation of a component of the target
// object, with its int when the operation takes one.
struct ButtonBinding {
    HM_RECORD(ButtonBinding)
    static void Reflect(Reflector<ButtonBinding>& r);
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    int arg = 0;
};

class Button final : public Behaviour {
    HM_COMPONENT(Button)
public:
    static void Reflect(Reflector<Button>& r);
    bool Validate(std::string& error) const override;

    bool interactable = true;
    std::string label;  // drawn on the button; a child Text may be used instead
    Vec4 color{0.2f, 0.55f, 0.95f, 1.0f};
    std::vector<ButtonBinding> onClick;

    bool Pressable() const { return IsActiveAndEnabled() && interactable; }
    // Runs the bindings in order when shown in the hierarchy and interactable.
    // False (and nothing runs) otherwise; `why` says which.
    bool Press(std::string* why = nullptr);
};

class InputField final : public Behaviour {
    HM_COMPONENT(InputField)
public:
    static void Reflect(Reflector<InputField>& r);
    std::string text;
    std::string placeholder = "Enter text...";
    int characterLimit = 0;  // 0: no limit
    bool interactable = true;
    float fontSize = 36.0f;
    // Typing: the whole text at once, cut to the limit.
    void SetText(const std::string& value);
};

}  // namespace hm
