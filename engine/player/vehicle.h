#pragma once
// The drivable vehicle and its on-screen driving controls (pedal, steering
// button, brake). It drives from the frame's Input plus whichever of its
// controls are held, and stops at walls by a ray along its way.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

class Camera;

// An on-screen driving control (pedal, steering button, brake): while the
// pointer holds it the presenter sets held, and the vehicle adds value to the
// input it names.
class DriveControl final : public Behaviour {
    HM_COMPONENT(DriveControl)
public:
    static void Reflect(Reflector<DriveControl>& r);
    bool Validate(std::string& error) const override;
    std::string control = "throttle";  // throttle, steer or brake
    float value = 1.0f;
    bool held = false;
};

// The drivable vehicle. Switched on (enabled) it simulates; it moves only
// while it takes the driver's input and its engine runs.
class VehicleController final : public Behaviour {
    HM_COMPONENT(VehicleController)
public:
    static void Reflect(Reflector<VehicleController>& r);
    bool acceptInput = false;
    bool engineRunning = false;
    float maxSpeed = 12.0f;       // m/s
    float acceleration = 4.0f;    // m/s^2 at full throttle
    float brakeDeceleration = 10.0f;
    float drag = 0.6f;            // 1/s, slows when coasting
    float turnRate = 60.0f;       // degrees/s at full steer and speed
    Ref<Camera> camera;
    std::vector<Ref<DriveControl>> controls;  // its on-screen driving controls

    float speed() const { return speed_; }
    // It drives its object itself: a collider on it makes a kinematic body.
    Mover MovesItsObject() const override { return Mover::Code; }
    void FixedUpdate() override;
    void Awake() override;

private:
    float speed_ = 0.0f;
};

}  // namespace hm
