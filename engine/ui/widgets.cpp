#include "engine/ui/widgets.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "engine/ads/ads_service.h"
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
// What WalkObjects finds under the canvases depends only on the scene's structure (which
// objects are shown, which canvases and panels are on, who is whose child);
// the sortOrders and the panels' modal flags are fields, read at each call.
// So the layers (a canvas and the objects drawn with it, in scene order) are
// recorded once per StructureVersion and only ordered again per call: the
// modal rule is asked several times a frame (walking, every button press,
// the bot's look at each button), and each walk visited the whole scene once
// per canvas order.
struct DrawLayers {
    struct Layer {
        Ref<Canvas> canvas;
        bool nested = false;           // inside another shown canvas
        size_t first = 0, end = 0;     // its objects in `objects`
    };
    uint64_t serial = 0, version = 0;
    bool known = false;
    std::vector<Layer> layers;         // in scene order
    // Each layer's, depth first. Refs: an object destroyed meanwhile reads as
    // empty (the structure moves when it goes, but its handlers run first).
    std::vector<Ref<GameObject>> objects;
    std::vector<size_t> order;         // layers by sortOrder, scene order among equals

    void Find(GameObject* o, bool nested) {
        if (!o->activeInHierarchy()) return;
        if (auto* c = Own<Canvas>(o); c && c->Enabled()) {
            Layer layer{c, nested, objects.size(), 0};
            auto keep = [this](GameObject* x) {
                objects.emplace_back(x);
                return true;
            };
            if (nested) {
                WalkObjects(o, keep);
            } else {
                for (GameObject* child : o->children())
                    if (!Own<Canvas>(child)) WalkObjects(child, keep);
            }
            layer.end = objects.size();
            layers.push_back(layer);
            nested = true;
        }
        for (GameObject* child : o->children()) Find(child, nested);
    }
    void Refresh(const World& world) {
        if (known && serial == world.Serial() && version == world.StructureVersion()) return;
        known = true;
        serial = world.Serial();
        version = world.StructureVersion();
        layers.clear();
        objects.clear();
        for (GameObject* root : world.Roots()) Find(root, false);
    }
    void Order() {
        order.resize(layers.size());
        // An insertion sort: stable, and a handful of layers (std::stable_sort
        // would take a buffer from the heap at every call).
        for (size_t i = 0; i < order.size(); ++i) {
            size_t j = i;
            for (; j > 0 && SortOrder(order[j - 1]) > SortOrder(i); --j) order[j] = order[j - 1];
            order[j] = i;
        }
    }
    long SortOrder(size_t layer) const {
        const Canvas* c = layers[layer].canvas.Get();
        return c ? c->sortOrder : static_cast<long>(INT32_MIN) - 1;
    }
};

DrawLayers& Layers(const World& world) {
    static DrawLayers layers;
    layers.Refresh(world);
    layers.Order();
    return layers;
}

template <class Visit>
void WalkDrawOrder(const World& world, Visit& visit) {
    const DrawLayers& d = Layers(world);
    for (size_t l : d.order)
        for (size_t i = d.layers[l].first; i < d.layers[l].end; ++i)
            if (GameObject* o = d.objects[i].Get(); o && !visit(o)) return;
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
    // A full-screen ad covers every panel: Esc is its close button while it
    // shows one, and does nothing (no pause behind it) while it does not.
    if (AdsService* ads = world.ads()) {
        const AdsScreen screen = ads->Screen();
        if (screen.fullScreenShown) {
            if (!screen.closeButtonShown || !ads->Close()) return false;
            if (what) *what = "the full-screen ad's close button";
            return true;
        }
    }
    Button* target = nullptr;
    if (Panel* top = TopModal(world)) {
        target = top->back.Get();
    } else {
        // The topmost canvas with a back button: the highest order, the last in scene order among equals.
        long order = static_cast<long>(INT32_MIN) - 1;
        for (const DrawLayers::Layer& layer : Layers(world).layers) {
            const Canvas* c = layer.canvas.Get();
            if (!c || layer.nested) continue;
            if (Button* b = c->back.Get(); b && c->sortOrder >= order) {
                target = b;
                order = c->sortOrder;
            }
        }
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
