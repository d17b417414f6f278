/*
 * Turns the frame's input into movement and works out where markers appear on screen. For the
 * walker, Update turns look input into yaw_ and pitch_, and FixedUpdate turns move input into a
 * walk for the physics character; SyncFromCharacter then copies the character's feet back to the
 * transform. lastFeet_ ties these together: it holds the last spot where object and character
 * agreed, so any other position means outside code moved the object. The vehicle has no such
 * character: it integrates speed_ itself and moves its transform directly, with a ray test ahead.
 * NavMarkers only computes positions and changes nothing in the scene.
 */
#include "engine/player/controllers.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_sync.h"
#include "engine/view/render.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace hm {

void Joystick::Reflect(Reflector<Joystick>& r) {
    r.Field("value", &Joystick::value);
    r.Field("radius", &Joystick::radius);
}

void LookArea::Reflect(Reflector<LookArea>& r) { r.Field("drag", &LookArea::drag); }

// ---------------------------------------------------------------- first person

void FirstPersonController::Reflect(Reflector<FirstPersonController>& r) {
    // character_, lastFeet_, yaw_ and pitch_ are left out as run-time state; OnEnable takes the
    // yaw and the feet from the transform.
    r.Field("view", &FirstPersonController::view);
    r.Field("joystick", &FirstPersonController::joystick);
    r.Field("lookArea", &FirstPersonController::lookArea);
    r.Field("walkSpeed", &FirstPersonController::walkSpeed);
    r.Field("lookSensitivityX", &FirstPersonController::lookSensitivityX);
    r.Field("lookSensitivityY", &FirstPersonController::lookSensitivityY);
    r.Field("minPitch", &FirstPersonController::minPitch);
    r.Field("maxPitch", &FirstPersonController::maxPitch);
    r.Field("radius", &FirstPersonController::radius);
    r.Field("height", &FirstPersonController::height);
    r.Field("eyeHeight", &FirstPersonController::eyeHeight);
}

