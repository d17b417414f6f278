/*
 * Tests the height of the watched components each fixed step and moves those below floorY back.
 * Refresh rebuilds the list with a walk over every component, but only when the world's structure
 * version differs from the recorded one. safePlace must itself lie at or above floorY, or a walker
 * sent there would be teleported again every step.
 */
#include "engine/player/fall_guard.h"

#include <type_traits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "engine/player/first_person.h"
#include "engine/player/vehicle.h"

namespace hm {

void FallGuard::Refresh() {
    watchedKnown_ = true;
    watchedVersion_ = world().StructureVersion();
    watched_.clear();
    // All three classes are final: their class records name them exactly.
    static_assert(std::is_final_v<FirstPersonController> && std::is_final_v<Rigidbody> &&
                  std::is_final_v<VehicleController>);
    // Comparing record addresses finds exact classes only; a subclass would have its own record
    // and be missed, hence the assertion above.
    const ClassInfo* walker = &ClassOf<FirstPersonController>();
    const ClassInfo* body = &ClassOf<Rigidbody>();
    const ClassInfo* vehicle = &ClassOf<VehicleController>();
    world().ForEachComponent([&](Component* c) {
        const ClassInfo* k = &c->Class();
        if (k == walker || k == body || k == vehicle) watched_.emplace_back(c);
    });
}

void FallGuard::FixedUpdate() {
    const Transform* safe = safePlace.Get();
    // Without safePlace nothing is put back, not even a vehicle that has a vehiclePlace.
    if (!safe) return;
    const Transform* park = vehiclePlace ? vehiclePlace.Get() : safe;
    if (!watchedKnown_ || watchedVersion_ != world().StructureVersion()) Refresh();
    for (size_t i = 0; i < watched_.size(); ++i) {
        Component* c = watched_[i].Get();
        // Switched off or not, a thing in the scene below the floor is put back
        // (a parked vehicle's controller is off until someone drives it).
        if (!c || !c->gameObject()->activeInHierarchy() || c->transform().position().y >= floorY) continue;
        if (auto* walker = dynamic_cast<FirstPersonController*>(c)) {
            Log::Info("FallGuard: " + c->gameObject()->Path() + " fell out of the world; back at " +
                      safe->gameObject()->Path());
            // TeleportTo also moves the physics character and levels the view, which setting the
            // transform alone would not do.
            walker->TeleportTo(*safe);
        } else if (auto* body = dynamic_cast<Rigidbody*>(c); body && !body->isKinematic) {
            Log::Info("FallGuard: " + c->gameObject()->Path() + " fell out of the world; back at " +
                      safe->gameObject()->Path());
            body->transform().SetPosition(safe->position() + Vec3(0.0f, 1.0f, 0.0f));
            // Without this the body would keep the speed of its fall.
            body->SetVelocity(Vec3(0.0f));
        } else if (dynamic_cast<VehicleController*>(c)) {
            Log::Info("FallGuard: " + c->gameObject()->Path() + " fell out of the world; back at " +
                      park->gameObject()->Path());
            // Kinematic bodies match no branch of their own; a vehicle with one is brought back
            // through its controller here.
            c->transform().SetPosition(park->position());
            c->transform().SetRotation(park->rotation());
        }
    }
}

}  // namespace hm
