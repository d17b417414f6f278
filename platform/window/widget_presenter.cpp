/*
 * Lays out and paints the scene's widgets with Dear ImGui, and turns pointer and finger input into
 * widget state. Draw collects the canvases, Walk paints each object tree and appends a hit box for
 * what can stop a pointer to nextHits_, and the end of Draw swaps that list into hits_. Input
 * queries search hits_ from the back, so input arriving between two frames is tested against the
 * layout the player last saw. Interact applies the fingers' results first, then follows one
 * pointer from press to release. The markers and the stats line read hits_ too, to keep clear of
 * widgets.
 */
#include "platform/window/widget_presenter.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/ads/ads_service.h"
#include "engine/console/console.h"
#include "engine/player/first_person.h"
#include "engine/player/vehicle.h"
#include "engine/ui/nav_markers.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world_canvas.h"
#include "engine/physics/colliders.h"
#include "engine/view/render.h"
#include "engine/core/world.h"
#include "platform/window/sprites.h"

namespace hm {
namespace {

// One palette for everything the presenter draws itself.
namespace palette {
const ImU32 kText = IM_COL32(245, 246, 250, 255);
const ImU32 kDarkText = IM_COL32(24, 28, 36, 255);
const ImU32 kFieldBg = IM_COL32(250, 250, 252, 235);
const ImU32 kFieldBorder = IM_COL32(60, 70, 90, 255);
const ImU32 kFocus = IM_COL32(255, 200, 40, 255);
const ImU32 kAdBg = IM_COL32(18, 22, 34, 255);
const ImU32 kAdBanner = IM_COL32(34, 40, 58, 245);
const ImU32 kAdAccent = IM_COL32(255, 196, 0, 255);
const ImU32 kJoystickBase = IM_COL32(255, 255, 255, 60);
const ImU32 kJoystickKnob = IM_COL32(255, 255, 255, 170);
const ImU32 kCrosshair = IM_COL32(255, 255, 255, 200);
const ImU32 kModalShade = IM_COL32(0, 0, 0, 110);
}  // namespace palette

constexpr float kMinTouchTarget = 44.0f;  // points: the smallest box a thumb can hit
// ConsolePrint drops the oldest lines beyond this many.
constexpr size_t kConsoleLines = 300;
constexpr float kPi = 3.14159265f;

// The comparisons are strict, so boxes that merely share an edge do not overlap and may sit flush.
bool Overlaps(const ScreenBox& a, const ScreenBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Packs a float colour for the draw list. `alphaScale` multiplies the colour's own alpha: 0.9 at a
// scale of 0.5 gives 0.45.
ImU32 Col(const Vec4& c, float alphaScale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alphaScale, 0.0f, 1.0f)));
}
ImVec2 V(const Vec2& v) { return ImVec2(v.x, v.y); }
// Slot in the high 32 bits, generation in the low ones: slot 3, generation 2 gives
// 0x0000000300000002. Objects that share a slot but differ in generation get different keys, so a
// stored key does not match a later object in the same slot.
uint64_t Key(const Object* o) { return (static_cast<uint64_t>(o->Slot()) << 32) | o->Generation(); }

// Scales the colour and leaves alpha alone: below 1 darkens, above 1 lightens. The clamp stops
// bright channels at white, as 0.9 * 1.12 would be 1.008.
Vec4 Shade(const Vec4& c, float k) { return Vec4(glm::clamp(Vec3(c) * k, 0.0f, 1.0f), c.a); }

// A sprite stretched over the box, tinted by `col`. Horizontal fill keeps the
// left part of the picture (texture coordinates cut to match); radial fill
// keeps a clockwise sweep from the top, a fan of triangles out to the box's
// edge with a vertex at every corner it passes, so the cut follows the box.
void DrawSprite(ImDrawList* dl, ImTextureID tex, const SpriteAtlas::Cell& cell, const ScreenBox& box, ImU32 col,
                float fill, bool radial) {
    const Vec2 size = box.max - box.min;
    const Vec2 uvSize = cell.uvMax - cell.uvMin;
    if (!radial) {
        // Box and texture are cut by the same share, so the picture is cropped and not squeezed: a
        // fill of 0.25 on a box 200 wide draws 50 points with the left quarter of the cell.
        const Vec2 max(box.min.x + size.x * fill, box.max.y);
        const Vec2 uvMax(cell.uvMin.x + uvSize.x * fill, cell.uvMax.y);
        dl->AddImage(tex, V(box.min), V(max), V(cell.uvMin), V(uvMax), col);
        return;
    }
    const Vec2 centre = (box.min + box.max) * 0.5f;
    const Vec2 half = size * 0.5f;
    // A flat box has no area to sweep, and uvOf below would divide by its zero size.
    if (half.x <= 0.0f || half.y <= 0.0f) return;
    const float end = 2.0f * kPi * fill;
    // Sweep angles: the start, the corners passed, the end (at most 6).
    float angles[6];
    int n = 0;
    angles[n++] = 0.0f;
    float corners[4];
    const Vec2 offsets[4] = {{half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}, {-half.x, -half.y}};
    for (int i = 0; i < 4; ++i) {
        // The arguments are swapped from the usual atan2(y, x) to measure from straight up. In a
        // square box the corners come out at 45, 135, 225 and 315 degrees; the two on the left are
        // negative at first, hence the added full turn.
        float a = std::atan2(offsets[i].x, -offsets[i].y);  // 0 straight up, growing clockwise on screen
        if (a < 0.0f) a += 2.0f * kPi;
        corners[i] = a;
    }
    std::sort(corners, corners + 4);
    for (float a : corners)
        if (a > 0.0f && a < end) angles[n++] = a;
    // Corners exactly at the end angle were left out above, so the end is not entered twice. A
    // fill of 0.5 on a square gives 0, 45, 135 and 180 degrees: four rim points, three triangles.
    angles[n++] = end;
    // Follows the ray at angle `a` from the centre to the box's edge: the distances to the
    // vertical and the horizontal side are worked out and the nearer one is taken. A ray parallel
    // to a side gets FLT_MAX for it, which avoids dividing by zero and leaves the choice to the
    // other side.
    auto edgePoint = [&](float a) {
        const Vec2 d(std::sin(a), -std::cos(a));
        const float sx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : FLT_MAX;
        const float sy = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : FLT_MAX;
        return centre + d * std::min(sx, sy);
    };
    // Maps a point of the box linearly into the sprite's cell, so a partly filled sprite keeps its
    // picture in place.
    auto uvOf = [&](Vec2 p) { return cell.uvMin + (p - box.min) / size * uvSize; };
    // The texture has to be set before vertices are reserved, because the reserved indices belong
    // to the draw command current at that moment.
    dl->PushTextureID(tex);
    // The counts must match what is written below exactly: one centre plus n rim vertices, and
    // three indices for each of the n - 1 triangles. With n = 4 that is 5 vertices and 9 indices.
    dl->PrimReserve((n - 1) * 3, n + 1);  // may start a new vertex block: take the base after it
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    dl->PrimWriteVtx(V(centre), V(uvOf(centre)), col);
    for (int i = 0; i < n; ++i) {
        const Vec2 p = edgePoint(angles[i]);
        dl->PrimWriteVtx(V(p), V(uvOf(p)), col);
    }
    // Triangle i joins the centre (base) with rim points i and i + 1; the rim starts at base + 1.
    for (int i = 0; i + 1 < n; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    dl->PopTextureID();
}

}  // namespace

