#include "engine/ui/widgets.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/ui/widget_behaviours.h"

namespace hm {

const std::vector<std::string>& SpriteIds() {
    static const std::vector<std::string> ids = {"coin",  "box",   "warning", "check", "cart",  "hanger",
                                                 "dress", "shoes", "hat",     "bag",   "arrow", "circle",
                                                 "gear",  "home",  "pause",   "play",  "close", "star"};
    return ids;
}

bool Image::Validate(std::string& error) const {
    if (sprite.empty()) return true;
    for (const auto& id : SpriteIds())
        if (id == sprite) return true;
    error = "unknown sprite \"" + sprite + "\"";
    return false;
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
        std::string why;
        if (!FindOperation(*c, b.operation, &why)) {
            error = where + why;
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
        if (!c || !CallOperation(*c, b.operation, b.arg))
            Log::Warning("button " + gameObject()->Path() + ": " + b.component + "." + b.operation + " is gone");
    }
    return true;
}

void InputField::SetText(const std::string& value) {
    text = value;
    if (characterLimit > 0 && static_cast<int>(text.size()) > characterLimit) text.resize(characterLimit);
}

}  // namespace hm
