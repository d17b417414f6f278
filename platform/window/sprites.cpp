/*
 * Draws the icons from a table of layered shapes, so no image files are read. Sprites builds the
 * table on first use, GenerateSprite looks an id up in it, and Render blends that entry's layers
 * from bottom to top into grey and alpha pixels. BuildSpriteAtlas does this for every id from
 * SpriteIds, copies the images into one grid and records the texture coordinates that Find hands
 * out. Shapes are given in fractions of the square, so one recipe serves every size.
 */
#include "platform/window/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace hm {
namespace {

// Shapes are signed distance functions on the unit square (x right, y down,
// 0..1), negative inside. Each pixel's coverage comes from its centre's
// distance, so edges are anti-aliased at any size without supersampling.
using Sdf = std::function<float(Vec2)>;

constexpr float kPi = 3.14159265f;
// Render scales distances to pixels and divides by this: cover is full 0.7 pixels inside the edge,
// one half on it and gone 0.7 pixels outside.
constexpr float kEdgePixels = 1.4f;  // width of the soft edge ramp, pixels

// abs() of a distance minus w turns a filled shape into an outline 2w wide. The coin's
// abs(Circle(0.31)) - 0.025 is a ring from radius 0.285 to 0.335.
float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

// A box from `lo` to `hi` with corners rounded by `r`.
float Box(Vec2 p, Vec2 lo, Vec2 hi, float r = 0.0f) {
    const Vec2 c = (lo + hi) * 0.5f;
    // The half size shrinks by r here and r is taken off the distance at the end, so the rounded
    // box still touches `lo` and `hi`. r must not exceed half the shorter side.
    const Vec2 h = (hi - lo) * 0.5f - Vec2(r);
    const Vec2 q = glm::abs(p - c) - h;
    // The first term is the distance when p is outside the inner box, the second the negative
    // depth when it is inside; the other one is zero in each case.
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A stroke from a to b, `r` thick each side, round ends.
float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    // Where p falls along the stroke, 0 at a and 1 at b. The clamp gives the round ends, and the
    // small floor avoids dividing by zero when a equals b, which then draws a circle.
    const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Any simple polygon (either winding).
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    // d holds the squared distance to the nearest edge, so one square root at the end is enough.
    // The list must have points, and neighbouring points must differ, because each edge divides by
    // its squared length.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Tests whether a horizontal ray from p crosses this edge. All three true is a crossing of
        // an edge running one way, all three false one running the other way, which is why winding
        // does not matter. An odd number of flips leaves s at -1, inside.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// An ellipse: its implicit function over the length of its gradient, which
// is a true distance near the edge (all the soft ramp needs).
float Ellipse(Vec2 p, Vec2 c, Vec2 r) {
    // Scaled so that the ellipse becomes the unit circle.
    const Vec2 q = (p - c) / r;
    const float len = glm::length(q);
    // At the centre the gradient below would be 0/0. The nearest edge is the shorter half axis
    // away, so that is the depth returned.
    if (len < 1e-6f) return -std::min(r.x, r.y);
    const float grad = glm::length(q / r) / len;
    return (len - 1.0f) / grad;
}

// The minimum is negative where either shape is, the maximum only where both are. Negating a
// distance swaps inside and outside, which is how Cut removes b from a.
float Union(float a, float b) { return std::min(a, b); }
float Cut(float a, float b) { return std::max(a, -b); }
// Also takes a bare half plane: p.y - 0.4 is negative above y = 0.4, as y grows downwards.
float Intersect(float a, float b) { return std::max(a, b); }

// One layer of a sprite: paint a grey (0..1) where the shape is, or cut the
// shape out of what is below.
struct Layer {
    Sdf shape;
    float grey = 1.0f;
    // When set, Render lowers the alpha painted so far and does not read the grey.
    bool cut = false;
};

using Sprite = std::vector<Layer>;

// Layers are listed from bottom to top, so a detail must come after the body it lies on.
Layer Paint(Sdf s, float grey = 1.0f) { return {std::move(s), grey, false}; }
Layer Hole(Sdf s) { return {std::move(s), 0.0f, true}; }

// Corners alternate between the outer and inner radius, starting straight up; the minus before cos
// is there because y grows downwards. Five points give ten corners, 36 degrees apart.
std::vector<Vec2> Star(Vec2 c, float outer, float inner, int points) {
    std::vector<Vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = kPi * static_cast<float>(i) / static_cast<float>(points);
        const float r = i % 2 ? inner : outer;
        v.emplace_back(c.x + r * std::sin(a), c.y - r * std::cos(a));
    }
    return v;
}

const std::map<std::string, Sprite>& Sprites() {
    // Built once on the first call and kept until the program ends, so references and iterators
    // into it stay valid.
    static const std::map<std::string, Sprite> sprites = [] {
        std::map<std::string, Sprite> s;
        // The shapes run long after this builder has returned, so they must capture `mid` by
        // value.
        const Vec2 mid(0.5f);
        s["coin"] = {
            Paint([=](Vec2 p) { return Circle(p, mid, 0.42f); }),
            Paint([=](Vec2 p) { return std::abs(Circle(p, mid, 0.31f)) - 0.025f; }, 0.72f),
            Paint([](Vec2 p) { return Segment(p, {0.5f, 0.36f}, {0.5f, 0.64f}, 0.045f); }, 0.72f),
        };
        // The tape is painted last so that it crosses both the lid band and the body.
        s["box"] = {
            Paint([](Vec2 p) { return Box(p, {0.12f, 0.2f}, {0.88f, 0.86f}, 0.04f); }),
            Paint([](Vec2 p) { return Box(p, {0.12f, 0.2f}, {0.88f, 0.36f}, 0.04f); }, 0.82f),
            Paint([](Vec2 p) { return Box(p, {0.44f, 0.2f}, {0.56f, 0.6f}); }, 0.66f),
        };
        // Taking 0.04 off the triangle's distance grows it by that much and rounds its corners, so
        // the base is drawn at y = 0.88 although its points say 0.84. The mark is cut out, so the
        // background shows through it.
        s["warning"] = {
            Paint([](Vec2 p) { return Polygon(p, {{0.5f, 0.14f}, {0.9f, 0.84f}, {0.1f, 0.84f}}) - 0.04f; }),
            Hole([](Vec2 p) { return Segment(p, {0.5f, 0.4f}, {0.5f, 0.6f}, 0.045f); }),
            Hole([](Vec2 p) { return Circle(p, {0.5f, 0.72f}, 0.045f); }),
        };
        s["check"] = {
            Paint([](Vec2 p) {
                // Both strokes end at (0.41, 0.73), where their round ends overlap into one smooth
                // corner.
                return Union(Segment(p, {0.2f, 0.52f}, {0.41f, 0.73f}, 0.08f),
                             Segment(p, {0.41f, 0.73f}, {0.8f, 0.28f}, 0.08f));
            }),
        };
        s["cart"] = {
            Paint([](Vec2 p) { return Polygon(p, {{0.22f, 0.3f}, {0.88f, 0.3f}, {0.79f, 0.62f}, {0.3f, 0.62f}}); }),
            Paint([](Vec2 p) {
                // A chain of strokes, each starting where the one before it ends: handle, post,
                // then the rail above the wheels.
                return Union(Segment(p, {0.07f, 0.2f}, {0.22f, 0.24f}, 0.035f),
                             Union(Segment(p, {0.22f, 0.24f}, {0.33f, 0.7f}, 0.035f),
                                   Segment(p, {0.33f, 0.7f}, {0.8f, 0.7f}, 0.035f)));
            }),
            Paint([](Vec2 p) { return Union(Circle(p, {0.38f, 0.82f}, 0.07f), Circle(p, {0.74f, 0.82f}, 0.07f)); }),
            Paint([](Vec2 p) { return Box(p, {0.3f, 0.4f}, {0.82f, 0.45f}); }, 0.7f),
        };
        s["hanger"] = {
            Paint([](Vec2 p) {
                // The hook: a ring open at its lower left, then the neck and the bar.
                const float ring = std::abs(Circle(p, {0.5f, 0.25f}, 0.1f)) - 0.035f;
                // The box covers the ring's quarter left of x = 0.5 and below y = 0.25, the ring's
                // own centre.
                const float hook = Cut(ring, Box(p, {0.3f, 0.25f}, {0.5f, 0.45f}));
                // Starts at x = 0.6, the ring's centre 0.5 plus its radius 0.1, so the neck
                // continues the hook's line.
                const float neck = Segment(p, {0.6f, 0.25f}, {0.5f, 0.42f}, 0.035f);
                const float frame = Union(Segment(p, {0.5f, 0.42f}, {0.1f, 0.74f}, 0.035f),
                                          Union(Segment(p, {0.5f, 0.42f}, {0.9f, 0.74f}, 0.035f),
                                                Segment(p, {0.1f, 0.74f}, {0.9f, 0.74f}, 0.035f)));
                return Union(hook, Union(neck, frame));
            }),
        };
        s["dress"] = {
            Paint([](Vec2 p) {
                const float bodice = Polygon(p, {{0.36f, 0.2f}, {0.64f, 0.2f}, {0.6f, 0.46f}, {0.4f, 0.46f}});
                // Starts at 0.44 while the bodice ends at 0.46. If the two only touched, the
                // distance on the shared edge would be 0 and Render would draw a half transparent
                // seam there.
                const float skirt = Polygon(p, {{0.4f, 0.44f}, {0.6f, 0.44f}, {0.86f, 0.88f}, {0.14f, 0.88f}});
                const float straps = Union(Segment(p, {0.4f, 0.1f}, {0.4f, 0.22f}, 0.025f),
                                           Segment(p, {0.6f, 0.1f}, {0.6f, 0.22f}, 0.025f));
                // The growth by 0.015 applies to bodice and skirt only; the straps keep their own
                // width.
                return Union(Union(bodice, skirt) - 0.015f, straps);
            }),
            Paint([](Vec2 p) { return Box(p, {0.38f, 0.43f}, {0.62f, 0.5f}); }, 0.7f),
        };
        s["shoes"] = {
            Paint([](Vec2 p) {
                // The shaft and the foot overlap, and the sole painted next covers the foot's
                // lower edge, from 0.74 over its end at 0.78.
                return Union(Box(p, {0.12f, 0.32f}, {0.44f, 0.76f}, 0.06f), Box(p, {0.2f, 0.54f}, {0.88f, 0.78f}, 0.11f));
            }),
            Paint([](Vec2 p) { return Box(p, {0.1f, 0.74f}, {0.9f, 0.84f}, 0.04f); }, 0.66f),
        };
        s["hat"] = {
            Paint([](Vec2 p) { return Ellipse(p, {0.5f, 0.72f}, {0.43f, 0.1f}); }),
            Paint([](Vec2 p) { return Box(p, {0.27f, 0.26f}, {0.73f, 0.72f}, 0.09f); }),
            Paint([](Vec2 p) { return Box(p, {0.27f, 0.56f}, {0.73f, 0.64f}); }, 0.66f),
        };
        s["bag"] = {
            Paint([](Vec2 p) { return Box(p, {0.15f, 0.38f}, {0.85f, 0.88f}, 0.08f); }),
            Paint([](Vec2 p) {
                // Keeps the ring above its own centre line, a half circle from x = 0.26 to 0.74.
                // The body starts at y = 0.38, so the cut ends at 0.4 are hidden in it.
                return Intersect(std::abs(Circle(p, {0.5f, 0.4f}, 0.2f)) - 0.04f, p.y - 0.4f);
            }),
            Paint([](Vec2 p) { return Box(p, {0.15f, 0.5f}, {0.85f, 0.56f}); }, 0.72f),
        };
        s["arrow"] = {
            Paint([](Vec2 p) {
                // The shaft runs to x = 0.6, past the head's base at 0.5, so the two join without
                // a seam.
                return Union(Box(p, {0.12f, 0.41f}, {0.6f, 0.59f}, 0.03f),
                             Polygon(p, {{0.5f, 0.16f}, {0.9f, 0.5f}, {0.5f, 0.84f}}) - 0.02f);
            }),
        };
        s["circle"] = {Paint([=](Vec2 p) { return Circle(p, mid, 0.44f); })};
        s["gear"] = {
            Paint([=](Vec2 p) {
                // The disc is the hub that the teeth are joined to.
                float d = Circle(p, mid, 0.3f);
                const Vec2 q = p - mid;
                for (int i = 0; i < 8; ++i) {
                    const float a = kPi * 0.25f * static_cast<float>(i);
                    const float c = std::cos(a), s = std::sin(a);
                    // Turns the point back by the tooth's angle instead of turning the tooth, so
                    // one upright box serves all eight; turning does not change distances. For i =
                    // 2 the point 0.4 below the centre becomes (0.4, 0), inside the box.
                    const Vec2 r(c * q.x + s * q.y, -s * q.x + c * q.y);  // into the tooth's frame
                    // Begins at 0.2, well inside the hub's radius of 0.3, so no gap opens at the
                    // tooth's root.
                    d = Union(d, Box(r, {0.2f, -0.065f}, {0.42f, 0.065f}, 0.02f));
                }
                return d;
            }),
            Hole([=](Vec2 p) { return Circle(p, mid, 0.12f); }),
        };
        // The door is cut down to 0.92, past the wall's end at 0.88, so it stays open at the
        // bottom and its lower rounded corners fall outside the wall.
        s["home"] = {
            Paint([](Vec2 p) {
                return Union(Polygon(p, {{0.5f, 0.12f}, {0.92f, 0.5f}, {0.08f, 0.5f}}),
                             Box(p, {0.2f, 0.44f}, {0.8f, 0.88f}));
            }),
            Hole([](Vec2 p) { return Box(p, {0.42f, 0.62f}, {0.58f, 0.92f}, 0.02f); }),
        };
        s["pause"] = {
            Paint([](Vec2 p) {
                return Union(Box(p, {0.24f, 0.16f}, {0.42f, 0.84f}, 0.04f), Box(p, {0.58f, 0.16f}, {0.76f, 0.84f}, 0.04f));
            }),
        };
        s["play"] = {Paint([](Vec2 p) { return Polygon(p, {{0.3f, 0.18f}, {0.84f, 0.5f}, {0.3f, 0.82f}}) - 0.04f; })};
        s["close"] = {
            Paint([](Vec2 p) {
                return Union(Segment(p, {0.22f, 0.22f}, {0.78f, 0.78f}, 0.085f),
                             Segment(p, {0.78f, 0.22f}, {0.22f, 0.78f}, 0.085f));
            }),
        };
        // The corners are worked out once, when the table is built, and not for every pixel. The
        // centre sits at 0.53 because a five-pointed star reaches less far down than up: it spans
        // y from 0.08 to about 0.89.
        s["star"] = {
            Paint([=, v = Star(Vec2(0.5f, 0.53f), 0.45f, 0.19f, 5)](Vec2 p) { return Polygon(p, v); }),
        };
        // ---- the shelf label's signs
        s["male"] = {
            Paint([](Vec2 p) { return std::abs(Circle(p, {0.42f, 0.6f}, 0.22f)) - 0.05f; }),
            Paint([](Vec2 p) {
                // The shaft starts on the middle of the ring's line, up and to the right of its
                // centre. The head is a right-angled triangle with its square corner at the tip.
                return Union(Segment(p, {0.57f, 0.45f}, {0.82f, 0.2f}, 0.05f),
                             Polygon(p, {{0.88f, 0.13f}, {0.88f, 0.42f}, {0.59f, 0.13f}}));
            }),
        };
        s["female"] = {
            Paint([](Vec2 p) { return std::abs(Circle(p, {0.5f, 0.36f}, 0.22f)) - 0.05f; }),
            Paint([](Vec2 p) {
                // The stem starts at 0.6, within the ring's line, which spans 0.53 to 0.63 below
                // its centre.
                return Union(Segment(p, {0.5f, 0.6f}, {0.5f, 0.92f}, 0.05f),
                             Segment(p, {0.34f, 0.77f}, {0.66f, 0.77f}, 0.05f));
            }),
        };
        // ---- furniture
        s["dress_rail"] = {
            Paint([](Vec2 p) {
                return Union(Union(Segment(p, {0.14f, 0.18f}, {0.14f, 0.88f}, 0.03f),
                                   Segment(p, {0.86f, 0.18f}, {0.86f, 0.88f}, 0.03f)),
                             Union(Segment(p, {0.1f, 0.18f}, {0.9f, 0.18f}, 0.035f),
                                   Union(Segment(p, {0.08f, 0.9f}, {0.24f, 0.9f}, 0.03f),
                                         Segment(p, {0.76f, 0.9f}, {0.92f, 0.9f}, 0.03f))));
            }),
            Paint([](Vec2 p) {
                // Stands for an empty shape to join others to: even at the smallest size of 8
                // pixels a distance of 1 gives no cover.
                float d = 1.0f;
                // Each garment widens downwards; the middle one goes from 0.45..0.55 at the top to
                // 0.42..0.58 at the hem.
                for (float x : {0.32f, 0.5f, 0.68f})
                    d = Union(d, Polygon(p, {{x - 0.05f, 0.22f}, {x + 0.05f, 0.22f}, {x + 0.08f, 0.66f}, {x - 0.08f, 0.66f}}));
                return d;
            }, 0.7f),
        };
        s["dress_rack"] = {
            Paint([](Vec2 p) {
                return Union(Union(Segment(p, {0.12f, 0.1f}, {0.12f, 0.92f}, 0.03f),
                                   Segment(p, {0.88f, 0.1f}, {0.88f, 0.92f}, 0.03f)),
                             Union(Segment(p, {0.1f, 0.12f}, {0.9f, 0.12f}, 0.03f),
                                   Segment(p, {0.1f, 0.52f}, {0.9f, 0.52f}, 0.03f)));
            }),
            Paint([](Vec2 p) {
                float d = 1.0f;
                // The rows start at the lower edges of the two bars: 0.12 and 0.52 plus their half
                // width of 0.03. Moving a bar means moving its row too.
                for (float y : {0.15f, 0.55f})
                    for (float x : {0.3f, 0.5f, 0.7f})
                        d = Union(d, Polygon(p, {{x - 0.04f, y}, {x + 0.04f, y}, {x + 0.07f, y + 0.3f}, {x - 0.07f, y + 0.3f}}));
                return d;
            }, 0.7f),
        };
        s["hat_stand"] = {
            Paint([](Vec2 p) {
                // The pole runs into the flat ellipse that forms the foot, which spans y from 0.83
                // to 0.93.
                return Union(Segment(p, {0.5f, 0.1f}, {0.5f, 0.86f}, 0.035f), Ellipse(p, {0.5f, 0.88f}, {0.26f, 0.05f}));
            }),
            Paint([](Vec2 p) {
                return Union(Segment(p, {0.28f, 0.3f}, {0.72f, 0.3f}, 0.025f), Segment(p, {0.3f, 0.55f}, {0.7f, 0.55f}, 0.025f));
            }, 0.8f),
            Paint([](Vec2 p) { return Union(Ellipse(p, {0.26f, 0.27f}, {0.12f, 0.04f}), Box(p, {0.19f, 0.16f}, {0.33f, 0.27f}, 0.03f)); }, 0.65f),
        };
        s["shoe_shelf"] = {
            Paint([](Vec2 p) {
                // Two uprights and three boards, whose upper edges are at 0.36, 0.62 and 0.86.
                return Union(Union(Box(p, {0.1f, 0.1f}, {0.16f, 0.9f}), Box(p, {0.84f, 0.1f}, {0.9f, 0.9f})),
                             Union(Box(p, {0.1f, 0.36f}, {0.9f, 0.4f}), Union(Box(p, {0.1f, 0.62f}, {0.9f, 0.66f}),
                                                                             Box(p, {0.1f, 0.86f}, {0.9f, 0.9f}))));
            }),
            Paint([](Vec2 p) {
                // The lower edges, 0.36 and 0.62, are the upper edges of boards, so the goods
                // stand on them; the next layer does the same at 0.86.
                return Union(Box(p, {0.22f, 0.24f}, {0.46f, 0.36f}, 0.04f), Box(p, {0.56f, 0.48f}, {0.76f, 0.62f}, 0.03f));
            }, 0.7f),
            Paint([](Vec2 p) { return Box(p, {0.24f, 0.74f}, {0.48f, 0.86f}, 0.04f); }, 0.7f),
        };
        s["machine"] = {
            Paint([](Vec2 p) { return Box(p, {0.08f, 0.62f}, {0.92f, 0.7f}); }),
            Paint([](Vec2 p) {
                return Union(Box(p, {0.2f, 0.3f}, {0.34f, 0.62f}, 0.02f), Box(p, {0.2f, 0.26f}, {0.74f, 0.38f}, 0.04f));
            }, 0.85f),
            Paint([](Vec2 p) { return Segment(p, {0.66f, 0.38f}, {0.66f, 0.56f}, 0.02f); }, 0.6f),
            Paint([](Vec2 p) { return Union(Box(p, {0.14f, 0.7f}, {0.2f, 0.92f}), Box(p, {0.8f, 0.7f}, {0.86f, 0.92f})); }, 0.7f),
        };
        // Table, body and legs repeat the numbers of "machine", with a bolt in place of the
        // needle. Change them in both places to keep the two icons alike.
        s["fast_machine"] = {
            Paint([](Vec2 p) { return Box(p, {0.08f, 0.62f}, {0.92f, 0.7f}); }),
            Paint([](Vec2 p) {
                return Union(Box(p, {0.2f, 0.3f}, {0.34f, 0.62f}, 0.02f), Box(p, {0.2f, 0.26f}, {0.74f, 0.38f}, 0.04f));
            }, 0.85f),
            Paint([](Vec2 p) { return Polygon(p, {{0.62f, 0.08f}, {0.46f, 0.22f}, {0.56f, 0.2f}, {0.5f, 0.3f}, {0.7f, 0.12f}, {0.6f, 0.12f}}); }, 0.7f),
            Paint([](Vec2 p) { return Union(Box(p, {0.14f, 0.7f}, {0.2f, 0.92f}), Box(p, {0.8f, 0.7f}, {0.86f, 0.92f})); }, 0.7f),
        };
        // ---- raw material
        s["cotton"] = {
            Paint([](Vec2 p) {
                // Four overlapping circles make one lumpy outline; the stalk painted next starts
                // at 0.7, inside the lowest one, which ends at 0.74.
                return Union(Union(Circle(p, {0.5f, 0.36f}, 0.17f), Circle(p, {0.33f, 0.5f}, 0.16f)),
                             Union(Circle(p, {0.67f, 0.5f}, 0.16f), Circle(p, {0.5f, 0.58f}, 0.16f)));
            }),
            Paint([](Vec2 p) { return Segment(p, {0.5f, 0.7f}, {0.5f, 0.92f}, 0.03f); }, 0.6f),
        };
        s["silk"] = {
            Paint([](Vec2 p) {
                // The height above or below one full sine period, positive below the curve. The
                // curve lies at 0.66 for x = 0.25, so the band there runs from 0.56 to 0.76. The
                // box only trims the left and right ends.
                const float wave = p.y - (0.5f + 0.16f * std::sin(p.x * 2.0f * kPi));
                return Intersect(std::abs(wave) - 0.1f, Box(p, {0.08f, 0.0f}, {0.92f, 1.0f}));
            }),
            Paint([](Vec2 p) {
                // The same curve as in the layer below, so the thin line follows the middle of the
                // band; the two formulas must stay equal.
                const float wave = p.y - (0.5f + 0.16f * std::sin(p.x * 2.0f * kPi));
                return Intersect(std::abs(wave) - 0.02f, Box(p, {0.08f, 0.0f}, {0.92f, 1.0f}));
            }, 0.75f),
        };
        // The second layer is the outline of a smaller box, a seam 0.024 wide running inside the
        // cloth's edge.
        s["denim"] = {
            Paint([](Vec2 p) { return Box(p, {0.14f, 0.22f}, {0.86f, 0.78f}, 0.04f); }),
            Paint([](Vec2 p) { return std::abs(Box(p, {0.2f, 0.28f}, {0.8f, 0.72f}, 0.02f)) - 0.012f; }, 0.6f),
            Paint([](Vec2 p) { return Polygon(p, {{0.62f, 0.78f}, {0.86f, 0.78f}, {0.86f, 0.54f}}); }, 0.75f),
        };
        s["leather"] = {
            Paint([](Vec2 p) {
                // The corners mirror each other about x = 0.5. The two at y = 0.5 lie further in
                // than their neighbours, which Polygon allows, as its shape need not be convex.
                return Polygon(p, {{0.3f, 0.12f}, {0.7f, 0.12f}, {0.88f, 0.3f}, {0.8f, 0.5f}, {0.9f, 0.74f},
                                   {0.66f, 0.9f}, {0.34f, 0.9f}, {0.1f, 0.74f}, {0.2f, 0.5f}, {0.12f, 0.3f}}) - 0.02f;
            }),
            Paint([](Vec2 p) { return Circle(p, {0.5f, 0.5f}, 0.06f); }, 0.7f),
        };
        s["wool"] = {
            Paint([](Vec2 p) { return Circle(p, {0.46f, 0.5f}, 0.32f); }),
            Paint([](Vec2 p) {
                // Arcs of two large rings centred away from the ball's middle. They are clipped to
                // radius 0.3 against the ball's 0.32, so the yarn lines stop short of its edge.
                return Intersect(Union(std::abs(Circle(p, {0.2f, 0.3f}, 0.36f)) - 0.02f,
                                       std::abs(Circle(p, {0.75f, 0.8f}, 0.32f)) - 0.02f),
                                 Circle(p, {0.46f, 0.5f}, 0.3f));
            }, 0.7f),
            Paint([](Vec2 p) { return Segment(p, {0.72f, 0.7f}, {0.92f, 0.9f}, 0.02f); }),
        };
        s["thread"] = {
            Paint([](Vec2 p) { return Union(Box(p, {0.26f, 0.14f}, {0.74f, 0.22f}, 0.02f), Box(p, {0.26f, 0.78f}, {0.74f, 0.86f}, 0.02f)); }, 0.7f),
            Paint([](Vec2 p) { return Box(p, {0.32f, 0.22f}, {0.68f, 0.78f}); }),
            Paint([](Vec2 p) {
                float d = 1.0f;
                for (int i = 0; i < 5; ++i) {
                    // Five windings start at 0.3 to 0.7 and drop by 0.04 on the way across. The
                    // last one ends at 0.74, still on the spool, which ends at 0.78.
                    const float y = 0.3f + 0.1f * static_cast<float>(i);
                    d = Union(d, Segment(p, {0.32f, y}, {0.68f, y + 0.04f}, 0.008f));
                }
                return d;
            }, 0.8f),
        };
        // The two ellipses share one centre near the right end, the smaller and darker one on top,
        // as the end of a roll.
        s["canvas"] = {
            Paint([](Vec2 p) { return Box(p, {0.1f, 0.3f}, {0.9f, 0.7f}, 0.18f); }),
            Paint([](Vec2 p) { return Ellipse(p, {0.78f, 0.5f}, {0.1f, 0.19f}); }, 0.7f),
            Paint([](Vec2 p) { return Ellipse(p, {0.78f, 0.5f}, {0.04f, 0.08f}); }, 0.5f),
        };
        s["straw"] = {
            Paint([](Vec2 p) {
                float d = 1.0f;
                for (int i = 0; i < 5; ++i) {
                    const float x = 0.3f + 0.1f * static_cast<float>(i);
                    // Each stalk is two strokes meeting at y = 0.55, where its offset from the
                    // middle shrinks to 30 percent: x = 0.3 is pinched to 0.44. The band painted
                    // later runs from 0.38 to 0.62 and covers all the joints.
                    d = Union(d, Segment(p, {x, 0.12f}, {0.5f + (x - 0.5f) * 0.3f, 0.55f}, 0.025f));
                    d = Union(d, Segment(p, {0.5f + (x - 0.5f) * 0.3f, 0.55f}, {x, 0.9f}, 0.025f));
                }
                return d;
            }),
            Paint([](Vec2 p) { return Box(p, {0.38f, 0.5f}, {0.62f, 0.6f}, 0.02f); }, 0.6f),
        };
        // ---- garments
        s["dress_summer"] = {
            Paint([](Vec2 p) {
                // Here the growth by 0.015 is applied after the union, so bodice and skirt are
                // rounded as one shape.
                return Union(Polygon(p, {{0.38f, 0.16f}, {0.62f, 0.16f}, {0.6f, 0.4f}, {0.4f, 0.4f}}),
                             Polygon(p, {{0.4f, 0.38f}, {0.6f, 0.38f}, {0.82f, 0.74f}, {0.18f, 0.74f}})) - 0.015f;
            }),
            Paint([](Vec2 p) { return Union(Circle(p, {0.4f, 0.56f}, 0.04f), Union(Circle(p, {0.58f, 0.62f}, 0.04f), Circle(p, {0.46f, 0.68f}, 0.03f))); }, 0.7f),
        };
        s["dress_evening"] = {
            Paint([](Vec2 p) {
                // The skirt starts at 0.38, above the bodice's end at 0.4, so the parts overlap;
                // the belt painted next lies across the join.
                return Union(Polygon(p, {{0.4f, 0.08f}, {0.6f, 0.08f}, {0.58f, 0.4f}, {0.42f, 0.4f}}),
                             Polygon(p, {{0.42f, 0.38f}, {0.58f, 0.38f}, {0.72f, 0.94f}, {0.28f, 0.94f}})) - 0.012f;
            }),
            Paint([](Vec2 p) { return Box(p, {0.41f, 0.36f}, {0.59f, 0.41f}); }, 0.7f),
        };
        s["dress_party"] = {
            Paint([](Vec2 p) {
                // The ellipse reaches up to y = 0.42, just above the bodice's end at 0.44.
                return Union(Polygon(p, {{0.38f, 0.18f}, {0.62f, 0.18f}, {0.6f, 0.44f}, {0.4f, 0.44f}}),
                             Ellipse(p, {0.5f, 0.58f}, {0.36f, 0.16f}));
            }),
            Paint([](Vec2 p) { return Union(Segment(p, {0.4f, 0.08f}, {0.4f, 0.2f}, 0.02f), Segment(p, {0.6f, 0.08f}, {0.6f, 0.2f}, 0.02f)); }),
            Paint([](Vec2 p) { return std::abs(Ellipse(p, {0.5f, 0.58f}, {0.28f, 0.1f})) - 0.015f; }, 0.7f),
        };
        s["shoe_sneaker"] = {
            Paint([](Vec2 p) {
                // The sole, painted next, starts at 0.72 and hides the lower edge of the upper at
                // 0.74.
                return Union(Box(p, {0.12f, 0.4f}, {0.46f, 0.72f}, 0.08f), Box(p, {0.2f, 0.54f}, {0.88f, 0.74f}, 0.1f));
            }),
            Paint([](Vec2 p) { return Box(p, {0.1f, 0.72f}, {0.9f, 0.8f}, 0.03f); }, 0.55f),
            Paint([](Vec2 p) { return Union(Segment(p, {0.4f, 0.5f}, {0.5f, 0.56f}, 0.015f), Segment(p, {0.46f, 0.46f}, {0.56f, 0.52f}, 0.015f)); }, 0.6f),
        };
        s["shoe_boot"] = {
            Paint([](Vec2 p) {
                // Only the shaft is taller than in the other shoes; it runs down to 0.8, into the
                // foot, so that no seam shows at the ankle.
                return Union(Box(p, {0.2f, 0.1f}, {0.5f, 0.8f}, 0.04f), Box(p, {0.2f, 0.58f}, {0.84f, 0.82f}, 0.1f));
            }),
            Paint([](Vec2 p) { return Box(p, {0.18f, 0.8f}, {0.86f, 0.88f}, 0.02f); }, 0.55f),
            Paint([](Vec2 p) { return Box(p, {0.2f, 0.1f}, {0.5f, 0.18f}, 0.02f); }, 0.7f),
        };
        s["shoe_heel"] = {
            Paint([](Vec2 p) {
                // The heel is a thin box whose top at 0.46 lies above the polygon's corner at
                // (0.2, 0.5), so the two overlap.
                return Union(Polygon(p, {{0.14f, 0.34f}, {0.3f, 0.3f}, {0.86f, 0.68f}, {0.86f, 0.76f}, {0.62f, 0.76f}, {0.2f, 0.5f}}),
                             Box(p, {0.16f, 0.46f}, {0.22f, 0.84f}));
            }),
            Paint([](Vec2 p) { return Circle(p, {0.5f, 0.55f}, 0.05f); }, 0.7f),
        };
        s["hat_sun"] = {
            Paint([](Vec2 p) { return Ellipse(p, {0.5f, 0.64f}, {0.46f, 0.14f}); }),
            Paint([](Vec2 p) { return Ellipse(p, {0.5f, 0.5f}, {0.2f, 0.18f}); }),
            Paint([](Vec2 p) { return Box(p, {0.3f, 0.54f}, {0.7f, 0.6f}); }, 0.65f),
        };
        // The half plane keeps the disc above its own centre line as the dome. The peak lies on
        // that line, and the button sits at the dome's top, 0.62 - 0.3 = 0.32.
        s["hat_cap"] = {
            Paint([](Vec2 p) { return Intersect(Circle(p, {0.42f, 0.62f}, 0.3f), p.y - 0.62f); }),
            Paint([](Vec2 p) { return Ellipse(p, {0.74f, 0.62f}, {0.22f, 0.05f}); }, 0.7f),
            Paint([](Vec2 p) { return Circle(p, {0.42f, 0.33f}, 0.035f); }, 0.7f),
        };
        s["hat_fedora"] = {
            Paint([](Vec2 p) { return Ellipse(p, {0.5f, 0.7f}, {0.42f, 0.08f}); }),
            Paint([](Vec2 p) {
                // The ellipse is centred on the crown's top edge, so only its lower half bites: a
                // dent 0.16 wide and 0.06 deep.
                return Cut(Box(p, {0.28f, 0.3f}, {0.72f, 0.7f}, 0.1f), Ellipse(p, {0.5f, 0.3f}, {0.08f, 0.06f}));
            }),
            Paint([](Vec2 p) { return Box(p, {0.28f, 0.56f}, {0.72f, 0.64f}); }, 0.55f),
        };
        // The body grows by 0.03 and so begins at 0.39, which hides the handle's cut ends at 0.42.
        s["bag_hand"] = {
            Paint([](Vec2 p) { return Polygon(p, {{0.22f, 0.42f}, {0.78f, 0.42f}, {0.88f, 0.86f}, {0.12f, 0.86f}}) - 0.03f; }),
            Paint([](Vec2 p) { return Intersect(std::abs(Circle(p, {0.5f, 0.42f}, 0.18f)) - 0.03f, p.y - 0.42f); }),
            Paint([](Vec2 p) { return Circle(p, {0.5f, 0.56f}, 0.05f); }, 0.7f),
        };
        s["bag_tote"] = {
            Paint([](Vec2 p) { return Box(p, {0.18f, 0.4f}, {0.82f, 0.9f}, 0.02f); }),
            Paint([](Vec2 p) {
                // Three strokes sharing their end points make the handle; its feet end on the
                // body's top edge at 0.4, where their round ends reach into it.
                return Union(Segment(p, {0.3f, 0.4f}, {0.34f, 0.12f}, 0.025f),
                             Union(Segment(p, {0.34f, 0.12f}, {0.66f, 0.12f}, 0.025f), Segment(p, {0.66f, 0.12f}, {0.7f, 0.4f}, 0.025f)));
            }),
            Paint([](Vec2 p) { return Box(p, {0.18f, 0.56f}, {0.82f, 0.62f}); }, 0.7f),
        };
        // The loop has the same full grey as the body, so the part of the ring that lies over the
        // body does not show.
        s["bag_back"] = {
            Paint([](Vec2 p) { return Box(p, {0.22f, 0.2f}, {0.78f, 0.9f}, 0.16f); }),
            Paint([](Vec2 p) { return Box(p, {0.32f, 0.56f}, {0.68f, 0.82f}, 0.06f); }, 0.72f),
            Paint([](Vec2 p) { return std::abs(Circle(p, {0.5f, 0.16f}, 0.1f)) - 0.025f; }),
        };
        return s;
    }();
    return sprites;
}

void Render(const Sprite& sprite, int size, SpriteImage& out) {
    out.size = size;
    // Clears whatever `out` held, so one image can be reused for many sprites. Widening to size_t
    // first keeps the product from overflowing int.
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    const float n = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampled at the pixel's centre: at size 8 the first one lies at 0.0625.
            const Vec2 p((static_cast<float>(x) + 0.5f) / n, (static_cast<float>(y) + 0.5f) / n);
            float alpha = 0.0f, grey = 1.0f;
            for (const Layer& l : sprite) {
                // At size 64 a point 0.005 inside the edge is 0.32 pixels deep, which gives 0.5 +
                // 0.32 / 1.4, about 0.73.
                const float cover = std::clamp(0.5f - l.shape(p) * n / kEdgePixels, 0.0f, 1.0f);
                // Also keeps the division below sound, since `a` is never smaller than a cover
                // above zero.
                if (cover <= 0.0f) continue;
                if (l.cut) {
                    // A cut affects only the layers before it; a later layer can paint over the
                    // hole again.
                    alpha *= 1.0f - cover;
                    continue;
                }
                // "Over": the layer on top of what is painted so far.
                const float a = cover + alpha * (1.0f - cover);
                // Divided by the new alpha, so the grey is stored unmultiplied. Grey 0.72 at half
                // cover over opaque white gives 0.36 + 0.5 = 0.86.
                grey = (l.grey * cover + grey * alpha * (1.0f - cover)) / a;
                alpha = a;
            }
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * size + x) * 4];
            // Transparent pixels keep a grey too, so filtering draws no dark fringe.
            const auto g = static_cast<uint8_t>(std::lround(std::clamp(grey, 0.0f, 1.0f) * 255.0f));
            px[0] = px[1] = px[2] = g;
            px[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
}

}  // namespace