// Splits the text at newlines into separate console lines. "a\nb" adds two; a trailing newline
// adds an empty line after the text, and an empty string adds one blank line, because the loop
// also runs when `start` equals the size.
void WidgetPresenter::ConsolePrint(const std::string& line) {
    size_t start = 0;
    while (start <= line.size()) {
        const size_t end = line.find('\n', start);
        consoleLines_.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (consoleLines_.size() > kConsoleLines) consoleLines_.pop_front();
    // Only a request: DrawConsole scrolls and clears it when it next draws the lines, so output
    // printed while the console is closed still scrolls into view on opening.
    scrollConsole_ = true;
}

// Searches from the back because later boxes were painted over earlier ones. Null means the open
// view. The pointer leads into hits_, so don't keep it past the next Draw, which swaps and refills
// the lists.
const WidgetPresenter::Hit* WidgetPresenter::TopAt(Vec2 p) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
        if (it->box.Contains(p)) return &*it;
    return nullptr;
}

// Panels, images and disabled buttons count as widgets here, since they are recorded as blockers.
// A look area does not, so motion over it can still turn the view.
bool WidgetPresenter::OverWidget(Vec2 p) const {
    const Hit* h = TopAt(p);
    return h && h->kind != Kind::LookArea;
}

// Only the topmost box counts: a button lying on a look area makes this false at that spot.
bool WidgetPresenter::OverLookArea(Vec2 p) const {
    const Hit* h = TopAt(p);
    return h && h->kind == Kind::LookArea;
}

// The ad's close button is no component; it gets a key no object has.
constexpr uint64_t kAdCloseKey = ~0ull;

TouchHit WidgetPresenter::TouchHitAt(Vec2 p) const {
    const Hit* h = TopAt(p);
    if (!h) return TouchHit{TouchTarget::View, 0};
    // Blockers carry no widget or one that cannot be used, and a component may have gone since the
    // layout was recorded. A null one gets key 0, which TouchDown does not remember.
    const Component* c = h->widget.Get();
    const uint64_t key = c ? Key(c) : 0;
    switch (h->kind) {
    case Kind::Button: return TouchHit{TouchTarget::Tap, key};
    case Kind::AdClose: return TouchHit{TouchTarget::Tap, kAdCloseKey};
    case Kind::Joystick: return TouchHit{TouchTarget::Stick, key, h->centre, std::max(h->radius, 1.0f)};
    case Kind::LookArea: return TouchHit{TouchTarget::Look, key};
    case Kind::Drive: return TouchHit{TouchTarget::Drive, key};
    default: return TouchHit{TouchTarget::Blocker, 0};  // panels, images, fields (the widget library takes fields)
    }
}

// Remembers which component belongs to the key before passing the finger on. The router knows only
// numbers, and by the time it reports a drag or a press hits_ may hold another layout.
void WidgetPresenter::TouchDown(int64_t finger, Vec2 p) {
    const TouchHit hit = TouchHitAt(p);
    if (hit.widget != 0 && hit.widget != kAdCloseKey) {
        // The same point against the same hits_ finds the same box as TouchHitAt did, so `h` is
        // not null here.
        const Hit* h = TopAt(p);
        auto it = std::find_if(touchWidgets_.begin(), touchWidgets_.end(),
                               [&](const auto& w) { return w.first == hit.widget; });
        // One entry per key is enough even when several fingers rest on the same widget.
        if (it == touchWidgets_.end()) touchWidgets_.emplace_back(hit.widget, h->widget);
    }
    touch_.Down(finger, p, hit);
}

// The hit is looked up afresh on every motion, so the router can tell when a tap has slid off its
// button.
void WidgetPresenter::TouchMove(int64_t finger, Vec2 p) { touch_.Move(finger, p, TouchHitAt(p)); }

void WidgetPresenter::TouchUp(int64_t finger, Vec2 p) { touch_.Up(finger, p, TouchHitAt(p)); }

// Null for a key that was not remembered as well as for a widget that is gone. The dynamic_casts
// in ApplyTouch pass null through, so both cases are skipped there.
Component* WidgetPresenter::TouchWidget(uint64_t key) const {
    for (const auto& w : touchWidgets_)
        if (w.first == key) return w.second.Get();  // null once the widget is gone
    return nullptr;
}

// Carries out what the fingers did since the last call. Collect hands over the events once, so a
// second call in the same frame would find the motion and presses already used up.
void WidgetPresenter::ApplyTouch(AdsService* ads) {
    const TouchFrame& f = touch_.Collect();
    for (const auto& s : f.sticks)
        if (auto* j = dynamic_cast<Joystick*>(TouchWidget(s.widget))) j->value = s.value;
    for (uint64_t k : f.releasedSticks)
        if (auto* j = dynamic_cast<Joystick*>(TouchWidget(k))) j->value = Vec2(0.0f);
    // Drags add up, so several motions, and the mouse path in Interact, can feed the same look
    // area before it is read.
    for (const auto& d : f.drags)
        if (auto* a = dynamic_cast<LookArea*>(TouchWidget(d.widget))) a->drag += d.pixels;
    for (uint64_t k : f.held)
        if (auto* d = dynamic_cast<DriveControl*>(TouchWidget(k))) d->held = true;
    for (uint64_t k : f.releasedDrives)
        if (auto* d = dynamic_cast<DriveControl*>(TouchWidget(k))) d->held = false;
    for (uint64_t k : f.presses) {
        if (k == kAdCloseKey) {
            if (ads) ads->Close();
        } else if (auto* b = dynamic_cast<Button*>(TouchWidget(k)); b && b->Pressable()) {
            // Pressable was asked again just now, because the button can have been switched off
            // between the finger going down and lifting.
            b->Press();
        }
    }
    // Replaced and not added to, so the view stops turning as soon as a call brings no motion.
    touchLook_ = f.viewLook;
    // This has to stay after the loops: the last finger's release and press arrive when no finger
    // is down any more, and they still need the remembered widgets.
    if (touch_.Fingers() == 0) touchWidgets_.clear();  // nothing refers to them any more
}

