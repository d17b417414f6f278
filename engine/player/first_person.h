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
    // The walker is a physics character: colliders on it make no body.
    Mover MovesItsObject() const override { return Mover::OwnBody; }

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
    // Is a modal panel up? ModalUp walks the whole scene, and its answer
    // changes only with the scene's structure (panels shown or hidden,
    // components switched), so it is asked again only when that changed.
    bool PanelUp();

    CharacterId character_ = 0;
    uint64_t panelVersion_ = 0;
    bool panelKnown_ = false, panelUp_ = false;
    Vec3 lastFeet_{0.0f};
    float yaw_ = 0.0f, pitch_ = 0.0f;
};

}  // namespace hm
