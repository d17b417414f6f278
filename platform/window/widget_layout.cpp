/*
 * Works out the scale and the boxes that place widgets on a window: CanvasScale fits the canvas,
 * LayoutChild derives a child's box from its parent's, and ToScreen turns a finished box into
 * y-down window pixels.
 */
#include "platform/window/widget_layout.h"

#include <algorithm>

#include "engine/ui/widgets.h"

namespace hm {

float CanvasScale(const Vec2& reference, const Vec2& window) {
    if (reference.x <= 0.0f || reference.y <= 0.0f) return 1.0f;
    // The tighter axis decides: a 1920x1080 reference on a 960x1080 window gives min(0.5, 1) =
    // 0.5. The floor keeps CanvasBox's division finite for a zero-sized window.
    return std::max(1e-4f, std::min(window.x / reference.x, window.y / reference.y));
}

LayoutBox CanvasBox(const Vec2& reference, const Vec2& window) {
    const float s = CanvasScale(reference, window);
    return {Vec2(0.0f), window / s};
}

LayoutBox LayoutChild(const LayoutBox& parent, const Rect* rect) {
    if (!rect) return parent;
    const Vec2 span = parent.Size();
    const Vec2 aMin = parent.min + span * rect->anchorMin;
    const Vec2 aMax = parent.min + span * rect->anchorMax;
    LayoutBox box;
    for (int axis = 0; axis < 2; ++axis) {
        float lo, hi;
        if (aMin[axis] == aMax[axis]) {
            // Anchor at 100, position 10, size 40, pivot 0.5: the pivot lands at 110 and the box
            // runs from 90 to 130.
            const float pivotAt = aMin[axis] + rect->position[axis];
            lo = pivotAt - rect->size[axis] * rect->pivot[axis];
            hi = lo + rect->size[axis];
        } else {
            lo = aMin[axis] + rect->size[axis] * 0.5f + rect->position[axis];
            hi = aMax[axis] - rect->size[axis] * 0.5f + rect->position[axis];
            if (hi < lo) hi = lo;
        }
        box.min[axis] = lo;
        box.max[axis] = hi;
    }
    return box;
}

ScreenBox ToScreen(const LayoutBox& box, float scale, float windowHeight) {
    return {Vec2(box.min.x * scale, windowHeight - box.max.y * scale),
            Vec2(box.max.x * scale, windowHeight - box.min.y * scale)};
}

}  // namespace hm
