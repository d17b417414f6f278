#pragma once
// The last line behind the world's edges: scenery (fences, kerbs, buildings)
// keeps the player and the vehicle on the ground, and whatever still drops
// below `floorY` (a body thrown over a fence, a teleport into the void) is
// put back: the walking player at `safePlace`, facing along it; the vehicle
// at `vehiclePlace` (else `safePlace`), stopped; a dynamic body a metre above
// `safePlace`, at rest. Checked every physics step; nothing happens while
// everything is above the floor.
#include "engine/core/object.h"

namespace hm {

class FallGuard final : public Behaviour {
    HM_COMPONENT(FallGuard)
public:
    float floorY = -5.0f;          // m: below this height a thing has left the world
    Ref<Transform> safePlace;      // where the player (and bodies) come back; none: nothing is put back
    Ref<Transform> vehiclePlace;   // where the vehicle comes back; none: safePlace

    void FixedUpdate() override;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, floorY);
        HM_FIELD(r, safePlace);
        HM_FIELD(r, vehiclePlace);
    }

private:
    // What can fall (walkers, bodies, vehicles), in the World's wake order:
    // found again only when the scene's structure changed, so a step looks
    // at a handful of components, not every one.
    void Refresh();
    std::vector<Ref<Component>> watched_;
    uint64_t watchedVersion_ = 0;
    bool watchedKnown_ = false;
};

}  // namespace hm