namespace {
// Heading in degrees, from -180 to 180, of the forward axis seen from above; its height is
// ignored. Facing +z gives 0 and facing +x gives 90, which matches a turn by AngleAxisDegrees
// about kUp.
float YawOf(const Quat& q) {
    const Vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

void FirstPersonController::OnEnable() {
    // From here on yaw_ leads and the transform follows. A rotation set on the transform by other
    // code does not change the walking direction and is overwritten by the next look, so turn the
    // player through Teleport or LookAt.
    yaw_ = YawOf(transform().rotation());
    PhysicsSync* sync = world().physicsSync();
    if (!sync) return;
    const Vec3 feet = transform().position();
    if (!character_) {
        CharacterDesc d;
        d.position = feet;
        d.radius = radius;
        d.height = height;
        // A handle of 0 means no character: the other methods then skip physics, and the next
        // OnEnable tries to create one again.
        character_ = sync->physics().CreateCharacter(d);
        if (character_) sync->AddCharacter(this, sync->physics().CharacterBody(character_));
    } else {
        // The kept character is moved before it is switched on, so it does not reappear where it
        // was disabled.
        sync->physics().TeleportCharacter(character_, feet);
        sync->physics().SetCharacterEnabled(character_, true);
    }
    lastFeet_ = feet;
}

void FirstPersonController::OnDisable() {
    if (PhysicsSync* sync = world().physicsSync(); sync && character_) {
        // The character is kept for the next OnEnable, so its walk is cleared here rather than
        // left over from the last step.
        sync->physics().SetCharacterWalk(character_, Vec3(0.0f));
        sync->physics().SetCharacterEnabled(character_, false);
    }
}

void FirstPersonController::OnDestroy() {
    if (PhysicsSync* sync = world().physicsSync(); sync && character_) {
        // Unregister first, while the character still exists, so that sync holds no entry for a
        // destroyed one.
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
    if (Transform* v = view.Get()) v->localRotation = QuatIdentity();
    // The character has to be moved here: with lastFeet_ set to the same spot, FixedUpdate will
    // see no difference and will not do it.
    if (PhysicsSync* sync = world().physicsSync(); sync && character_) sync->physics().TeleportCharacter(character_, feet);
    lastFeet_ = feet;
}

void FirstPersonController::TeleportTo(const Transform& where) { Teleport(where.position(), YawOf(where.rotation())); }

void FirstPersonController::LookAt(const Vec3& point) {
    const Vec3 eye = view ? view->position() : transform().position() + Vec3(0, eyeHeight, 0);
    const Vec3 d = point - eye;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // A point at the eye itself gives no direction, so the view stays as it is.
    if (flat < 1e-5f && std::abs(d.y) < 1e-5f) return;
    yaw_ = glm::degrees(std::atan2(d.x, d.z));
    // Elevation above the horizontal: a point 1 m up and 1 m away gives 45 degrees, and one
    // straight overhead gives 90, cut to 80 by the default maxPitch.
    pitch_ = glm::clamp(glm::degrees(std::atan2(d.y, flat)), minPitch, maxPitch);
    transform().SetRotation(AngleAxisDegrees(yaw_, kUp));
    // Positive pitch looks up: a rotation about the view's right (x) axis by -pitch.
    if (Transform* v = view.Get()) v->localRotation = AngleAxisDegrees(-pitch_, kRight);
}

void FirstPersonController::FixedUpdate() {
    PhysicsSync* sync = world().physicsSync();
    if (!sync || !character_) return;
    // Code that moved the player (a teleport by the game) wins over the character.
    const Vec3 now = transform().position();
    // The tolerance keeps rounding in the transform from counting as a teleport.
    if (Distance(now, lastFeet_) > 1e-4f) {
        sync->physics().TeleportCharacter(character_, now);
        lastFeet_ = now;
    }
    Vec2 move = world().input().move;
    if (Joystick* j = joystick.Get(); j && j->IsActiveAndEnabled()) move += j->value;
    if (ModalUp(world())) move = Vec2(0.0f);  // a dialog is up: keys and stick stay with it
    // Only lengths above 1 are scaled down: (1, 1) becomes about (0.71, 0.71), so diagonals are no
    // faster, while a half-pushed stick still walks at half speed.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    const Quat yawRot = AngleAxisDegrees(yaw_, kUp);
    const Vec3 forward = yawRot * kForward;
    const Vec3 right = yawRot * Vec3(-1.0f, 0.0f, 0.0f);  // forward +z and up +y put the player's right at -x
    // Sent every step, also when it is zero, so that letting go of the keys or opening a dialog
    // stops the walk.
    sync->physics().SetCharacterWalk(character_, (forward * move.y + right * move.x) * walkSpeed);
}

void FirstPersonController::SyncFromCharacter() {
    PhysicsSync* sync = world().physicsSync();
    if (!sync || !character_ || !IsActiveAndEnabled()) return;
    // lastFeet_ changes together with the transform; otherwise the next FixedUpdate would take the
    // character's own walking for an outside move.
    lastFeet_ = sync->physics().CharacterFeet(character_);
    transform().SetPosition(lastFeet_);
}

void FirstPersonController::Update() {
    Vec2 look = world().input().look;
    if (LookArea* a = lookArea.Get()) {
        look += a->drag;
        // Cleared before the early returns below, so a drag made while a dialog is up is dropped
        // instead of turning the view when it closes.
        a->drag = Vec2(0.0f);
    }
    if (look.x == 0.0f && look.y == 0.0f) return;
    if (ModalUp(world())) return;
    // Yaw grows towards +x, which is the player's left: a drag to the right turns right.
    yaw_ -= look.x * lookSensitivityX;
    // With the default sensitivity, 100 pixels add 15 degrees: from a pitch of 70 that would be
    // 85, and the default maxPitch holds it at 80.
    pitch_ = glm::clamp(pitch_ + look.y * lookSensitivityY, minPitch, maxPitch);
    transform().SetRotation(AngleAxisDegrees(yaw_, kUp));
    if (Transform* v = view.Get()) v->localRotation = AngleAxisDegrees(-pitch_, kRight);
}

// ---------------------------------------------------------------- vehicle

void VehicleController::Reflect(Reflector<VehicleController>& r) {
    r.Field("acceptInput", &VehicleController::acceptInput);
    r.Field("engineRunning", &VehicleController::engineRunning);
    r.Field("maxSpeed", &VehicleController::maxSpeed);
    r.Field("acceleration", &VehicleController::acceleration);
    r.Field("brakeDeceleration", &VehicleController::brakeDeceleration);
    r.Field("drag", &VehicleController::drag);
    r.Field("turnRate", &VehicleController::turnRate);
    r.Field("camera", &VehicleController::camera);
    r.Field("controls", &VehicleController::controls);
}

void DriveControl::Reflect(Reflector<DriveControl>& r) {
    r.Field("control", &DriveControl::control);
    r.Field("value", &DriveControl::value);
    r.Field("held", &DriveControl::held);
}

bool DriveControl::Validate(std::string& error) const {
    // FixedUpdate treats every name other than throttle and steer as the brake, so a new control
    // needs a branch there as well as a name here.
    if (control == "throttle" || control == "steer" || control == "brake") return true;
    error = "control is throttle, steer or brake, not \"" + control + "\"";
    return false;
}

void VehicleController::Awake() { speed_ = 0.0f; }

void VehicleController::FixedUpdate() {
    const float dt = world().time().deltaTime;
    // A copy, so the on-screen controls add to this vehicle's input without changing the world's.
    Input in = world().input();
    for (const auto& ref : controls) {
        const DriveControl* c = ref.Get();
        if (!c || !c->held || !c->IsActiveAndEnabled()) continue;
        if (c->control == "throttle") in.throttle += c->value;
        else if (c->control == "steer") in.steer += c->value;
        else in.brake = true;
    }
    const bool driven = acceptInput && engineRunning && !ModalUp(world());
    // Keys and pedals add up, so the sum is limited again: a key at 1 plus a pedal at 1 is still
    // full throttle.
    const float throttle = driven ? glm::clamp(in.throttle, -1.0f, 1.0f) : 0.0f;
    const float steer = driven ? glm::clamp(in.steer, -1.0f, 1.0f) : 0.0f;
    if (!driven || in.brake) {
        // Without a driver the vehicle brakes to a stop and stays there.
        const float dec = brakeDeceleration * dt;
        // Stops at zero instead of overshooting into the other direction. At 10 m/s^2 and a 0.02 s
        // step, dec is 0.2: a speed of 1.0 becomes 0.8, and 0.15 becomes 0.
        speed_ = std::abs(speed_) <= dec ? 0.0f : speed_ - dec * (speed_ > 0 ? 1.0f : -1.0f);
    } else {
        speed_ += throttle * acceleration * dt;
        // Drag acts only while coasting: at 10 m/s, 0.6 drag and a 0.02 s step take off 0.12 m/s.
        speed_ -= speed_ * drag * dt * (throttle == 0.0f ? 1.0f : 0.0f);
        // Reverse is limited to 40 percent of the top speed: with maxSpeed 12 the range is -4.8 to
        // 12.
        speed_ = glm::clamp(speed_, -maxSpeed * 0.4f, maxSpeed);
    }
    // Coasting only shrinks the speed by a fraction each step, so this cutoff is what ends it.
    if (std::abs(speed_) < 1e-4f) {
        speed_ = 0.0f;
        return;
    }
    Transform& t = transform();
    // Steering scales with signed speed: a standing vehicle cannot turn, and reversing flips the
    // turn. Full steer at half of maxSpeed for 0.02 s gives 60 * 0.02 * 0.5 = 0.6 degrees.
    const float turn = steer * turnRate * dt * glm::clamp(speed_ / maxSpeed, -1.0f, 1.0f);
    if (turn != 0.0f) t.SetRotation(AngleAxisDegrees(turn, kUp) * t.rotation());
    // Read after the turn, so this step already follows the new heading; dir points backwards when
    // reversing, and the ray then looks behind.
    const Vec3 dir = t.forward() * (speed_ > 0 ? 1.0f : -1.0f);
    const float step = std::abs(speed_) * dt;
    // A ray along the way stops the vehicle at walls instead of driving
    // through them. It starts at the vehicle's centre (its own box is not hit
    // from inside), so a vehicle that crept up to a wall still sees it.
    const Collider* self = gameObject()->GetComponent<Collider>();
    float reach = 0.5f;
    // Half the box's length, so the ray measures from the bumper: a box 4 m long at scale 1 gives
    // 2 m. Without a box collider 0.5 stays.
    if (auto* box = dynamic_cast<const BoxCollider*>(self)) reach = box->size.z * 0.5f * t.lossyScale().z;
    RaycastHit hit;
    const Vec3 origin = t.position() + Vec3(0.0f, 0.5f, 0.0f);
    // Looks as far as the bumper will get in this step plus a 0.05 margin. On a hit the position
    // stays, but the turn made above is kept.
    if (Raycast(world(), origin, dir, reach + step + 0.05f, hit) && hit.collider != self) {
        speed_ = 0.0f;
        return;
    }
    t.SetPosition(t.position() + dir * step);
}

// ---------------------------------------------------------------- markers

void NavMarker::Reflect(Reflector<NavMarker>& r) {
    r.Field("target", &NavMarker::target);
    r.Field("label", &NavMarker::label);
    r.Field("color", &NavMarker::color);
    r.Field("hideWithin", &NavMarker::hideWithin);
}

void NavMarkers::Reflect(Reflector<NavMarkers>& r) {
    r.Field("camera", &NavMarkers::camera);
    r.Field("markers", &NavMarkers::markers);
}

void NavMarkers::SetCamera(Camera* c) { camera = c; }

bool NavMarkers::Project(size_t i, float aspect, OnScreen& out) const {
    const Camera* cam = camera.Get();
    // out is left untouched when this returns false.
    if (i >= markers.size() || !cam || !markers[i].target) return false;
    const Transform& ct = cam->transform();
    const Vec3 eye = ct.position();
    const Vec3 target = markers[i].target->position();
    const glm::mat4 view = glm::lookAt(eye, eye + ct.forward(), ct.up());
    const glm::mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), aspect, cam->nearClip, cam->farClip);
    const Vec4 clip = proj * view * Vec4(target, 1.0f);
    out.distance = Distance(eye, target);
    // With this projection clip.w is the depth ahead of the camera, so dividing by it is
    // meaningful only when it is positive.
    const bool inFront = clip.w > 0.0f;
    Vec2 ndc = inFront ? Vec2(clip.x, clip.y) / clip.w : -Vec2(clip.x, clip.y);
    // Depth is not tested, so a target beyond farClip still counts as visible; hideWithin is not
    // applied either, and the caller gets the distance for that.
    out.visible = inFront && std::abs(ndc.x) <= 1.0f && std::abs(ndc.y) <= 1.0f;
    if (!out.visible) {
        // Off screen or behind: pin to the edge in the target's direction.
        const float m = std::max(std::abs(ndc.x), std::abs(ndc.y));
        // Dividing by the larger component puts the point on the border and keeps its direction:
        // (3, 1.5) becomes (1, 0.5).
        if (m > 1e-6f) ndc /= m;
        else ndc = Vec2(0.0f, -1.0f);  // right behind: the bottom edge says "turn round"
    }
    // Maps -1..1 to 0..1 with a small margin, so results stay within 0.025 to 0.975: (1, 0.5)
    // becomes (0.975, 0.7375).
    out.position = (ndc * 0.95f + Vec2(1.0f)) * 0.5f;
    return true;
}

}  // namespace hm
