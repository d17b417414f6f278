#pragma once
// Procedural poses from the animator's state, so the procedural models move
// without skeletons: "Walk" swings a person's legs and arms, "PickUpProduct"
// reaches both arms forward, "Play" bobs a machine's needle, "Open" turns the
// object about its own vertical axis (a door on its hinge). Plain maths.
#include <string>

#include "engine/core/math.h"

namespace hm {

class Animator;

struct Pose {
    float legSwing = 0.0f;     // radians; left leg forward, right leg back
    float leftArm = 0.0f;      // radians about the shoulder (x axis)
    float rightArm = 0.0f;
    float needleOffset = 0.0f; // metres, down is negative
    float hingeAngle = 0.0f;   // radians about the animator object's up axis
};

// The pose of a mesh of id `mesh` driven by `animator` (may be null: rest pose).
Pose PoseFor(const std::string& mesh, const Animator* animator);

// Vertex parts of the composed models that a pose moves (see engine/view/meshes.cpp
// for where each part sits).
enum class PosePart { None = 0, LeftLeg = 1, RightLeg = 2, LeftArm = 3, RightArm = 4, Needle = 5 };
PosePart PartOf(const std::string& mesh, const Vec3& position);

// A figure built of parts (the customers): an object named "LeftLeg",
// "RightLeg", "LeftArm" or "RightArm" under an animator is a joint at the hip
// or shoulder; everything under it turns about its own x axis through its
// origin by the angle the person pose gives that part. Others: None.
PosePart LimbNamed(const std::string& objectName);
float LimbAngle(const Pose& person, PosePart limb);

// Pivots the vertex shader turns parts about, metres in model space.
inline constexpr float kHipHeight = 0.9f;
inline constexpr float kShoulderHeight = 1.4f;

}  // namespace hm
