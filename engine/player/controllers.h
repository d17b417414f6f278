#pragma once
// Player-facing controllers: the first-person walker with its on-screen
// joystick and look area, the drivable vehicle, and the heads-up navigation
// markers. They read the frame's Input; the presenter fills it.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics_service.h"

namespace hm {

class Camera;

// On-screen joystick widget; the presenter writes value while it is dragged.
class Joystick final : public Behaviour {
    HM_COMPONENT(Joystick)
public:
    static void Reflect(Reflector<Joystick>& r);
    Vec2 value{0.0f};  // -1..1 each axis
    float radius = 120.0f;  // reference units
};

// Screen area where a drag turns the view (touch); the presenter writes drag.
class LookArea final : public Behaviour {
    HM_COMPONENT(LookArea)
public:
    static void Reflect(Reflector<LookArea>& r);
    Vec2 drag{0.0f};  // pixels this frame
};

// Walks the object as a physics character and turns the view: yaw on the
// object, pitch on `view` (the camera's transform, a child).
class FirstPersonController final : public Behaviour {
    HM_COMPONENT(FirstPersonController)
public:
    static void Reflect(Reflector<FirstPersonController>& r);
    Ref<Transform> view;
    Ref<Joystick> joystick;
    Ref<LookArea> lookArea;
    float walkSpeed = 3.0f;          // m/s
    float lookSensitivityX = 0.15f;  // degrees per pixel; 0 freezes the view
    float lookSensitivityY = 0.15f;
    float minPitch = -80.0f, maxPitch = 80.0f;
    float radius = 0.3f, height = 1.8f;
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

private:
    CharacterId character_ = 0;
    Vec3 lastFeet_{0.0f};
    float yaw_ = 0.0f, pitch_ = 0.0f;
};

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
    void FixedUpdate() override;
    void Awake() override;

private:
    float speed_ = 0.0f;
};

struct NavMarker {
    HM_RECORD(NavMarker)
    static void Reflect(Reflector<NavMarker>& r);
    Ref<Transform> target;
    std::string label;
    Vec4 color{1.0f, 0.8f, 0.2f, 1.0f};
    float hideWithin = 4.0f;  // m: not drawn while the camera is this close to the target (the player is there)
};

// Heads-up markers pointing to targets as seen from `camera`.
class NavMarkers final : public Behaviour {
    HM_COMPONENT(NavMarkers)
public:
    static void Reflect(Reflector<NavMarkers>& r);
    Ref<Camera> camera;
    std::vector<NavMarker> markers;
    void SetCamera(Camera* c);
    struct OnScreen {
        Vec2 position;  // 0..1 of the screen, y up; clamped to the edge when off screen
        bool visible;   // in front of the camera and inside the screen
        float distance;
    };
    // Where marker i shows on a screen of the given aspect (width/height).
    bool Project(size_t i, float aspect, OnScreen& out) const;
};

}  // namespace hm
