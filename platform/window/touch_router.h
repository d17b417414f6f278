#pragma once
// Routes each finger on its own, so two thumbs work at once: one that goes
// down on a joystick drives it until it lifts, one on a look area (or on the
// open 3D view) turns the view by its motion, one on a driving control holds
// it while down, and a tap that goes down and up on a button without leaving
// it presses the button. The presenter hit-tests; this class only keeps the
// fingers. Plain types, no library; positions in window points, y down.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace hm {

// What the point under a finger belongs to.
enum class TouchTarget {
    View,     // nothing: the open 3D view
    Blocker,  // a widget that only stops the finger (panel, image, field)
    Tap,      // a button: pressed by a tap
    Stick,    // a joystick
    Look,     // a look area
    Drive,    // a driving control
};

struct TouchHit {
    TouchTarget target = TouchTarget::View;
    uint64_t widget = 0;     // which widget (the same widget always gives the same number)
    Vec2 centre{0.0f};       // joystick: its middle, points
    float radius = 1.0f;     // joystick: points for full deflection
};

// What the fingers did since the last Collect.
struct TouchFrame {
    struct Stick {
        uint64_t widget;
        Vec2 value;  // -1..1 each axis, length at most 1; y up (forward)
    };
    struct Drag {
        uint64_t widget;
        Vec2 pixels;  // motion, points; y up
    };
    std::vector<Stick> sticks;             // joysticks a finger holds now
    std::vector<uint64_t> releasedSticks;  // joysticks let go: back to rest
    std::vector<Drag> drags;               // look areas turned
    Vec2 viewLook{0.0f};                   // motion of the finger on the open view, points, y up
    std::vector<uint64_t> held;            // driving controls a finger holds now
    std::vector<uint64_t> releasedDrives;  // driving controls no finger holds any more
    std::vector<uint64_t> presses;         // buttons tapped
};

class TouchRouter {
public:
    // More fingers than this at once are ignored until some lift.
    static constexpr size_t kMaxFingers = 10;

    // `hit` is what lies under the finger where it went down; a joystick, a
    // look area or the open view already driven by another finger ignores a
    // second one (it would fight the first).
    void Down(int64_t finger, Vec2 position, const TouchHit& hit);
    // `under` is what lies under the finger now: a tap that leaves its button is off.
    void Move(int64_t finger, Vec2 position, const TouchHit& under);
    void Up(int64_t finger, Vec2 position, const TouchHit& under);
    // Every finger lets go without pressing anything (the window lost focus).
    void CancelAll();

    // This frame's result; events since the last call, state as of now.
    // Reuses its storage: no allocation once the lists have grown.
    const TouchFrame& Collect();
    // Is a finger down on this widget now?
    bool Holds(uint64_t widget) const;
    size_t Fingers() const { return fingers_.size(); }

private:
    struct Finger {
        int64_t id;
        TouchHit hit;
        Vec2 position;
        bool ignored;    // a further finger on something already driven, or beyond the limit
        bool cancelled;  // a tap that slid off its button
    };
    Finger* Find(int64_t id);
    bool Driven(const TouchHit& hit) const;
    void Release(const Finger& f, bool press, const TouchHit& under);

    std::vector<Finger> fingers_;
    TouchFrame pending_, out_;
};

}  // namespace hm
