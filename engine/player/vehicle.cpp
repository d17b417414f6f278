#include "engine/player/vehicle.h"

#include <cmath>

#include "engine/physics/colliders.h"
#include "engine/view/render.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace hm {

bool DriveControl::Validate(std::string& error) const {
    if (control == "throttle" || control == "steer" || control == "brake") return true;
    error = "control is throttle, steer or brake, not \"" + control + "\"";
    return false;
}

void VehicleController::Awake() { speed_ = 0.0f; }

void VehicleController::FixedUpdate() {
    const float dt = world().time().deltaTime;
    Input in = world().input();
    for (const auto& ref : controls) {
        const DriveControl* c = ref.Get();
        if (!c || !c->held || !c->IsActiveAndEnabled()) continue;
        if (c->control == "throttle") in.throttle += c->value;
        else if (c->control == "steer") in.steer += c->value;
        else in.brake = true;
    }
    const bool driven = acceptInput && engineRunning && !ModalUp(world());
    const float throttle = driven ? glm::clamp(in.throttle, -1.0f, 1.0f) : 0.0f;
    const float steer = driven ? glm::clamp(in.steer, -1.0f, 1.0f) : 0.0f;
    if (!driven || in.brake) {
        // Without a driver the vehicle brakes to a stop and stays there.
        const float dec = brakeDeceleration * dt;
        speed_ = std::abs(speed_) <= dec ? 0.0f : speed_ - dec * (speed_ > 0 ? 1.0f : -1.0f);
    } else {
        speed_ += throttle * acceleration * dt;
        speed_ -= speed_ * drag * dt * (throttle == 0.0f ? 1.0f : 0.0f);
        speed_ = glm::clamp(speed_, -maxSpeed * 0.4f, maxSpeed);
    }
    if (std::abs(speed_) < 1e-4f) {
        speed_ = 0.0f;
        return;
    }
    Transform& t = transform();
    const float turn = steer * turnRate * dt * glm::clamp(speed_ / maxSpeed, -1.0f, 1.0f);
    // Steering right (+1) turns towards kRight (-x of the vehicle), a negative turn about up.
    if (turn != 0.0f) t.SetRotation(AngleAxisDegrees(-turn, kUp) * t.rotation());
    const Vec3 dir = t.forward() * (speed_ > 0 ? 1.0f : -1.0f);
    const float step = std::abs(speed_) * dt;
    // A ray along the way stops the vehicle at walls instead of driving
    // through them. It starts at the vehicle's centre (its own box is not hit
    // from inside), so a vehicle that crept up to a wall still sees it.
    const Collider* self = gameObject()->GetComponent<Collider>();
    float reach = 0.5f;
    if (auto* box = dynamic_cast<const BoxCollider*>(self)) reach = box->size.z * 0.5f * t.lossyScale().z;
    RaycastHit hit;
    const Vec3 origin = t.position() + Vec3(0.0f, 0.5f, 0.0f);
    if (Raycast(world(), origin, dir, reach + step + 0.05f, hit) && hit.collider != self) {
        speed_ = 0.0f;
        return;
    }
    t.SetPosition(t.position() + dir * step);
}

}  // namespace hm