// Returns true only for the call in which the pointer's press lands on a widget other than a look
// area. Calls that merely continue or end a hold return false, and finger presses are not
// reported.
bool WidgetPresenter::Interact(World&, AdsService* ads, const PointerState& pointer) {
    ApplyTouch(ads);
    bool onWidget = false;
    if (pointer.pressed) {
        if (const Hit* h = TopAt(pointer.position)) {
            // Kind, widget, centre and radius are copied because each Draw replaces the hit list.
            // The hold then goes on with the geometry of the press, even when the pointer leaves
            // the box.
            holding_ = true;
            heldKind_ = h->kind;
            held_ = h->widget;
            heldCentre_ = h->centre;
            // At least 1, because the joystick offset is divided by it.
            heldRadius_ = std::max(h->radius, 1.0f);
            onWidget = h->kind != Kind::LookArea;
            if (h->kind == Kind::Drive)
                if (auto* d = dynamic_cast<DriveControl*>(held_.Get())) d->held = true;
        }
    }
    if (!holding_) return onWidget;
    Component* c = held_.Get();
    // The ad's close button and blockers have no component to lose, so null is normal for them.
    // For the other kinds it means the widget was destroyed, and the hold ends without a press.
    if (!c && heldKind_ != Kind::AdClose && heldKind_ != Kind::Blocker) {
        holding_ = false;  // the widget went away under the pointer
        return onWidget;
    }
    // `pressed` is tested as well so that a press and release reported in one call still pass
    // through here before the release below puts things back.
    if (pointer.down || pointer.pressed) {
        if (heldKind_ == Kind::Joystick) {
            if (auto* j = dynamic_cast<Joystick*>(c)) {
                // Offset from the centre in units of the radius: centre (100, 100), radius 50 and
                // pointer (100, 75) give (0, -0.5), which the flip turns into half forward.
                Vec2 v = (pointer.position - heldCentre_) / heldRadius_;
                v.y = -v.y;  // screen y grows down, the joystick's up is forward
                // Beyond the rim only the length is cut, the direction stays: (2, 0) becomes (1,
                // 0). Inside the rim the value is kept, which also keeps a zero vector away from
                // normalize.
                if (glm::length(v) > 1.0f) v = glm::normalize(v);
                j->value = v;
            }
        } else if (heldKind_ == Kind::LookArea) {
            if (auto* a = dynamic_cast<LookArea*>(c)) a->drag += Vec2(pointer.delta.x, -pointer.delta.y);
        } else if (heldKind_ == Kind::Drive) {
            if (auto* d = dynamic_cast<DriveControl*>(c)) d->held = true;
        }
    }
    // `!pointer.down` also ends a hold whose release was not reported, so nothing stays held once
    // the button is up.
    if (pointer.released || !pointer.down) {
        const Hit* over = TopAt(pointer.position);
        // Compares kind and component. For the ad's close button both components are null, so the
        // kind decides. A button that became unpressable during the hold is listed as a blocker,
        // so it no longer matches and is not pressed.
        const bool same = over && over->kind == heldKind_ && over->widget.Get() == c;
        switch (heldKind_) {
        case Kind::Button:
            // Pressing happens on release over the same button, so the player can slide off to
            // change their mind.
            if (same)
                if (auto* b = dynamic_cast<Button*>(c)) b->Press();
            break;
        case Kind::AdClose:
            if (same && ads) ads->Close();
            break;
        case Kind::Joystick:
            if (auto* j = dynamic_cast<Joystick*>(c)) j->value = Vec2(0.0f);
            break;
        case Kind::Drive:
            if (auto* d = dynamic_cast<DriveControl*>(c)) d->held = false;
            break;
        default:
            break;
        }
        // Cleared for every kind, including those with nothing to undo, so the next press starts
        // afresh.
        holding_ = false;
        held_ = nullptr;
    }
    return onWidget;
}

// Breaks the text into lines first, then draws the block centred vertically in the box. Nothing is
// clipped: text too tall spills evenly above and below. At most 48 lines are kept and text after
// them is not drawn.
void WidgetPresenter::DrawText(const std::string& text, const ScreenBox& box, float px, const Vec4& color,
                               const std::string& align) {
    if (text.empty() || px < 1.0f) return;
    ImFont* font = ImGui::GetFont();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The wrap width is at least one font size, so a very narrow or inverted box still gets a
    // usable width.
    const float width = std::max(box.max.x - box.min.x, px);
    const float scale = px / font->FontSize;
    struct Line {
        const char *begin, *end;
        float width;
    };
    Line lines[48];
    int n = 0;
    const char* s = text.c_str();
    const char* end = s + text.size();
    while (s < end && n < 48) {
        const char* stop = font->CalcWordWrapPositionA(scale, s, end, width);
        if (stop == s) stop = s + 1;  // one glyph wider than the box: still make progress
        const char* lineEnd = stop;
        // A newline within the wrapped stretch ends the line earlier. If it is the first character
        // the line is empty, and the loop below steps over it, so the text still moves forward.
        for (const char* k = s; k < stop; ++k)
            if (*k == '\n') {
                lineEnd = k;
                stop = k;
                break;
            }
        const float w = font->CalcTextSizeA(px, FLT_MAX, 0.0f, s, lineEnd).x;
        lines[n++] = {s, lineEnd, w};
        s = stop;
        // Swallows the blanks at the break, up to and including one newline, so a wrapped line
        // does not start with a space. Stopping after one newline lets a second one produce a
        // blank line.
        while (s < end && (*s == ' ' || *s == '\n')) {
            const bool newline = *s == '\n';
            ++s;
            if (newline) break;
        }
    }
    const float total = static_cast<float>(n) * px;
    // Lines are exactly `px` apart: three lines of 20 in a box from 0 to 100 take 60 and start at
    // 20.
    float y = (box.min.y + box.max.y) * 0.5f - total * 0.5f;
    const ImU32 col = Col(color);
    for (int i = 0; i < n; ++i) {
        // Left is the default, so any `align` other than "center" and "right" ends up here.
        float x = box.min.x;
        if (align == "center") x = (box.min.x + box.max.x - lines[i].width) * 0.5f;
        else if (align == "right") x = box.max.x - lines[i].width;
        // Whole positions keep the glyphs from being blurred by falling between pixels.
        dl->AddText(font, px, ImVec2(std::round(x), std::round(y)), col, lines[i].begin, lines[i].end);
        y += px;
    }
}

