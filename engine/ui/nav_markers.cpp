#include "engine/ui/nav_markers.h"

#include <cmath>

#include "engine/view/render.h"

namespace hm {

void NavMarkers::SetCamera(Camera* c) { camera = c; }

bool NavMarkers::Project(size_t i, float aspect, OnScreen& out) const {
    const Camera* cam = camera.Get();
    if (i >= markers.size() || !cam || !markers[i].target) return false;
    // Another camera on screen (a flight to the name sign or over the new
    // walls): the markers point from a view nobody sees, so none is drawn.
    if (ActiveCamera(world()) != cam) return false;
    // A hidden target is not pointed at (a marker the game shows only at times).
    if (!markers[i].target->gameObject()->activeInHierarchy()) return false;
    const Transform& ct = cam->transform();
    const Vec3 eye = ct.position();
    const Vec3 target = markers[i].target->position();
    const glm::mat4 view = glm::lookAt(eye, eye + ct.forward(), ct.up());
    const glm::mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), aspect, cam->nearClip, cam->farClip);
    const Vec4 clip = proj * view * Vec4(target, 1.0f);
    out.distance = Distance(eye, target);
    const bool inFront = clip.w > 0.0f;
    Vec2 ndc = inFront ? Vec2(clip.x, clip.y) / clip.w : -Vec2(clip.x, clip.y);
    out.visible = inFront && std::abs(ndc.x) <= 1.0f && std::abs(ndc.y) <= 1.0f;
    if (!out.visible) {
        // Off screen or behind: pin to the edge in the target's direction.
        const float m = std::max(std::abs(ndc.x), std::abs(ndc.y));
        if (m > 1e-6f) ndc /= m;
        else ndc = Vec2(0.0f, -1.0f);  // right behind: the bottom edge says "turn round"
    }
    out.position = (ndc * 0.95f + Vec2(1.0f)) * 0.5f;
    return true;
}

}  // namespace hm
