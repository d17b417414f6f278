#pragma once
// Frame time as the behaviours see it. All durations in seconds.
namespace hm {

struct Time {
    static constexpr float kFixedStep = 0.02f;      // physics step, scaled seconds
    static constexpr float kMaxFrame = 1.0f / 3.0f; // longer frames are cut so a stall never floods physics
    // Most physics steps in one frame: a longest frame at time scale 6.
    // Past it scaled time is dropped, so a huge time scale shows as a slowdown, never a hang.
    static constexpr int kMaxFixedSteps = 100;

    float timeScale = 1.0f;        // 0 stops physics steps and scaled time
    float deltaTime = 0.0f;        // scaled; the fixed step while in FixedUpdate
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;  // scaled, smoothed over recent frames
    float fixedDeltaTime = kFixedStep;
    double time = 0.0;             // scaled seconds since start
    double unscaledTime = 0.0;
    long frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace hm