// Paints one object and then, depth first, its children. Order matters twice: later shapes cover
// earlier ones, and their hit boxes come later in nextHits_, where TopAt finds them first. An
// inactive object ends the walk for its whole subtree. `interactive` governs hover shading and
// text edits; hit boxes are recorded either way.
void WidgetPresenter::Walk(World& world, GameObject* o, const LayoutBox& parent, float scale, float height,
                           bool interactive) {
    if (!o->activeInHierarchy()) return;
    const LayoutBox box = LayoutChild(parent, o->GetComponent<Rect>());
    const ScreenBox sb = ToScreen(box, scale, height);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Vec2 centre = (sb.min + sb.max) * 0.5f;
    const Vec2 size = sb.max - sb.min;
    for (const auto& comp : o->components()) {
        Component* c = comp.get();
        if (!c->Enabled()) continue;
        if (auto* p = dynamic_cast<Panel*>(c)) {
            if (p->modal) {
                // A dialog: what was drawn before it dims and takes no pointer.
                const ScreenBox all{Vec2(0.0f), window_};
                dl->AddRectFilled(ImVec2(0, 0), V(window_), palette::kModalShade);
                // Pushed before the panel's own box and its children, so those stay reachable on
                // top while everything recorded earlier is covered.
                nextHits_.push_back({Kind::Blocker, nullptr, all, window_ * 0.5f, 0});
            }
            // A panel with zero alpha is neither painted nor recorded, so it can group widgets
            // without stopping the pointer.
            if (p->color.a > 0.0f) {
                dl->AddRectFilled(V(sb.min), V(sb.max), Col(p->color), std::max(0.0f, p->cornerRadius) * scale);
                nextHits_.push_back({Kind::Blocker, nullptr, sb, centre, 0});
            }
        } else if (auto* img = dynamic_cast<Image*>(c)) {
            const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
            // An image that shows nothing blocks nothing either: this leaves before the hit box is
            // added.
            if (img->color.a <= 0.0f || fill <= 0.0f) continue;
            // Null while the atlas or its texture is not set, and for an empty id or one the atlas
            // lacks. The image is then drawn as a plain shape.
            const SpriteAtlas::Cell* cell = sprites_ && spriteTexture_ ? sprites_->Find(img->sprite) : nullptr;
            // Walk runs every frame, so each unknown id is remembered and logged once. An empty id
            // is a plain fill by intent and gives no warning.
            if (!cell && sprites_ && !img->sprite.empty() && !warnedSprites_.count(img->sprite)) {
                warnedSprites_.insert(img->sprite);
                Log::Warning("Image on " + o->Path() + ": unknown sprite \"" + img->sprite +
                             "\", drawn as a plain fill");
            }
            if (cell) {
                DrawSprite(dl, reinterpret_cast<ImTextureID>(spriteTexture_), *cell, sb, Col(img->color), fill,
                           img->fillMethod == "radial");
            } else if (img->fillMethod == "radial") {
                // Without a sprite the sweep is a disc that fits the shorter side, not the whole
                // box.
                const float r = std::min(size.x, size.y) * 0.5f;
                const float a0 = -kPi * 0.5f;  // from the top, clockwise on screen
                // Pieces of at most a quarter turn, each a convex wedge.
                const int pieces = std::max(1, static_cast<int>(std::ceil(fill * 4.0f)));
                // PathFillConvex needs convex shapes, and a wedge of more than half a turn is not
                // one. A fill of 0.6 gives ceil(2.4) = 3 pieces of 0.2 turn, 72 degrees each.
                for (int i = 0; i < pieces; ++i) {
                    const float t0 = a0 + 2.0f * kPi * fill * static_cast<float>(i) / static_cast<float>(pieces);
                    const float t1 = a0 + 2.0f * kPi * fill * static_cast<float>(i + 1) / static_cast<float>(pieces);
                    dl->PathLineTo(V(centre));
                    dl->PathArcTo(V(centre), r, t0, t1, 12);
                    dl->PathFillConvex(Col(img->color));
                }
            } else {
                const Vec2 max(sb.min.x + size.x * fill, sb.max.y);
                dl->AddRectFilled(V(sb.min), V(max), Col(img->color), 6.0f * scale);
            }
            // The whole box blocks, also the part a partial fill leaves empty.
            nextHits_.push_back({Kind::Blocker, nullptr, sb, centre, 0});
        } else if (auto* b = dynamic_cast<Button*>(c)) {
            const bool pressable = b->Pressable();
            // Held by the mouse or by a finger; the two are tracked separately, so both are asked.
            const bool isHeld = (holding_ && heldKind_ == Kind::Button && held_.Get() == b) || touch_.Holds(Key(b));
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            const bool hovered = interactive && pressable && sb.Contains(Vec2(mouse.x, mouse.y));
            Vec4 col = b->color;
            // Greys the button by weighted brightness and fades it: pure red becomes a 0.3 grey at
            // 55% of its alpha. This is tested before held and hovered, so a disabled button shows
            // no reaction.
            if (!pressable) col = Vec4(Vec3(glm::dot(Vec3(col), Vec3(0.3f, 0.59f, 0.11f))), col.a * 0.55f);
            else if (isHeld) col = Shade(col, 0.8f);
            else if (hovered) col = Shade(col, 1.12f);
            const float rounding = std::min(size.y * 0.5f, 18.0f * scale);
            dl->AddRectFilled(V(sb.min), V(sb.max), Col(col), rounding);
            if (b->Selected()) {
                // The shown page's tab: a light frame and a bar under the label.
                dl->AddRect(V(sb.min), V(sb.max), Col(Vec4(0.98f, 0.98f, 1.0f, 0.95f)), rounding, 0, 3.0f * scale);
                // The bar is one barH thick and ends 0.9 barH above the button's lower edge: at a
                // height of 100 it covers 6.3 to 13.3 from the bottom.
                const float barH = std::max(3.0f, size.y * 0.07f);
                dl->AddRectFilled(V(Vec2(sb.min.x + size.x * 0.2f, sb.max.y - barH * 1.9f)),
                                  V(Vec2(sb.max.x - size.x * 0.2f, sb.max.y - barH * 0.9f)),
                                  Col(Vec4(0.98f, 0.98f, 1.0f, 0.95f)), barH * 0.5f);
            }
            // Taken from the button's own colour, not the shaded one, so the label does not flip
            // between dark and light on hover or press.
            const float lum = glm::dot(Vec3(b->color), Vec3(0.3f, 0.59f, 0.11f));
            const Vec4 text = lum > 0.65f ? Vec4(0.09f, 0.11f, 0.14f, 1.0f) : Vec4(0.96f, 0.97f, 0.98f, 1.0f);
            ScreenBox labelBox = sb;
            if (!b->key.empty()) {
                // The key as a light cap at the left; the label takes the rest.
                const float cap = std::min(size.y * 0.62f, size.x * 0.3f);
                // The left gap of 0.19 of the height equals the gaps above and below when the cap
                // is 0.62 of it: at a height of 100 the cap is 62 with 19 on each of the three
                // sides.
                const Vec2 capMin(sb.min.x + size.y * 0.19f, sb.min.y + (size.y - cap) * 0.5f);
                const ScreenBox capBox{capMin, capMin + Vec2(cap)};
                dl->AddRectFilled(V(capBox.min), V(capBox.max), Col(Vec4(0.96f, 0.97f, 0.98f, pressable ? 0.95f : 0.6f)),
                                  6.0f * scale);
                DrawText(b->key, capBox, cap * 0.7f, Vec4(0.09f, 0.11f, 0.14f, 1.0f), "center");
                labelBox.min.x = capBox.max.x;
            }
            if (!b->label.empty())
                DrawText(b->label, labelBox, std::min(36.0f * scale, size.y * 0.55f),
                         pressable ? text : Vec4(Vec3(text), 0.7f), "center");
            // Small buttons still get a thumb-sized target.
            ScreenBox hit = sb;
            // Half of what is missing goes on each side: a 30 by 60 button grows by 7 left and
            // right and not at all in height. Only the hit box grows, not the picture; where two
            // grown boxes overlap, the one drawn later wins.
            const Vec2 grow = glm::max(Vec2(kMinTouchTarget) - size, Vec2(0.0f)) * 0.5f;
            hit.min -= grow;
            hit.max += grow;
            // A disabled button still stops the pointer, so a press on it does not fall through to
            // what lies behind.
            nextHits_.push_back({pressable ? Kind::Button : Kind::Blocker, b, hit, centre, 0});
            if (pressable) {
                // Notes the nearest enabled panel, starting with the button's own object. Several
                // buttons can note the same panel; Draw removes the repeats before it looks for
                // newly shown ones.
                for (GameObject* a = o; a; a = a->parent())
                    if (auto* panel = a->GetComponent<Panel>(); panel && panel->IsActiveAndEnabled()) {
                        buttonPanels_.push_back(Key(panel));
                        break;
                    }
            }
        } else if (auto* f = dynamic_cast<InputField*>(c)) {
            const float px = std::max(8.0f, f->fontSize * scale);
            ImGui::SetCursorScreenPos(V(sb.min));
            // All fields use the label "##field", so the slot is what keeps their ids, and with
            // them focus and cursor, apart.
            ImGui::PushID(static_cast<int>(f->Slot()));
            // Applies to the whole host window, so it is set back to 1 after the field; otherwise
            // later text measured through the window would change size.
            ImGui::SetWindowFontScale(px / fontBase_);
            // A frame is as tall as its text plus the padding above and below, so this makes it
            // fill the box: height 50 and text 20 give 15 each, 20 + 30 = 50.
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10.0f * scale, std::max(0.0f, (size.y - px) * 0.5f)));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, std::min(size.y * 0.3f, 12.0f * scale));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
            ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kFieldBg);
            ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, palette::kFieldBg);
            ImGui::PushStyleColor(ImGuiCol_FrameBgActive, palette::kFieldBg);
            ImGui::PushStyleColor(ImGuiCol_Border, palette::kFieldBorder);
            ImGui::PushStyleColor(ImGuiCol_Text, palette::kDarkText);
            ImGui::PushItemWidth(size.x);
            ImGui::BeginDisabled(!f->interactable);
            // ImGui edits a copy. It goes to the field through SetText only when it changed and
            // the widgets are interactive; otherwise the copy is dropped.
            std::string edited = f->text;
            if (ImGui::InputTextWithHint("##field", f->placeholder.c_str(), &edited) && interactive) f->SetText(edited);
            // Asks about the item submitted last, so it has to follow the input call directly.
            if (ImGui::IsItemActive()) dl->AddRect(V(sb.min), V(sb.max), palette::kFocus, std::min(size.y * 0.3f, 12.0f * scale), 0, 3.0f);
            ImGui::EndDisabled();
            ImGui::PopItemWidth();
            // The counts must match the five colours and three style variables pushed above, or
            // the styles leak into later widgets.
            ImGui::PopStyleColor(5);
            ImGui::PopStyleVar(3);
            ImGui::SetWindowFontScale(1.0f);
            ImGui::PopID();
            nextHits_.push_back({Kind::Input, f, sb, centre, 0});
        } else if (auto* t = dynamic_cast<Text*>(c)) {
            // Text records no hit box, so a label on a button or a look area does not get in the
            // way of the pointer.
            DrawText(t->text, sb, t->fontSize * scale, t->color, t->align);
        } else if (auto* j = dynamic_cast<Joystick*>(c)) {
            const float r = std::max(8.0f, j->radius * scale);
            dl->AddCircleFilled(V(centre), r, palette::kJoystickBase, 40);
            // The value's y points up and the screen's down, hence the flip: (0, 1) puts the knob
            // one radius above the centre.
            const Vec2 knob = centre + Vec2(j->value.x, -j->value.y) * r;
            dl->AddCircleFilled(V(knob), r * 0.42f, palette::kJoystickKnob, 32);
            // The box reaches 1.3 radii each way, so a thumb slightly off the ring still grabs it,
            // while the hit keeps the plain radius for full deflection.
            ScreenBox hit{centre - Vec2(r * 1.3f), centre + Vec2(r * 1.3f)};
            nextHits_.push_back({Kind::Joystick, j, hit, centre, r});
        } else if (auto* l = dynamic_cast<LookArea*>(c)) {
            // A look area paints nothing; the hit box is all there is to it.
            nextHits_.push_back({Kind::LookArea, l, sb, centre, 0});
        } else if (auto* d = dynamic_cast<DriveControl*>(c)) {
            if (d->held) dl->AddRect(V(sb.min), V(sb.max), palette::kFocus, 12.0f * scale, 0, 3.0f);
            nextHits_.push_back({Kind::Drive, d, sb, centre, 0});
        }
    }
    // A child with its own Canvas is left out, because Draw lists it as a separate layer. Walking
    // it here too would paint it twice.
    for (GameObject* child : o->children())
        if (!child->GetComponent<Canvas>()) Walk(world, child, box, scale, height, interactive);
}

