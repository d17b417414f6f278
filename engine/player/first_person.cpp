/*
 * Walks an object through a physics character and turns its view. Update applies look input to
 * yaw_ and pitch_; FixedUpdate sends a walk along yaw_ to the character; after the step, the
 * callback registered in OnEnable runs SyncFromCharacter, which moves the object to the
 * character's feet. lastFeet_ records where both last agreed, so that a move by other code can be
 * told from walking. Both updates ask PanelUp whether a dialog holds the input.
 */
#include "engine/player/first_person.h"

#include <cmath>

#include "engine/physics/physics_sync.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace hm {

namespace {
// Heading in degrees of the forward axis seen from above, ignoring its height: 0 along +z, 90
// along +x.
float YawOf(const Quat& q) {
    const Vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

void FirstPersonController::OnEnable() {
    yaw_ = YawOf(transform().rotation());
    PhysicsSync* sync = world().System<PhysicsSync>();
    if (!sync) return;
    const Vec3 feet = transform().position();
    if (!character_) {
        CharacterDesc d;
        d.position = feet;
        d.radius = radius;
        d.height = height;
        character_ = sync->physics().CreateCharacter(d);
        // AfterStep is a plain function pointer, so the lambda captures nothing and gets the
        // walker back as its argument; the cast holds because the owner registered is this.
        if (character_)
            sync->AddCharacter(this, sync->physics().CharacterBody(character_), [](Component& self) {
                static_cast<FirstPersonController&>(self).SyncFromCharacter();
            });
    } else {
        // Moved before it is switched on, so the character does not reappear at its old place.
        sync->physics().TeleportCharacter(character_, feet);
        sync->physics().SetCharacterEnabled(character_, true);
    }
    lastFeet_ = feet;
}

void FirstPersonController::OnDisable() {
    if (PhysicsSync* sync = world().System<PhysicsSync>(); sync && character_) {
        sync->physics().SetCharacterWalk(character_, Vec3(0.0f));
        sync->physics().SetCharacterEnabled(character_, false);
    }
}

void FirstPersonController::OnDestroy() {
    if (PhysicsSync* sync = world().System<PhysicsSync>(); sync && character_) {
        // Unregistered before it is destroyed, so sync keeps no entry for a character that is
        // gone.
        sync->RemoveCharacter(this);
        sync->physics().DestroyCharacter(character_);
    }
    character_ = 0;
}

void FirstPersonController::Teleport(const Vec3& feet, float yawDegrees) {
    transform().SetPosition(feet);
    yaw_ = yawDegrees;
    pitch_ = 0.0f;
    transform().SetRotation(AngleAxisDegrees(yaw_, kUp));
    if (Transform* v = view.Get()) v->SetLocalRotation(QuatIdentity());
    if (PhysicsSync* sync = world().System<PhysicsSync>(); sync && character_) sync->physics().TeleportCharacter(character_, feet);
    // Marks the spot as agreed, so FixedUpdate does not teleport the character a second time.
    lastFeet_ = feet;
}

void FirstPersonController::TeleportTo(const Transform& where) { Teleport(where.position(), YawOf(where.rotation())); }

void FirstPersonController::LookAt(const Vec3& point) {
    const Vec3 eye = view ? view->position() : transform().position() + Vec3(0, eyeHeight, 0);
    const Vec3 d = point - eye;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // A point at the eye has no direction, so the view is left alone.
    if (flat < 1e-5f && std::abs(d.y) < 1e-5f) return;
    yaw_ = glm::degrees(std::atan2(d.x, d.z));
    pitch_ = glm::clamp(glm::degrees(std::atan2(d.y, flat)), minPitch, maxPitch);
    transform().SetRotation(AngleAxisDegrees(yaw_, kUp));
    // Positive pitch looks up: a rotation by pitch about the view's right.
    if (Transform* v = view.Get()) v->SetLocalRotation(AngleAxisDegrees(pitch_, kRight));
}

void FirstPersonController::FixedUpdate() {
    PhysicsSync* sync = world().System<PhysicsSync>();
    if (!sync || !character_) return;
    // Code that moved the player (a teleport by the game) wins over the character.
    const Vec3 now = transform().position();
    // Small rounding differences do not count as a move by other code.
    if (Distance(now, lastFeet_) > 1e-4f) {
        sync->physics().TeleportCharacter(character_, now);
        lastFeet_ = now;
    }
    Vec2 move = world().input().move;
    if (Joystick* j = joystick.Get(); j && j->IsActiveAndEnabled()) move += j->value;
    if (PanelUp()) move = Vec2(0.0f);  // a dialog is up: keys and stick stay with it
    // Limits diagonals to full speed, yet leaves a partly pushed stick its slower walk.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    const Quat yawRot = AngleAxisDegrees(yaw_, kUp);
    const Vec3 forward = yawRot * kForward;
    const Vec3 right = yawRot * kRight;
    sync->physics().SetCharacterWalk(character_, (forward * move.y + right * move.x) * walkSpeed);
}

bool FirstPersonController::PanelUp() {
    const uint64_t version = world().StructureVersion();
    // panelKnown_ makes the first call ask even if the world's version equals the initial 0. After
    // that, FixedUpdate and Update share one answer per structure version.
    if (!panelKnown_ || version != panelVersion_) {
        panelKnown_ = true;
        panelVersion_ = version;
        panelUp_ = ModalUp(world());
    }
    return panelUp_;
}

void FirstPersonController::SyncFromCharacter() {
    PhysicsSync* sync = world().System<PhysicsSync>();
    if (!sync || !character_ || !IsActiveAndEnabled()) return;
    // Updated with the transform, or the next FixedUpdate would read the walk as an outside move.
    lastFeet_ = sync->physics().CharacterFeet(character_);
    transform().SetPosition(lastFeet_);
}

void FirstPersonController::Update() {
    Vec2 look = world().input().look;
    if (LookArea* a = lookArea.Get()) {
        look += a->drag;
        // Consumed even when a panel is up, so the drag does not turn the view later.
        a->drag = Vec2(0.0f);
    }
    if (look.x == 0.0f && look.y == 0.0f) return;
    if (PanelUp()) return;
    // Yaw grows towards the player's left (-kRight): a drag to the right turns right.
    yaw_ -= look.x * lookSensitivityX;
    // The limits apply to the running total, so once at maxPitch any downward look takes effect at
    // once.
    pitch_ = glm::clamp(pitch_ + look.y * lookSensitivityY, minPitch, maxPitch);
    transform().SetRotation(AngleAxisDegrees(yaw_, kUp));
    if (Transform* v = view.Get()) v->SetLocalRotation(AngleAxisDegrees(pitch_, kRight));
}

}  // namespace hm
