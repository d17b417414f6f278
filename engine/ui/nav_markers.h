#pragma once
// Heads-up navigation markers: labels pinned over targets in the scene as
// seen from a camera, held at the screen's edge when a target is off screen
// or behind. The window draws them; this works out where.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/view/render.h"  // Camera: the inline reflection tables need the complete class

namespace hm {

// One heads-up marker.
struct NavMarker {
    HM_RECORD(NavMarker)
    Ref<Transform> target;               // what it points to; empty or hidden: not shown
    std::string label;                   // drawn beside it
    Vec4 color{1.0f, 0.8f, 0.2f, 1.0f};  // RGBA 0..1, amber by default
    float hideWithin = 4.0f;             // m: not drawn while the camera is this close to the target (the player is there)

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, target);
        HM_FIELD(r, label);
        HM_FIELD(r, color);
        HM_FIELD(r, hideWithin);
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
    // False (not drawn) for no target, a hidden one, or while `camera` is not
    // the camera on screen (a camera flight runs).
    bool Project(size_t i, float aspect, OnScreen& out) const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, camera);
        HM_FIELD(r, markers);
    }
};

}  // namespace hm