// Heads-up markers: a dot with its label and distance where the target is on
// screen, an arrow at the edge pointing to it otherwise. A marker never sits
// under a widget (last frame's layout) nor on another marker: it moves down,
// then up, past what is in the way, and is left out when there is no room;
// one within its hideWithin metres of the target is not drawn (the player is there).
void WidgetPresenter::DrawMarkers(World& world, Vec2 window) {
    const NavMarkers* markers = world.FindComponent<NavMarkers>();
    if (!markers || !markers->IsActiveAndEnabled() || window.y <= 0.0f) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // One unit at a window height of 640 or less, two at 1280, so the markers keep their share of
    // tall windows.
    const float dp = std::max(1.0f, window.y / 640.0f);
    constexpr size_t kMaxPlaced = 16;
    ScreenBox placed[kMaxPlaced];
    size_t placedCount = 0;
    const auto blocked = [&](const ScreenBox& b) {
        // Boxes at least 90% as wide as the window, such as backdrops or a dialog's shade, are not
        // counted; one of them would otherwise leave no room for any marker.
        for (const Hit& h : hits_)
            if (h.kind != Kind::LookArea && h.box.max.x - h.box.min.x < window.x * 0.9f && Overlaps(h.box, b)) return true;
        for (size_t k = 0; k < placedCount; ++k)
            if (Overlaps(placed[k], b)) return true;
        return false;
    };
    for (size_t i = 0; i < markers->markers.size() && placedCount < kMaxPlaced; ++i) {
        NavMarkers::OnScreen at;
        if (!markers->Project(i, window.x / window.y, at)) continue;
        const NavMarker& m = markers->markers[i];
        if (at.distance < m.hideWithin) continue;
        // The marker's footprint: its dot (or arrow) with the label under it.
        const Vec2 boxSize(160.0f * dp, 44.0f * dp);
        // The projected position runs 0 to 1 with y up: (0.5, 0.75) in an 800 by 600 window lands
        // at (400, 150).
        Vec2 p(at.position.x * window.x, (1.0f - at.position.y) * window.y);
        p = glm::clamp(p, Vec2(boxSize.x * 0.5f, 10.0f * dp), Vec2(window.x - boxSize.x * 0.5f, window.y - boxSize.y));
        // The marker's point sits 10 dp below the top of its 44 dp box, leaving 34 dp underneath
        // for the label.
        const auto footprint = [&](Vec2 q) {
            return ScreenBox{q - Vec2(boxSize.x * 0.5f, 10.0f * dp), q + Vec2(boxSize.x * 0.5f, boxSize.y - 10.0f * dp)};
        };
        bool found = !blocked(footprint(p));
        // Tries half a box (22 dp) down, the same up, then 44 dp down and up, as far as 264 dp.
        // The first free place is taken, so a marker stays as near its target as the steps allow.
        for (int step = 1; step <= 12 && !found; ++step) {
            for (const float dir : {1.0f, -1.0f}) {
                const Vec2 q = p + Vec2(0.0f, dir * static_cast<float>(step) * boxSize.y * 0.5f);
                if (q.y < 10.0f * dp || q.y > window.y - boxSize.y) continue;
                if (!blocked(footprint(q))) {
                    p = q;
                    found = true;
                    break;
                }
            }
        }
        if (!found) continue;
        // Later markers must avoid this box, so those earlier in the list have first choice of
        // place.
        placed[placedCount++] = footprint(p);
        const ImU32 fill = Col(m.color);
        if (at.visible) {
            dl->AddCircleFilled(V(p), 9.0f * dp, fill);
            dl->AddCircle(V(p), 9.0f * dp, IM_COL32(20, 20, 20, 220), 0, 2.0f);
        } else {
            // Point from the screen's centre towards the pinned spot.
            Vec2 d = p - window * 0.5f;
            const float len = glm::length(d);
            // A spot right at the centre has no direction; the arrow then points up instead of
            // dividing by zero.
            d = len > 1e-3f ? d / len : Vec2(0.0f, -1.0f);
            const Vec2 side(-d.y, d.x);
            // The tip lies 9 dp ahead of the point and the base 9 dp behind it, so the arrow is
            // centred on the spot, 18 dp long and wide.
            const Vec2 tip = p + d * 9.0f * dp;
            const Vec2 back = tip - d * 18.0f * dp;
            dl->AddTriangleFilled(V(tip), V(back + side * 9.0f * dp), V(back - side * 9.0f * dp), fill);
        }
        char label[96];
        std::snprintf(label, sizeof label, "%s %.0f m", m.label.c_str(), at.distance);
        const Vec2 top = p + Vec2(-boxSize.x * 0.5f, 12.0f * dp);
        DrawText(label, ScreenBox{top, top + Vec2(boxSize.x, 22.0f * dp)}, 16.0f * dp, Vec4(1.0f), "center");
    }
}

