#pragma once
// Where widgets land on the window. Layout runs in the canvas's reference
// units with (0,0) at the bottom-left; the canvas is scaled uniformly so its
// whole reference rectangle fits the window, and grows along the longer
// side when the window's shape differs. Plain maths, no library.
#include "engine/core/math.h"

namespace hm {

class Rect;

struct LayoutBox {
    Vec2 min{0.0f}, max{0.0f};  // reference units, y up
    Vec2 Size() const { return max - min; }
};

// Pixels per reference unit for a canvas of `reference` size on a `window`
// of that many pixels (points): the whole reference rectangle fits.
float CanvasScale(const Vec2& reference, const Vec2& window);
// The canvas's own box in reference units: the window divided by the scale.
LayoutBox CanvasBox(const Vec2& reference, const Vec2& window);
// A child's box inside its parent's. No Rect: it fills the parent. Equal
// anchors: `size` around the anchor point offset by `position`, placed by
// `pivot`. Different anchors: the box between the anchor points, shrunk by
// `size` in total (half each side) and moved by `position`.
LayoutBox LayoutChild(const LayoutBox& parent, const Rect* rect);

// A box in window pixels, y down (what the widget library draws with).
struct ScreenBox {
    Vec2 min{0.0f}, max{0.0f};
    bool Contains(const Vec2& p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};
ScreenBox ToScreen(const LayoutBox& box, float scale, float windowHeight);

}  // namespace hm
