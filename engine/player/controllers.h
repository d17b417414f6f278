#pragma once
// Player-facing controllers: the first-person walker with its on-screen
// joystick and look area, the drivable vehicle, and the heads-up navigation
// markers. They read the frame's Input; the presenter fills it.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics_service.h"
#include "engine/view/render.h"  // Camera: the inline reflection tables need the complete class

namespace hm {

// On-screen joystick widget; the presenter writes value while it is dragged.
class Joystick final : public Behaviour {
    HM_COMPONENT(Joystick)
public:
    Vec2 value{0.0f};       // -1..1 each axis: x right, y forward
    float radius = 120.0f;  // reference units

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, value);
        HM_FIELD(r, radius);
    }
};

// Screen area where a drag turns the view (touch); the presenter writes drag.
class LookArea final : public Behaviour {
    HM_COMPONENT(LookArea)
public:
    Vec2 drag{0.0f};  // pixels this frame (x right, y up); the controller clears it

    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, drag); }
};

// Walks the object as a physics character and turns the view: yaw on the
// object, pitch on the camera's transform.
class FirstPersonController final : public Behaviour {
    HM_COMPONENT(FirstPersonController)
public:
    Ref<Transform> view;             // the camera's transform, a child; it takes the pitch
    Ref<Joystick> joystick;          // on-screen walking, added to the keys
    Ref<LookArea> lookArea;          // on-screen view turning, added to the mouse
    float walkSpeed = 3.0f;          // m/s
    float lookSensitivityX = 0.15f;  // degrees per pixel; 0 freezes the view
    float lookSensitivityY = 0.15f;  // degrees per pixel, up and down
    float minPitch = -80.0f;         // degrees, looking down
    float maxPitch = 80.0f;          // degrees, looking up
    float radius = 0.3f;             // m, the character's capsule
    float height = 1.8f;             // m, the character's capsule
    float eyeHeight = 1.6f;          // m above the feet

    void SetSensitivity(float x, float y) { lookSensitivityX = x; lookSensitivityY = y; }
    // Puts the player's feet at `feet`, facing along yaw (degrees), level view.
    void Teleport(const Vec3& feet, float yawDegrees);
    void TeleportTo(const Transform& where);
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    void LookAt(const Vec3& point);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Update() override;
    // After a physics step: the object stands where the character walked.
    void SyncFromCharacter();

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, view);
        HM_FIELD(r, joystick);
        HM_FIELD(r, lookArea);
        HM_FIELD(r, walkSpeed);
        HM_FIELD(r, lookSensitivityX);
        HM_FIELD(r, lookSensitivityY);
        HM_FIELD(r, minPitch);
        HM_FIELD(r, maxPitch);
        HM_FIELD(r, radius);
        HM_FIELD(r, height);
        HM_FIELD(r, eyeHeight);
    }

private:
    CharacterId character_ = 0;
    Vec3 lastFeet_{0.0f};
    float yaw_ = 0.0f, pitch_ = 0.0f;
};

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

// One heads-up marker.
struct NavMarker {
    HM_RECORD(NavMarker)
    Ref<Transform> target;               // what it points to; empty: not shown
    std::string label;                   // drawn beside it
    Vec4 color{1.0f, 0.8f, 0.2f, 1.0f};  // RGBA 0..1, amber by default

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, target);
        HM_FIELD(r, label);
        HM_FIELD(r, color);
    }
};

// Heads-up markers pointing to targets as seen from a camera.
class NavMarkers final : public Behaviour {
    HM_COMPONENT(NavMarkers)
public:
    Ref<Camera> camera;              // the view they are placed for; the game switches it walking or driving
    std::vector<NavMarker> markers;  // in drawing order
    void SetCamera(Camera* c);
    struct OnScreen {
        Vec2 position;  // 0..1 of the screen, y up; clamped to the edge when off screen
        bool visible;   // in front of the camera and inside the screen
        float distance;
    };
    // Where marker i shows on a screen of the given aspect (width/height).
    bool Project(size_t i, float aspect, OnScreen& out) const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, camera);
        HM_FIELD(r, markers);
    }
};

}  // namespace hm