// The World's short note to the player (an address opened, say), low in
// the middle, fading out over its last half second.
void WidgetPresenter::DrawNotice(World& world, Vec2 window) {
    const std::string& text = world.Notice();
    const float age = world.NoticeAge();
    if (text.empty() || age >= World::kNoticeSeconds || window.y <= 0.0f) return;
    // Full until half a second is left, then falling evenly: with 0.25 s to go alpha is 0.5.
    const float alpha = std::clamp((World::kNoticeSeconds - age) / 0.5f, 0.0f, 1.0f);
    const float dp = std::max(1.0f, window.y / 640.0f);
    const float px = 18.0f * dp;
    // Text width plus 16 dp on each side, but at most 90% of the window; DrawText wraps what does
    // not fit.
    const float width = std::min(window.x * 0.9f, ImGui::GetFont()->CalcTextSizeA(px, FLT_MAX, 0.0f, text.c_str()).x + 32.0f * dp);
    const Vec2 size(width, px + 20.0f * dp);
    const Vec2 at((window.x - size.x) * 0.5f, window.y * 0.8f - size.y * 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(V(at), V(at + size), Col(Vec4(0.08f, 0.1f, 0.13f, 0.9f), alpha), 8.0f * dp);
    DrawText(text, ScreenBox{at, at + size}, px, Vec4(1.0f, 1.0f, 1.0f, alpha), "center");
}

// Draws a canvas hung in the world as a flat label: projects its position to the window, picks a
// size from its depth, then lets Walk lay it out like any other canvas.
void WidgetPresenter::DrawWorldCanvas(World& world, Canvas& canvas, Vec2 window, bool interactive) {
    const WorldCanvas* hung = canvas.gameObject()->GetComponent<WorldCanvas>();
    const Camera* cam = ActiveCamera(world);
    if (!hung || !cam || window.y <= 0.0f || canvas.referenceResolution.x <= 0.0f) return;
    const Transform& ct = cam->transform();
    const Vec3 eye = ct.position();
    const Vec3 at = canvas.transform().position();
    const float distance = Distance(eye, at);
    if (distance > hung->maxDistance) return;
    // Hidden behind a wall: something other than the labelled object is hit first.
    if (distance > 1e-3f) {
        RaycastHit hit;
        const GameObject* owner = canvas.gameObject();
        // Hits within 0.05 of the label's own position do not count as being in front. A hit on
        // the label's object, its ancestors or its descendants does not hide it either, so a label
        // can sit on or inside the thing it names.
        if (Raycast(world, eye, (at - eye) / distance, distance, hit) && hit.distance < distance - 0.05f) {
            const GameObject* o = hit.gameObject();
            if (o && !owner->IsDescendantOf(o) && !o->IsDescendantOf(owner) && o != owner) return;
        }
    }
    const glm::mat4 view = glm::lookAt(eye, eye + ct.forward(), ct.up());
    const glm::mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), window.x / window.y, cam->nearClip,
                                            cam->farClip);
    const Vec4 clip = proj * view * Vec4(at, 1.0f);
    if (clip.w <= cam->nearClip) return;  // behind the camera
    const Vec2 ndc = Vec2(clip.x, clip.y) / clip.w;
    // The limit is beyond 1 because this is the label's centre: one just off the edge can still
    // reach into view.
    if (std::abs(ndc.x) > 1.5f || std::abs(ndc.y) > 1.5f) return;  // well off the screen
    const Vec2 centre((ndc.x + 1.0f) * 0.5f * window.x, (1.0f - ndc.y) * 0.5f * window.y);
    // clip.w is the depth in front of the camera: the metres the window's height spans there.
    const float pixelsPerMetre = window.y / (2.0f * std::tan(glm::radians(cam->fieldOfView) * 0.5f) * clip.w);
    const float dp = std::max(1.0f, window.y / 640.0f);  // density-independent pixels to points
    // With a 60 degree view, a window 1080 high and depth 10, a metre spans about 93.5 pixels, so
    // a label 2 wide gets 187. The minimum keeps far labels readable; the maximum is applied after
    // it and so wins if they conflict. A maximum of 0 or less means no limit.
    float pixels = std::max(pixelsPerMetre * hung->width, std::max(0.0f, hung->minWidth) * dp);
    if (hung->maxWidth > 0.0f) pixels = std::min(pixels, hung->maxWidth * dp);
    const float scale = pixels / canvas.referenceResolution.x;
    if (scale <= 1e-4f) return;
    // The centre goes back into reference units with y up, the space Walk expects: centre (400,
    // 150) at scale 0.5 in a window 600 high becomes (800, 900).
    const Vec2 c(centre.x / scale, (window.y - centre.y) / scale);
    const LayoutBox box{c - canvas.referenceResolution * 0.5f, c + canvas.referenceResolution * 0.5f};
    // A label in the world is seen, not touched: it takes no presses and blocks no look.
    const size_t hits = nextHits_.size();
    for (GameObject* child : canvas.gameObject()->children())
        if (!child->GetComponent<Canvas>()) Walk(world, child, box, scale, window.y, interactive);
    // Drops just the boxes Walk added for this label; those recorded before it stay.
    nextHits_.resize(hits);
}

