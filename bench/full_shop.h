#pragma once
// The full shop of the benches, in one place: how much of it there is and
// where it stands on the floor (bench/shop.cpp builds it headless from bare
// colliders, bench/window.cpp from the game's templates in a window), and the
// walk every customer takes.
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/navigation/agents.h"
#include "engine/navigation/navigation_service.h"
#include "engine/view/animation.h"

namespace hm::bench {

constexpr int kCustomers = 32;
constexpr int kShelves = 24;
constexpr int kItemsPerShelf = 20;
constexpr int kBoxes = 60;
constexpr float kHalfShop = 16.0f;  // m: a 32 m square floor

// Where shelf s stands: four rows of six, aisles between. The box is the
// headless bench's bare shelf (2.4 x 2 x 0.8 m); its foot is the spot the
// window bench puts a shelf of the kit on.
inline NavBuildInput::Box ShelfBox(int s) {
    const float x = -11.0f + 4.4f * static_cast<float>(s % 6);
    const float z = -9.0f + 6.0f * static_cast<float>(s / 6);
    return {{x, 1.0f, z}, {1.2f, 1.0f, 0.4f}, 0.0f};
}
inline Vec3 ShelfFoot(int s) {
    const NavBuildInput::Box b = ShelfBox(s);
    return {b.center.x, 0.0f, b.center.z};
}

// Where loose box i lies: three rows of twenty along the back wall (the
// centre of a 0.4 m box on the floor).
inline Vec3 BoxCentre(int i) {
    return {-14.0f + 0.5f * float(i % 20), 0.25f, 13.0f + 0.6f * float(i / 20)};
}

// Where customer c starts: two rows of sixteen along the front wall.
inline Vec3 CustomerStart(int c) {
    return {-13.0f + 0.9f * float(c % 16), 0.0f, -13.0f + 1.2f * float(c / 16)};
}

// Walks from shelf to shelf (a random spot of the floor, then the next) and
// notes where it has been: three saved keys a customer a frame, about 100 in
// all. The keys are made once, as the game's behaviours keep theirs (a
// box's, a shelf's), not built as strings a frame. Plays "Walk" on the
// customer's Animator while it walks.
class Shopper final : public Behaviour {
    HM_COMPONENT(Shopper)
public:
    static void Reflect(Reflector<Shopper>&) {}
    int index = 0;
    void Update() override {
        NavAgent* agent = gameObject()->GetComponent<NavAgent>();
        if (!agent) return;
        if (!agent->hasDestination() || agent->Arrived()) {
            const float x = world().random().RangeF(-kHalfShop + 1.5f, kHalfShop - 1.5f);
            const float z = world().random().RangeF(-kHalfShop + 1.5f, kHalfShop - 1.5f);
            agent->SetDestination(Vec3(x, 0.0f, z));
            ++visits_;
            if (Animator* anim = gameObject()->GetComponent<Animator>(); anim && anim->currentState() != kWalk)
                anim->Play(kWalk);
        }
        if (keyX_.empty()) {
            const std::string k = "shopper" + std::to_string(index);
            keyX_ = k + ".x";
            keyZ_ = k + ".z";
            keyVisits_ = k + ".visits";
        }
        const Vec3 p = transform().position();
        world().prefs().SetFloat(keyX_, p.x);
        world().prefs().SetFloat(keyZ_, p.z);
        world().prefs().SetInt(keyVisits_, visits_);
    }

private:
    inline static const std::string kWalk = "Walk";
    int visits_ = 0;
    std::string keyX_, keyZ_, keyVisits_;
};

}  // namespace hm::bench
