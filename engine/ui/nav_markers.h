#pragma once
// Heads-up navigation markers: labels pinned over targets in the scene as
// seen from a camera, held at the screen's edge when a target is off screen
// or behind. The window draws them; this works out where.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

class Camera;

struct NavMarker {
    HM_RECORD(NavMarker)
    static void Reflect(Reflector<NavMarker>& r);
    Ref<Transform> target;
    std::string label;
    Vec4 color{1.0f, 0.8f, 0.2f, 1.0f};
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