// Runs after all canvases, so its shapes cover them and its hit boxes come first in TopAt. The
// full-screen flag is cleared on every call and set again only while such an ad shows.
void WidgetPresenter::DrawAds(AdsService* ads, Vec2 window) {
    fullScreenAd_ = false;
    if (!ads) return;
    const AdsScreen screen = ads->Screen();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float dp = std::max(1.0f, window.y / 640.0f);  // density-independent pixels to points
    if (screen.bannerShown && !screen.fullScreenShown) {
        const Vec2 size(screen.bannerSize.width * dp, screen.bannerSize.height * dp);
        // Starts at the top centre, which is why the Top case has nothing to do.
        Vec2 at((window.x - size.x) * 0.5f, 0.0f);
        switch (screen.bannerPosition) {
        case BannerPosition::Top: break;
        case BannerPosition::Bottom: at.y = window.y - size.y; break;
        case BannerPosition::TopLeft: at.x = 0; break;
        case BannerPosition::TopRight: at.x = window.x - size.x; break;
        case BannerPosition::BottomLeft: at = Vec2(0, window.y - size.y); break;
        case BannerPosition::BottomRight: at = window - size; break;
        case BannerPosition::Center: at = (window - size) * 0.5f; break;
        }
        dl->AddRectFilled(V(at), V(at + size), palette::kAdBanner, 4.0f * dp);
        dl->AddRect(V(at), V(at + size), palette::kAdAccent, 4.0f * dp, 0, 2.0f);
        DrawText("Test ad", ScreenBox{at, at + size}, 18.0f * dp, Vec4(1.0f), "center");
        nextHits_.push_back({Kind::Blocker, nullptr, ScreenBox{at, at + size}, at, 0});
    }
    if (!screen.fullScreenShown) return;
    fullScreenAd_ = true;
    dl->AddRectFilled(ImVec2(0, 0), V(window), palette::kAdBg);
    const ScreenBox all{Vec2(0.0f), window};
    // Covers the whole window, so no widget underneath can be pressed. The close button is pushed
    // later and therefore still found first.
    nextHits_.push_back({Kind::Blocker, nullptr, all, window * 0.5f, 0});
    const bool rewarded = screen.fullScreenFormat == AdFormat::Rewarded;
    DrawText(rewarded ? "Rewarded test ad" : "Test ad", ScreenBox{Vec2(0, 0), Vec2(window.x, window.y * 0.8f)},
             48.0f * dp, Vec4(1.0f), "center");
    if (rewarded) {
        char line[64];
        // The countdown is rounded up, so 0.2 s left reads 1 and it reaches 0 only when no time is
        // left.
        if (screen.rewardEarned) std::snprintf(line, sizeof line, "Reward earned");
        else std::snprintf(line, sizeof line, "Reward in %d s", static_cast<int>(std::ceil(screen.rewardCountdown)));
        DrawText(line, ScreenBox{Vec2(0, window.y * 0.45f), Vec2(window.x, window.y * 0.75f)}, 30.0f * dp,
                 Vec4(1.0f, 0.77f, 0.0f, 1.0f), "center");
    }
    if (screen.closeButtonShown) {
        const float r = 28.0f * dp;
        const Vec2 c(window.x - r * 1.6f, r * 1.6f);
        dl->AddCircleFilled(V(c), r, IM_COL32(255, 255, 255, 230), 32);
        const float k = r * 0.4f;
        dl->AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), palette::kDarkText, 4.0f);
        dl->AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), palette::kDarkText, 4.0f);
        // The box reaches 1.3 r from a centre that is 1.6 r from the top and right edges, so it is
        // larger than the circle yet stays in the window.
        nextHits_.push_back({Kind::AdClose, nullptr, ScreenBox{c - Vec2(r * 1.3f), c + Vec2(r * 1.3f)}, c, r});
    }
}

