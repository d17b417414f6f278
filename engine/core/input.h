#pragma once
// What the player does this frame, filled by the presenter before the frame
// (keys and mouse, touch, a game controller) or by the console. Behaviours
// and controllers read it; they never ask the platform.
#include "engine/core/math.h"

namespace hm {

struct Input {
    Vec2 move{0.0f};   // walking: x right, y forward, each -1..1 (WASD, joystick, left stick)
    Vec2 look{0.0f};   // view turn this frame in pixels of drag/mouse (x right, y up)
    float throttle = 0.0f;  // driving: -1 reverse .. 1 forward (W/S, on-screen pedals)
    float steer = 0.0f;     // -1 left .. 1 right (A/D, on-screen wheel)
    bool brake = false;     // space, on-screen brake
    // Clears what lasts one frame; held keys are written again each frame.
    void EndFrame() { look = Vec2(0.0f); }
};

}  // namespace hm