// An unknown id returns false but still fills `out` with a fully transparent image. Sizes below 8
// are raised to 8, so callers must go by out.size and not by the size they asked for.
bool GenerateSprite(const std::string& id, int size, SpriteImage& out) {
    size = std::max(size, 8);
    const auto it = Sprites().find(id);
    if (it == Sprites().end()) {
        out.size = size;
        out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
        return false;
    }
    Render(it->second, size, out);
    return true;
}

// The pointer leads into the atlas's own `cells`, so it must not outlive the atlas. Null means no
// such sprite.
const SpriteAtlas::Cell* SpriteAtlas::Find(const std::string& id) const {
    if (id.empty()) return nullptr;
    const auto it = cells.find(id);
    return it == cells.end() ? nullptr : &it->second;
}

SpriteAtlas BuildSpriteAtlas(int cellSize) {
    // The same lower limit as in GenerateSprite. Without it a smaller cell would be copied with a
    // row length that does not match the image.
    cellSize = std::max(cellSize, 8);
    const auto& ids = SpriteIds();
    const int columns = 8;
    // Rounds up, so a part-filled last row gets its space: 41 ids need 6 rows.
    const int rows = (static_cast<int>(ids.size()) + columns - 1) / columns;
    SpriteAtlas atlas;
    atlas.width = columns * cellSize;
    atlas.height = rows * cellSize;
    // Starts transparent, which is what the unused cells after the last id remain.
    atlas.rgba.assign(static_cast<size_t>(atlas.width) * atlas.height * 4, 0);
    SpriteImage img;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The result is not checked: an id without a recipe gets a transparent cell and can still
        // be found.
        GenerateSprite(ids[i], cellSize, img);
        // Filled row by row from the top left. With cells of 64 pixels, i = 10 is column 2 of row
        // 1, so cx = 128 and cy = 64.
        const int cx = static_cast<int>(i) % columns * cellSize, cy = static_cast<int>(i) / columns * cellSize;
        // Copied one line at a time, because a line of the atlas is eight cells wide.
        for (int y = 0; y < cellSize; ++y)
            std::copy_n(&img.rgba[static_cast<size_t>(y) * cellSize * 4], static_cast<size_t>(cellSize) * 4,
                        &atlas.rgba[(static_cast<size_t>(cy + y) * atlas.width + cx) * 4]);
        SpriteAtlas::Cell cell;
        // Fractions of the atlas, with v = 0 at the first stored line. For i = 10 the cell spans u
        // from 0.25 to 0.375.
        cell.uvMin = Vec2(static_cast<float>(cx) / static_cast<float>(atlas.width),
                          static_cast<float>(cy) / static_cast<float>(atlas.height));
        cell.uvMax = cell.uvMin + Vec2(static_cast<float>(cellSize) / static_cast<float>(atlas.width),
                                       static_cast<float>(cellSize) / static_cast<float>(atlas.height));
        atlas.cells[ids[i]] = cell;
    }
    return atlas;
}

}  // namespace hm
