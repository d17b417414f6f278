#include "platform/window/poses.h"

#include <algorithm>
#include <cmath>

#include "engine/view/animation.h"

namespace hm {

namespace {
constexpr float kTwoPi = 6.28318530718f;
constexpr float kStride = 1.7f;        // steps per second while walking
constexpr float kLegSwing = 0.45f;     // radians
constexpr float kArmSwing = 0.35f;
constexpr float kNeedleStroke = 0.05f; // metres
constexpr float kNeedleRate = 7.0f;    // strokes per second
constexpr float kOpenSeconds = 0.6f;   // a door swings fully open in this time
constexpr float kOpenAngle = 1.5708f;  // 90 degrees

// The meshes with a needle block (engine/view/meshes.cpp puts it in the same place in each).
bool HasNeedle(const std::string& mesh) {
    return mesh == "machine" || mesh == "stitching_machine" || mesh == "fast_stitching_machine";
}
}  // namespace

Pose PoseFor(const std::string& mesh, const Animator* animator) {
    Pose pose;
    if (!animator) return pose;
    const std::string& state = animator->currentState();
    const float t = animator->stateTime();
    if (state == "Walk" && mesh == "person") {
        const float s = std::sin(t * kTwoPi * kStride * 0.5f);
        pose.legSwing = kLegSwing * s;
        pose.leftArm = -kArmSwing * s;
        pose.rightArm = kArmSwing * s;
    } else if (state == "PickUpProduct" && mesh == "person") {
        const float reach = -1.2f * std::min(1.0f, t * 3.0f);  // arms raised forward
        pose.leftArm = pose.rightArm = reach;
    } else if (state == "Play" && HasNeedle(mesh)) {
        pose.needleOffset = -kNeedleStroke * (0.5f + 0.5f * std::sin(t * kTwoPi * kNeedleRate));
    } else if (state == "Open") {
        pose.hingeAngle = kOpenAngle * std::clamp(t / kOpenSeconds, 0.0f, 1.0f);
    }
    return pose;
}

PosePart LimbNamed(const std::string& objectName) {
    if (objectName == "LeftLeg") return PosePart::LeftLeg;
    if (objectName == "RightLeg") return PosePart::RightLeg;
    if (objectName == "LeftArm") return PosePart::LeftArm;
    if (objectName == "RightArm") return PosePart::RightArm;
    return PosePart::None;
}

float LimbAngle(const Pose& person, PosePart limb) {
    switch (limb) {
        case PosePart::LeftLeg: return person.legSwing;
        case PosePart::RightLeg: return -person.legSwing;
        case PosePart::LeftArm: return person.leftArm;
        case PosePart::RightArm: return person.rightArm;
        default: return 0.0f;
    }
}

PosePart PartOf(const std::string& mesh, const Vec3& p) {
    if (mesh == "person") {
        if (p.y <= kHipHeight + 1e-4f && std::abs(p.x) <= 0.2f) return p.x < 0 ? PosePart::LeftLeg : PosePart::RightLeg;
        if (std::abs(p.x) >= 0.25f - 1e-4f && p.y < 1.45f) return p.x < 0 ? PosePart::LeftArm : PosePart::RightArm;
    } else if (HasNeedle(mesh)) {
        // "machine" has its needle at x = +0.19; the stitching machines, built with the hand wheel
        // on the operator's right, at -0.19.
        const float needleX = mesh == "machine" ? 0.19f : -0.19f;
        if (std::abs(p.x - needleX) <= 0.01f + 1e-4f && p.y >= 1.0f - 1e-4f && p.y <= 1.12f + 1e-4f &&
            std::abs(p.z) <= 0.01f + 1e-4f)
            return PosePart::Needle;
    }
    return PosePart::None;
}

}  // namespace hm
