// Per-finger touch routing, checked without a touch screen: finger events
// with what lies under them in, joystick values, look drags, held driving
// controls and button presses out.
#include <gtest/gtest.h>

#include <string>

#include "platform/window/touch_router.h"

namespace hm {
namespace {

// The widgets of a made-up layout: a joystick centred at (100, 600) with a
// 50 point reach, a look area, two buttons and a driving control.
const TouchHit kStick{TouchTarget::Stick, 1, {100.0f, 600.0f}, 50.0f};
// Centre and radius are left at their defaults here; only the joystick's hit gives them, as its
// value is measured from its centre.
const TouchHit kLook{TouchTarget::Look, 2};
const TouchHit kButton{TouchTarget::Tap, 3};
const TouchHit kOtherButton{TouchTarget::Tap, 4};
const TouchHit kDrive{TouchTarget::Drive, 5};
// Open view and panel both carry widget 0, so only the target tells them apart. A drag on the view
// comes out in viewLook, not in the list of drags by widget.
const TouchHit kView{TouchTarget::View, 0};
const TouchHit kPanel{TouchTarget::Blocker, 0};

// One call on the router. The defaults let Collect and CancelAll be written with the operation
// alone, as they take no finger.
struct Step {
    enum Op { Down, Move, Up, CancelAll, Collect } op;
    int64_t finger = 0;
    Vec2 position{0.0f};
    // What lies under the finger at this moment, not what it went down on: a finger that has slid
    // off the joystick moves with kView here and must still drive the stick.
    TouchHit hit{};
};

// What the last Collect must report. A field that a case leaves out stays empty or zero and is
// still compared, so each case also proves that nothing else came out.
struct Expect {
    std::vector<TouchFrame::Stick> sticks;
    std::vector<uint64_t> releasedSticks;
    std::vector<TouchFrame::Drag> drags;
    Vec2 viewLook{0.0f};
    // One entry per widget, not per finger: with two fingers down on the driving control and one
    // lifted, the list is just {5}.
    std::vector<uint64_t> held;
    std::vector<uint64_t> releasedDrives;
    std::vector<uint64_t> presses;
};

// Written into the message when the number of sticks is wrong, since the checks of single entries
// are not reached then.
std::string Show(const std::vector<TouchFrame::Stick>& v) {
    std::string s;
    for (const auto& x : v) s += std::to_string(x.widget) + ":(" + std::to_string(x.value.x) + "," + std::to_string(x.value.y) + ") ";
    return s;
}
std::string Show(const std::vector<TouchFrame::Drag>& v) {
    std::string s;
    for (const auto& x : v) s += std::to_string(x.widget) + ":(" + std::to_string(x.pixels.x) + "," + std::to_string(x.pixels.y) + ") ";
    return s;
}

// Plays each case's steps into a router, collects once more and compares the whole frame with the
// expected one.
TEST(TouchRouter, RoutesEachFingerToWhatItWentDownOn) {
    using S = Step;
    struct Case {
        const char* what;
        std::vector<Step> steps;  // the result checked is the last Collect after these
        Expect expect;
    };
    // Screen y grows downwards but reported values have y up. In the first case the joystick
    // finger ends 25 points right of and 25 above the centre (100, 600); over the 50 point reach
    // that is (0.5, 0.5). The look finger goes from (900, 300) through (930, 290) to (940, 295),
    // and its two moves add up to one drag of (40, 5).
    const Case cases[] = {
        {"two fingers at once: one drives the joystick, the other turns the view",
         {{S::Down, 1, {100, 600}, kStick}, {S::Down, 2, {900, 300}, kLook}, {S::Move, 1, {125, 575}, kStick},
          {S::Move, 2, {930, 290}, kLook}, {S::Move, 2, {940, 295}, kLook}},
         {.sticks = {{1, {0.5f, 0.5f}}}, .drags = {{2, {40.0f, 5.0f}}}}},
        {"the joystick finger keeps driving after it slides off, clamped to full deflection",
         {{S::Down, 1, {100, 600}, kStick}, {S::Move, 1, {400, 600}, kView}},
         {.sticks = {{1, {1.0f, 0.0f}}}}},
        {"lifting the joystick finger puts the stick back to rest",
         {{S::Down, 1, {100, 600}, kStick}, {S::Move, 1, {150, 600}, kStick}, {S::Collect},
          {S::Up, 1, {150, 600}, kStick}},
         {.releasedSticks = {1}}},
        {"lifting the look finger leaves the joystick finger driving",
         {{S::Down, 1, {100, 600}, kStick}, {S::Down, 2, {900, 300}, kLook}, {S::Move, 1, {100, 550}, kStick},
          {S::Up, 2, {900, 300}, kLook}},
         {.sticks = {{1, {0.0f, 1.0f}}}}},
        {"a tap presses the button",
         {{S::Down, 1, {10, 10}, kButton}, {S::Move, 1, {12, 11}, kButton}, {S::Up, 1, {12, 11}, kButton}},
         {.presses = {3}}},
        {"a finger that slides off the button and back does not press it",
         {{S::Down, 1, {10, 10}, kButton}, {S::Move, 1, {200, 10}, kPanel}, {S::Move, 1, {10, 10}, kButton},
          {S::Up, 1, {10, 10}, kButton}},
         {}},
        {"lifting over another button presses neither",
         {{S::Down, 1, {10, 10}, kButton}, {S::Up, 1, {90, 10}, kOtherButton}},
         {}},
        {"a tap on a button while two other fingers drive and look",
         {{S::Down, 1, {100, 600}, kStick}, {S::Down, 2, {900, 300}, kLook}, {S::Down, 3, {10, 10}, kButton},
          {S::Up, 3, {10, 10}, kButton}, {S::Move, 2, {910, 300}, kLook}},
         {.sticks = {{1, {0.0f, 0.0f}}}, .drags = {{2, {10.0f, 0.0f}}}, .presses = {3}}},
        {"a second finger on a joystick already driven is ignored, lifting it changes nothing",
         {{S::Down, 1, {100, 600}, kStick}, {S::Down, 2, {900, 300}, kLook}, {S::Down, 3, {100, 640}, kStick},
          {S::Move, 3, {100, 700}, kStick}, {S::Collect}, {S::Up, 3, {100, 700}, kStick}},
         {.sticks = {{1, {0.0f, 0.0f}}}}},
        {"a second finger on the same look area is ignored (no doubled turn)",
         {{S::Down, 1, {900, 300}, kLook}, {S::Down, 2, {1000, 300}, kLook}, {S::Move, 1, {905, 300}, kLook},
          {S::Move, 2, {1100, 300}, kLook}},
         {.drags = {{2, {5.0f, 0.0f}}}}},
        {"a driving control is held while any finger is on it",
         {{S::Down, 1, {500, 600}, kDrive}, {S::Down, 2, {510, 600}, kDrive}, {S::Up, 1, {500, 600}, kDrive}},
         {.held = {5}}},
        {"the last finger off the driving control lets it go",
         {{S::Down, 1, {500, 600}, kDrive}, {S::Collect}, {S::Up, 1, {500, 600}, kDrive}},
         {.releasedDrives = {5}}},
        {"a finger on open view turns the view; y up",
         {{S::Down, 1, {640, 360}, kView}, {S::Move, 1, {660, 365}, kView}},
         {.viewLook = {20.0f, -5.0f}}},
        {"a finger on a panel does nothing",
         {{S::Down, 1, {640, 360}, kPanel}, {S::Move, 1, {700, 300}, kView}, {S::Up, 1, {700, 300}, kView}},
         {}},
        {"losing focus lets everything go and presses nothing",
         {{S::Down, 1, {100, 600}, kStick}, {S::Down, 2, {500, 600}, kDrive}, {S::Down, 3, {10, 10}, kButton},
          {S::CancelAll}},
         {.releasedSticks = {1}, .releasedDrives = {5}}},
        {"moves and lifts of fingers never seen going down are ignored",
         {{S::Move, 7, {10, 10}, kButton}, {S::Up, 7, {10, 10}, kButton}},
         {}},
        {"a frame's events are reported once",
         {{S::Down, 1, {900, 300}, kLook}, {S::Move, 1, {950, 300}, kLook}, {S::Down, 2, {10, 10}, kButton},
          {S::Up, 2, {10, 10}, kButton}, {S::Collect}},
         {}},
        {"a finger id going down again without its lift starts afresh",
         {{S::Down, 1, {10, 10}, kButton}, {S::Down, 1, {100, 600}, kStick}, {S::Move, 1, {100, 650}, kStick}},
         {.sticks = {{1, {0.0f, -1.0f}}}}},
    };
    for (const auto& c : cases) {
        // A new router for each case, because the cases use the same finger ids and a finger left
        // down would carry over.
        TouchRouter router;
        const TouchFrame* f = nullptr;
        for (const auto& s : c.steps) {
            switch (s.op) {
            case S::Down: router.Down(s.finger, s.position, s.hit); break;
            case S::Move: router.Move(s.finger, s.position, s.hit); break;
            case S::Up: router.Up(s.finger, s.position, s.hit); break;
            case S::CancelAll: router.CancelAll(); break;
            // Ends a frame in the middle of a case and drops its result. The drag of 50 points and
            // the press made before it must then be missing from the final Collect.
            case S::Collect: router.Collect(); break;
            }
        }
        // Collect returns a reference, so its address is good as long as the router lives, which
        // is to the end of this case.
        f = &router.Collect();
        const Expect& e = c.expect;
        // The sizes must match before the loop indexes both lists. A mismatch ends the whole test,
        // so the cases after it do not run.
        ASSERT_EQ(f->sticks.size(), e.sticks.size()) << c.what << ": " << Show(f->sticks);
        for (size_t i = 0; i < e.sticks.size(); ++i) {
            // Entries are compared by position, so the order of the sticks counts too.
            EXPECT_EQ(f->sticks[i].widget, e.sticks[i].widget) << c.what;
            EXPECT_NEAR(f->sticks[i].value.x, e.sticks[i].value.x, 1e-4) << c.what;
            EXPECT_NEAR(f->sticks[i].value.y, e.sticks[i].value.y, 1e-4) << c.what;
        }
        ASSERT_EQ(f->drags.size(), e.drags.size()) << c.what << ": " << Show(f->drags);
        for (size_t i = 0; i < e.drags.size(); ++i) {
            EXPECT_EQ(f->drags[i].widget, e.drags[i].widget) << c.what;
            EXPECT_NEAR(f->drags[i].pixels.x, e.drags[i].pixels.x, 1e-4) << c.what;
            EXPECT_NEAR(f->drags[i].pixels.y, e.drags[i].pixels.y, 1e-4) << c.what;
        }
        // Whole lists of ids are compared exactly, while the computed positions and values get a
        // small tolerance for float rounding.
        EXPECT_EQ(f->releasedSticks, e.releasedSticks) << c.what;
        EXPECT_NEAR(f->viewLook.x, e.viewLook.x, 1e-4) << c.what;
        EXPECT_NEAR(f->viewLook.y, e.viewLook.y, 1e-4) << c.what;
        EXPECT_EQ(f->held, e.held) << c.what;
        EXPECT_EQ(f->releasedDrives, e.releasedDrives) << c.what;
        EXPECT_EQ(f->presses, e.presses) << c.what;
    }
}

TEST(TouchRouter, KnowsWhichWidgetsAFingerHoldsAndIgnoresFingersBeyondItsLimit) {
    TouchRouter router;
    router.Down(1, {10, 10}, kButton);
    router.Down(2, {100, 600}, kStick);
    // Holds answers straight after Down, with no Collect in between.
    EXPECT_TRUE(router.Holds(kButton.widget)) << "a held button is drawn pressed";
    EXPECT_TRUE(router.Holds(kStick.widget));
    router.Move(1, {300, 10}, kPanel);
    EXPECT_FALSE(router.Holds(kButton.widget)) << "slid off: no longer drawn pressed";
    // Lifts both fingers, so that the loop below starts from none and reaches the limit exactly.
    router.CancelAll();
    EXPECT_EQ(router.Fingers(), 0u);

    // Fingers on a panel have no effect but still take up a place each, which is what fills the
    // router.
    for (int64_t i = 0; i < static_cast<int64_t>(TouchRouter::kMaxFingers); ++i) router.Down(i, {0, 0}, kPanel);
    // Were finger 99 taken in, its move would turn the view by 60 points.
    router.Down(99, {640, 360}, kView);
    router.Move(99, {700, 360}, kView);
    EXPECT_EQ(router.Collect().viewLook, Vec2(0.0f)) << "a finger past the limit is ignored";
    // Frees one place, which finger 100 then takes.
    router.Up(0, {0, 0}, kPanel);
    router.Down(100, {640, 360}, kView);
    router.Move(100, {650, 360}, kView);
    // From 640 to 650 is 10 points. The earlier 60 of the ignored finger must not turn up here
    // either.
    EXPECT_EQ(router.Collect().viewLook, Vec2(10.0f, 0.0f)) << "with room again a new finger works";
}

}  // namespace
}  // namespace hm
