/*
 * Turns finger events into one TouchFrame per Collect call. A finger stays bound to the widget it
 * went down on until it lifts, wherever it moves. Down, Move, Up and CancelAll keep the finger
 * list current and gather one-time events such as presses, drags and releases in pending_; Collect
 * hands those out and adds stick positions and held drives from the fingers still down. Nothing
 * here locks, so calls must not overlap.
 */
#include "platform/window/touch_router.h"

#include <algorithm>

namespace hm {
namespace {

bool SameWidget(const TouchHit& a, const TouchHit& b) { return a.target == b.target && a.widget == b.widget; }

// Targets a single finger drives at a time.
bool Exclusive(TouchTarget t) { return t == TouchTarget::Stick || t == TouchTarget::Look || t == TouchTarget::View; }

void AddUnique(std::vector<uint64_t>& list, uint64_t v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

}  // namespace

// The pointer aims into fingers_ and is no longer usable once an entry is erased.
TouchRouter::Finger* TouchRouter::Find(int64_t id) {
    for (auto& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

// Ignored fingers do not count, so once the driving finger lifts, a new touch can take the control
// over.
bool TouchRouter::Driven(const TouchHit& hit) const {
    for (const auto& f : fingers_)
        if (!f.ignored && SameWidget(f.hit, hit)) return true;
    return false;
}

// For a lost lift, the Blocker hit differs from a Tap's own widget, so Move cancels the tap and no
// press is reported.
void TouchRouter::Down(int64_t finger, Vec2 position, const TouchHit& hit) {
    // A finger id seen again without its lift: the lift was lost, so let go first.
    if (Finger* old = Find(finger)) Up(finger, old->position, TouchHit{TouchTarget::Blocker, 0});
    if (fingers_.size() >= kMaxFingers) return;  // not kept: its moves and lift are then unknown and ignored
    if (fingers_.capacity() < kMaxFingers) fingers_.reserve(kMaxFingers);
    Finger f{finger, hit, position, false, false};
    // An ignored finger is still listed: it uses up a place, and its moves and lift are recognised
    // but produce nothing. It stays ignored until it lifts.
    if (Exclusive(hit.target) && Driven(hit)) f.ignored = true;
    fingers_.push_back(f);
}

void TouchRouter::Move(int64_t finger, Vec2 position, const TouchHit& under) {
    Finger* f = Find(finger);
    if (!f) return;
    const Vec2 delta = position - f->position;
    f->position = position;
    if (f->ignored) return;
    if (f->hit.target == TouchTarget::Tap) {
        // Cancelling is permanent for this touch; sliding back onto the widget does not restore
        // the press.
        if (!SameWidget(under, f->hit)) f->cancelled = true;
        return;
    }
    if (delta.x == 0.0f && delta.y == 0.0f) return;
    const Vec2 up(delta.x, -delta.y);  // screen y grows down, the view's up is y up
    switch (f->hit.target) {
    case TouchTarget::Look: {
        // Several moves in one frame add up per widget: screen deltas (3, 2) and (1, -1) become
        // (3, -2) + (1, 1) = (4, -1).
        auto it = std::find_if(pending_.drags.begin(), pending_.drags.end(),
                               [&](const TouchFrame::Drag& d) { return d.widget == f->hit.widget; });
        if (it == pending_.drags.end()) pending_.drags.push_back({f->hit.widget, up});
        else it->pixels += up;
        break;
    }
    case TouchTarget::View: pending_.viewLook += up; break;
    default: break;
    }
}

void TouchRouter::Release(const Finger& f, bool press, const TouchHit& under) {
    if (f.ignored) return;
    switch (f.hit.target) {
    case TouchTarget::Tap:
        // Not deduplicated, so two quick taps within a frame count as two presses.
        if (press && !f.cancelled && SameWidget(under, f.hit)) pending_.presses.push_back(f.hit.widget);
        break;
    case TouchTarget::Stick: AddUnique(pending_.releasedSticks, f.hit.widget); break;
    case TouchTarget::Drive:
        // Held while any finger is on it; this one has already left the list.
        if (!Driven(f.hit)) AddUnique(pending_.releasedDrives, f.hit.widget);
        break;
    default: break;
    }
}

void TouchRouter::Up(int64_t finger, Vec2 position, const TouchHit& under) {
    Finger* f = Find(finger);
    if (!f) return;
    // Applies the last movement first, so it still adds to a drag, or cancels a tap that ended
    // elsewhere.
    Move(finger, position, under);
    f = Find(finger);
    // Copied because the erase invalidates f, and erased before Release because Driven must not
    // find this finger.
    const Finger gone = *f;
    fingers_.erase(fingers_.begin() + (f - fingers_.data()));
    Release(gone, true, under);
}

// Lets go of sticks and drives as a lift would, but passes press = false so no tap fires.
void TouchRouter::CancelAll() {
    while (!fingers_.empty()) {
        const Finger gone = fingers_.back();
        fingers_.pop_back();
        Release(gone, false, TouchHit{});
    }
}

const TouchFrame& TouchRouter::Collect() {
    // Swapping reuses the lists' memory. pending_ then holds the previous frame and must be
    // cleared; the returned reference shows new contents after the next Collect.
    std::swap(out_, pending_);
    pending_.releasedSticks.clear();
    pending_.drags.clear();
    pending_.viewLook = Vec2(0.0f);
    pending_.releasedDrives.clear();
    pending_.presses.clear();
    out_.sticks.clear();
    out_.held.clear();
    for (const auto& f : fingers_) {
        if (f.ignored) continue;
        if (f.hit.target == TouchTarget::Stick) {
            // With centre (100, 100) and radius 50, a finger at (130, 60) gives (0.6, -0.8),
            // flipped to (0.6, 0.8). Longer vectors are cut to length 1, and the radius floor
            // avoids dividing by zero.
            Vec2 v = (f.position - f.hit.centre) / std::max(f.hit.radius, 1.0f);
            v.y = -v.y;  // screen y grows down, the joystick's up is forward
            if (glm::length(v) > 1.0f) v = glm::normalize(v);
            out_.sticks.push_back({f.hit.widget, v});
        } else if (f.hit.target == TouchTarget::Drive) {
            AddUnique(out_.held, f.hit.widget);
        }
    }
    // A drive let go and taken again within the frame is still held.
    std::erase_if(out_.releasedDrives,
                  [&](uint64_t w) { return std::find(out_.held.begin(), out_.held.end(), w) != out_.held.end(); });
    // The same holds for a stick: if another finger has taken it, only its position is reported,
    // not the release.
    std::erase_if(out_.releasedSticks, [&](uint64_t w) {
        return std::any_of(out_.sticks.begin(), out_.sticks.end(), [&](const TouchFrame::Stick& s) { return s.widget == w; });
    });
    return out_;
}

// Compares the widget id alone, and unlike Driven it leaves out cancelled taps.
bool TouchRouter::Holds(uint64_t widget) const {
    for (const auto& f : fingers_)
        if (!f.ignored && !f.cancelled && f.hit.widget == widget && f.hit.target != TouchTarget::View &&
            f.hit.target != TouchTarget::Blocker)
            return true;
    return false;
}

}  // namespace hm