// Builds one frame: markers, labels in the world, screen canvases by order, the notice, then ads,
// each over the one before. Until the swap at the end hits_ still holds the previous layout, which
// DrawMarkers relies on.
void WidgetPresenter::Draw(World& world, AdsService* ads, Vec2 window, bool interactive) {
    window_ = window;
    nextHits_.clear();
    buttonPanels_.clear();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(V(window));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##widgets", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
    // Begin has already used the two values, so they are taken back here and don't reach child
    // windows opened later.
    ImGui::PopStyleVar(2);

    // Canvases in scene order, then stably by sortOrder.
    // A canvas inside another is a layer of its own: its object and what is
    // under it, at its own order, laid out against the window.
    struct Entry {
        Canvas* canvas;
        int order;
        bool nested;
    };
    // Kept between frames to reuse its storage. It holds raw pointers from the last frame, so it
    // must be cleared before use.
    static thread_local std::vector<Entry> canvases;
    canvases.clear();
    struct Finder {
        // Adds a canvas before those below it, which gives scene order. `nested` turns true only
        // under an enabled canvas; a disabled one is not listed, but canvases beneath it are still
        // looked for.
        static void Find(GameObject* o, std::vector<Entry>& out, bool nested) {
            if (!o->activeInHierarchy()) return;
            if (auto* c = o->GetComponent<Canvas>(); c && c->Enabled()) {
                out.push_back({c, c->sortOrder, nested});
                nested = true;
            }
            for (GameObject* child : o->children()) Find(child, out, nested);
        }
    };
    for (GameObject* root : world.Roots()) Finder::Find(root, canvases, false);
    DrawMarkers(world, window);
    // Must be stable: canvases of equal order have to keep scene order, or their layers could
    // swap.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    // Labels in the world first, under every screen canvas.
    for (const Entry& e : canvases)
        if (e.canvas->gameObject()->GetComponent<WorldCanvas>()) DrawWorldCanvas(world, *e.canvas, window, interactive);
    for (const Entry& e : canvases) {
        if (e.canvas->gameObject()->GetComponent<WorldCanvas>()) continue;
        const float scale = CanvasScale(e.canvas->referenceResolution, window);
        const LayoutBox box = CanvasBox(e.canvas->referenceResolution, window);
        // The canvas object itself may carry a backdrop.
        GameObject* o = e.canvas->gameObject();
        // Only a nested canvas has its own object walked; for an outer one the walk starts at the
        // children.
        if (e.nested) {
            Walk(world, o, box, scale, window.y, interactive);
            continue;
        }
        for (GameObject* child : o->children())
            if (!child->GetComponent<Canvas>()) Walk(world, child, box, scale, window.y, interactive);
    }
    DrawNotice(world, window);
    DrawAds(ads, window);
    ImGui::End();
    // From here on input sees the layout just drawn. The old list becomes next frame's buffer and
    // keeps its storage.
    hits_.swap(nextHits_);

    // Sorting serves both unique, which drops only neighbouring repeats, and the binary search in
    // the list saved from an earlier frame.
    std::sort(buttonPanels_.begin(), buttonPanels_.end());
    buttonPanels_.erase(std::unique(buttonPanels_.begin(), buttonPanels_.end()), buttonPanels_.end());
    newButtonPanel_ = false;
    for (uint64_t k : buttonPanels_)
        if (!std::binary_search(lastButtonPanels_.begin(), lastButtonPanels_.end(), k)) newButtonPanel_ = true;
    // The saved list moves on only in interactive frames. A panel that first shows while the
    // widgets are not interactive therefore still counts as new in the first interactive frame,
    // and no longer in the one after.
    if (interactive) lastButtonPanels_.swap(buttonPanels_);
}

void WidgetPresenter::DrawConsole(Console& console) {
    if (!consoleOpen_) return;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.05f, io.DisplaySize.y * 0.05f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.6f, io.DisplaySize.y * 0.45f), ImGuiCond_FirstUseEver);
    // Begin returns false when the window is collapsed, and End is required even then. The
    // window's close button clears consoleOpen_ through the pointer.
    if (!ImGui::Begin("Console", &consoleOpen_)) {
        ImGui::End();
        return;
    }
    const float inputHeight = ImGui::GetFrameHeightWithSpacing();
    // A negative height means all but that much, which leaves one row for the input below.
    ImGui::BeginChild("##lines", ImVec2(0, -inputHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
    // Unformatted, so a percent sign in a line is printed as it is.
    for (const auto& line : consoleLines_) ImGui::TextUnformatted(line.c_str());
    // Has to come after the last line and inside the child, since it scrolls to the current cursor
    // position.
    if (scrollConsole_) ImGui::SetScrollHereY(1.0f);
    scrollConsole_ = false;
    ImGui::EndChild();
    ImGui::PushItemWidth(-1);
    if (focusConsoleInput_) {
        // Gives focus to the next item, so it must stand before the input field.
        ImGui::SetKeyboardFocusHere();
        focusConsoleInput_ = false;
    }
    if (ImGui::InputText("##command", &consoleInput_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        // Copied before the field is cleared. The echo is printed ahead of Execute, so the command
        // stands above its output and any error.
        const std::string line = consoleInput_;
        consoleInput_.clear();
        ConsolePrint("> " + line);
        std::string error;
        if (!console.Execute(line, error)) ConsolePrint("error: " + error);
        // Enter ends editing, so focus is asked for again and the next command can be typed at
        // once.
        focusConsoleInput_ = true;
    }
    ImGui::PopItemWidth();
    ImGui::End();
}

// Draws on the foreground list, above every window, and so needs no open window around the call.
// The text is not wrapped; when it is wider than the window it starts near the left edge, so its
// beginning stays readable.
void WidgetPresenter::DrawNotice(const char* text, Vec2 windowSize) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const ImVec2 size = ImGui::CalcTextSize(text);
    const float x = std::max(6.0f, (windowSize.x - size.x) * 0.5f);
    dl->AddRectFilled(ImVec2(x - 12, 40), ImVec2(x + size.x + 12, 40 + size.y + 14), IM_COL32(150, 20, 20, 220), 6.0f);
    dl->AddText(ImVec2(x, 47), IM_COL32(255, 255, 255, 255), text);
}

void WidgetPresenter::DrawStats(float fps, float frameMs, int drawCalls, int sceneDraws) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    char line[96];
    std::snprintf(line, sizeof line, "%.1f ms  %.0f fps  %d draws (%d scene)", frameMs, fps, drawCalls, sceneDraws);
    const ImVec2 text = ImGui::CalcTextSize(line);
    // 6 points of padding left and right and 5 above and below, matching the text offset used at
    // the end.
    const Vec2 size(text.x + 12.0f, text.y + 10.0f);
    // The first place, corners then edge middles, where no widget is (last frame's layout).
    const Vec2 w = window_, m(6.0f);
    const Vec2 spots[] = {m, Vec2(w.x - size.x - m.x, m.y), Vec2(m.x, w.y - size.y - m.y), w - size - m,
                          Vec2((w.x - size.x) * 0.5f, m.y), Vec2((w.x - size.x) * 0.5f, w.y - size.y - m.y)};
    // The top left corner is also the fallback when every place is taken.
    Vec2 at = spots[0];
    for (const Vec2& spot : spots) {
        const ScreenBox box{spot, spot + size};
        // Nearly window-wide boxes and look areas are ignored, as in DrawMarkers; otherwise a
        // full-screen backdrop would rule out every place.
        const bool free = std::none_of(hits_.begin(), hits_.end(), [&](const Hit& h) {
            return h.kind != Kind::LookArea && h.box.max.x - h.box.min.x < w.x * 0.9f && Overlaps(h.box, box);
        });
        if (free) {
            at = spot;
            break;
        }
    }
    dl->AddRectFilled(V(at), V(at + size), IM_COL32(0, 0, 0, 160), 6.0f);
    dl->AddText(V(at + Vec2(6.0f, 5.0f)), palette::kText, line);
}

}  // namespace hm
