#pragma once
// The drivable vehicle and its on-screen driving controls (pedal, steering
// button, brake). It drives from the frame's Input plus whichever of its
// controls are held, and stops at walls by a ray along its way.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/view/render.h"  // Camera: the inline reflection tables need the complete class

namespace hm {

// An on-screen driving control (pedal, steering button, brake).
class DriveControl final : public Behaviour {
    HM_COMPONENT(DriveControl)
public:
    bool Validate(std::string& error) const override;
    std::string control = "throttle";  // throttle, steer or brake: the input it adds to
    float value = 1.0f;                // added to that input while held (brake: any value brakes)
    bool held = false;                 // set by the presenter while a pointer holds it

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, control);
        HM_FIELD(r, value);
        HM_FIELD(r, held);
    }
};

// The drivable vehicle. Switched on (enabled) it simulates; it moves only
// while it takes the driver's input and its engine runs.
class VehicleController final : public Behaviour {
    HM_COMPONENT(VehicleController)
public:
    bool acceptInput = false;                 // a driver is in: it reads the input
    bool engineRunning = false;               // off: it brakes to a stop whatever the input
    float maxSpeed = 12.0f;                   // m/s forward; reverse is 0.4 of it
    float acceleration = 4.0f;                // m/s^2 at full throttle
    float brakeDeceleration = 10.0f;          // m/s^2 braking, or stopping without a driver
    float drag = 0.6f;                        // 1/s, slows when coasting
    float turnRate = 60.0f;                   // degrees/s at full steer and speed
    Ref<Camera> camera;                       // its driving view
    std::vector<Ref<DriveControl>> controls;  // its on-screen driving controls

    float speed() const { return speed_; }
    // It drives its object itself: a collider on it makes a kinematic body.
    Mover MovesItsObject() const override { return Mover::Code; }
    void FixedUpdate() override;
    void Awake() override;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, acceptInput);
        HM_FIELD(r, engineRunning);
        HM_FIELD(r, maxSpeed);
        HM_FIELD(r, acceleration);
        HM_FIELD(r, brakeDeceleration);
        HM_FIELD(r, drag);
        HM_FIELD(r, turnRate);
        HM_FIELD(r, camera);
        HM_FIELD(r, controls);
    }

private:
    float speed_ = 0.0f;
};

}  // namespace hm
