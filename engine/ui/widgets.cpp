#include "engine/ui/widgets.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/ui/widget_behaviours.h"

namespace hm {

void Canvas::Reflect(Reflector<Canvas>& r) {
    r.Field("referenceResolution", &Canvas::referenceResolution);
    r.Field("sortOrder", &Canvas::sortOrder);
}

void Rect::Reflect(Reflector<Rect>& r) {
    r.Field("anchorMin", &Rect::anchorMin);
    r.Field("anchorMax", &Rect::anchorMax);
    r.Field("position", &Rect::position);
    r.Field("size", &Rect::size);
    r.Field("pivot", &Rect::pivot);
}

void Panel::Reflect(Reflector<Panel>& r) {
    r.Field("color", &Panel::color);
    r.Field("cornerRadius", &Panel::cornerRadius);
}

void Text::Reflect(Reflector<Text>& r) {
    r.Field("text", &Text::text);
    r.Field("fontSize", &Text::fontSize);
    r.Field("color", &Text::color);
    r.Field("align", &Text::align);
}

void Image::Reflect(Reflector<Image>& r) {
    r.Field("sprite", &Image::sprite);
    r.Field("color", &Image::color);
    r.Field("fillAmount", &Image::fillAmount);
    r.Field("fillMethod", &Image::fillMethod);
}

const std::vector<std::string>& SpriteIds() {
    static const std::vector<std::string> ids = {
        "coin", "box", "warning", "check", "cart", "hanger", "dress", "shoes", "hat", "bag", "arrow", "circle",
        "gear", "home", "pause", "play", "close", "star",
        // the shelf label's signs
        "male", "female",
        // one per product: furniture, raw material, garments
        "dress_rail", "dress_rack", "hat_stand", "shoe_shelf", "machine", "fast_machine",
        "cotton", "silk", "denim", "leather", "wool", "thread", "canvas", "straw",
        "dress_summer", "dress_evening", "dress_party", "shoe_sneaker", "shoe_boot", "shoe_heel",
        "hat_sun", "hat_cap", "hat_fedora", "bag_hand", "bag_tote", "bag_back"};
    return ids;
}

bool Image::Validate(std::string& error) const {
    if (sprite.empty()) return true;
    for (const auto& id : SpriteIds())
        if (id == sprite) return true;
    error = "unknown sprite \"" + sprite + "\"";
    return false;
}

void ButtonBinding::Reflect(Reflector<ButtonBinding>& r) {
    r.Field("target", &ButtonBinding::target);
    r.Field("component", &ButtonBinding::component);
    r.Field("operation", &ButtonBinding::operation);
    r.Field("arg", &ButtonBinding::arg);
}

void Button::Reflect(Reflector<Button>& r) {
    r.Field("interactable", &Button::interactable);
    r.Field("label", &Button::label);
    r.Field("color", &Button::color);
    r.Field("onClick", &Button::onClick);
}

namespace {
Component* BoundComponent(const ButtonBinding& b) {
    GameObject* target = b.target.Get();
    return target ? target->GetComponent(b.component) : nullptr;
}
}  // namespace

bool Button::Validate(std::string& error) const {
    for (size_t i = 0; i < onClick.size(); ++i) {
        const ButtonBinding& b = onClick[i];
        const std::string where = "onClick[" + std::to_string(i) + "]: ";
        if (!b.target) {
            error = where + "no target object";
            return false;
        }
        Component* c = BoundComponent(b);
        if (!c) {
            error = where + "the target has no " + b.component + " component";
            return false;
        }
        if (!c->Class().FindOp(b.operation)) {
            error = where + b.component + " has no public operation \"" + b.operation + "\"";
            return false;
        }
    }
    return true;
}

bool Button::Press(std::string* why) {
    if (!IsActiveAndEnabled() || !interactable) {
        if (why) *why = !IsActiveAndEnabled() ? "the button is not shown" : "the button is not interactable";
        return false;
    }
    // Copy: a binding may switch this button's scene away.
    const std::vector<ButtonBinding> bindings = onClick;
    for (const auto& b : bindings) {
        Component* c = BoundComponent(b);
        const OpInfo* op = c ? c->Class().FindOp(b.operation) : nullptr;
        if (!op) {
            Log::Warning("button " + gameObject()->Path() + ": " + b.component + "." + b.operation + " is gone");
            continue;
        }
        op->call(c->Class().cast(c), b.arg);
    }
    return true;
}

void InputField::Reflect(Reflector<InputField>& r) {
    r.Field("text", &InputField::text);
    r.Field("placeholder", &InputField::placeholder);
    r.Field("characterLimit", &InputField::characterLimit);
    r.Field("interactable", &InputField::interactable);
    r.Field("fontSize", &InputField::fontSize);
}

void InputField::SetText(const std::string& value) {
    text = value;
    if (characterLimit > 0 && static_cast<int>(text.size()) > characterLimit) text.resize(characterLimit);
}

}  // namespace hm
