#pragma once
// The first-person walker: walks its object as a physics character and turns
// the view, from the frame's Input plus its on-screen joystick and look area
// (touch). The presenter fills Input and writes the widgets' values.
#include "engine/core/object.h"
#include "engine/physics/physics_service.h"

namespace hm {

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

    // The walker is a physics character: colliders on it make no body.
    Mover MovesItsObject() const override { return Mover::OwnBody; }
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

}  // namespace hm
