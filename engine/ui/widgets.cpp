#include "engine/ui/widgets.h"

#include <cctype>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/core/registry.h"
#include "engine/ui/widget_behaviours.h"

namespace hm {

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
    if (BehindModal(*this)) {
        if (why) *why = "the button is behind the modal panel " + TopModal(world())->gameObject()->Path();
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
    if (characterLimit <= 0) return;
    // The limit counts characters, not bytes: cut where the character past
    // the limit starts, never inside a multi-byte UTF-8 sequence.
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (characters++ == characterLimit) {
            text.resize(i);
            return;
        }
    }
}

// ---- the modal rule

namespace {

// The object's component of exactly this (final) class: compared by class
// record, as these walks visit every object of the scene several times a
// frame and a dynamic_cast per component there was most of a headless frame.
template <class T>
T* Own(const GameObject* o) {
    static_assert(std::is_final_v<T>);
    for (const auto& c : o->components())
        if (&c->Class() == &ClassOf<T>()) return static_cast<T*>(c.get());
    return nullptr;
}

// Walks the shown canvases in draw order without allocating: the canvases of
// one sortOrder in scene order, the orders from low to high. `visit` sees
// every shown object under each canvas depth first and returns false to stop.
template <class Visit>
bool WalkObjects(GameObject* o, Visit& visit) {
    if (!o->activeInHierarchy()) return true;
    if (!visit(o)) return false;
    for (GameObject* child : o->children())
        if (!Own<Canvas>(child) && !WalkObjects(child, visit)) return false;
    return true;
}

// A canvas inside another canvas is a layer of its own: its object and what
// is under it are drawn at its own sortOrder (a refusal over a higher canvas).
template <class Visit>
bool WalkCanvasesOfOrder(GameObject* o, int order, Visit& visit, bool nested = false) {
    if (!o->activeInHierarchy()) return true;
    if (auto* c = Own<Canvas>(o); c && c->Enabled()) {
        if (c->sortOrder == order) {
            if (nested) {
                if (!WalkObjects(o, visit)) return false;
            } else {
                for (GameObject* child : o->children())
                    if (!Own<Canvas>(child) && !WalkObjects(child, visit)) return false;
            }
        }
        nested = true;
    }
    for (GameObject* child : o->children())
        if (!WalkCanvasesOfOrder(child, order, visit, nested)) return false;
    return true;
}

// The lowest shown canvas order above `after` (INT_MIN: any); false when none.
bool NextOrder(GameObject* o, long after, long& best) {
    if (!o->activeInHierarchy()) return false;
    if (auto* c = Own<Canvas>(o); c && c->Enabled())
        if (c->sortOrder > after && c->sortOrder < best) best = c->sortOrder;
    for (GameObject* child : o->children()) NextOrder(child, after, best);
    return true;
}

template <class Visit>
void WalkDrawOrder(const World& world, Visit& visit) {
    long after = static_cast<long>(INT32_MIN) - 1;
    for (;;) {
        long best = static_cast<long>(INT32_MAX) + 1;
        for (GameObject* root : world.Roots()) NextOrder(root, after, best);
        if (best > INT32_MAX) return;
        for (GameObject* root : world.Roots())
            if (!WalkCanvasesOfOrder(root, static_cast<int>(best), visit)) return;
        after = best;
    }
}

Panel* ModalOn(GameObject* o) {
    auto* p = Own<Panel>(o);
    return p && p->modal && p->Enabled() ? p : nullptr;
}

}  // namespace

Panel* TopModal(const World& world) {
    Panel* top = nullptr;
    auto visit = [&top](GameObject* o) {
        if (Panel* p = ModalOn(o)) top = p;
        return true;
    };
    WalkDrawOrder(world, visit);
    return top;
}

bool BehindModal(const Component& widget) {
    const GameObject* self = widget.gameObject();
    if (!self) return false;
    bool seen = false, behind = false;
    auto visit = [&](GameObject* o) {
        if (o == self) seen = true;
        else if (seen && ModalOn(o)) behind = true;
        return !behind;
    };
    WalkDrawOrder(self->world(), visit);
    return behind;
}

bool PressBack(World& world, std::string* what) {
    Button* target = nullptr;
    if (Panel* top = TopModal(world)) {
        target = top->back.Get();
    } else {
        // The topmost canvas with a back button: the highest order, the last in scene order among equals.
        struct Finder {
            static void Find(GameObject* o, Button*& out, long& order) {
                if (!o->activeInHierarchy()) return;
                if (auto* c = o->GetComponent<Canvas>(); c && c->Enabled()) {
                    if (Button* b = c->back.Get(); b && c->sortOrder >= order) {
                        out = b;
                        order = c->sortOrder;
                    }
                    return;
                }
                for (GameObject* child : o->children()) Find(child, out, order);
            }
        };
        long order = static_cast<long>(INT32_MIN) - 1;
        for (GameObject* root : world.Roots()) Finder::Find(root, target, order);
    }
    if (!target || !target->Press()) return false;
    if (what) *what = target->gameObject()->Path();
    return true;
}

bool PressKey(World& world, std::string_view key, std::string* what) {
    if (key.empty()) return false;
    const auto same = [key](const std::string& k) {
        if (k.size() != key.size()) return false;
        for (size_t i = 0; i < k.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(k[i])) != std::tolower(static_cast<unsigned char>(key[i])))
                return false;
        return true;
    };
    Button* target = nullptr;
    auto visit = [&](GameObject* o) {
        if (auto* b = o->GetComponent<Button>(); b && !b->key.empty() && same(b->key) && b->IsActiveAndEnabled() &&
                                                 b->interactable)
            target = b;
        return true;
    };
    WalkDrawOrder(world, visit);
    // Behind a modal panel a key presses nothing, as a click would not.
    if (!target || !target->Press()) return false;
    if (what) *what = target->gameObject()->Path();
    return true;
}

}  // namespace hm
