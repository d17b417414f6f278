#pragma once
// --autoplay: the bot (bot/) plays while the invariants are checked every
// simulated second and the saved keys are reloaded into a fresh scene each
// simulated minute; at the end a summary line. Headless it runs as fast as
// the machine allows, in the window at normal speed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/options.h"

namespace hm {

class Runtime;
class ReloadNavigation;
class ReloadScenes;
class SceneSource;
namespace bot {
class Autoplay;
class Invariants;
}  // namespace bot

class AutoplayRun {
public:
    // Headless frames of autoplay, game seconds: long enough for 1,000x real
    // time, short enough that walking and turning stay smooth (5 physics steps).
    static constexpr float kHeadlessFrame = 0.1f;
    static constexpr double kReloadEvery = 60.0;  // game seconds between two reload checks
    static constexpr int kBroken = 4;             // exit status when an invariant broke

    AutoplayRun(Runtime& runtime, const Options& options);
    ~AutoplayRun();
    // One frame of `seconds` game time: the bot acts, the game runs, the checks follow.
    void Frame(float seconds);
    // Stopped: the asked-for time is over, or an invariant broke.
    bool Stopped() const { return stopped_; }
    // Prints the summary on standard output; the exit status (0, or kBroken).
    int Finish();

private:
    void Check();
    bool ReloadMatches(std::string& why);

    Runtime& runtime_;
    Options options_;
    std::unique_ptr<bot::Autoplay> bot_;
    std::unique_ptr<bot::Invariants> invariants_;
    std::unique_ptr<ReloadNavigation> reloadNavigation_;  // the reload check's, kept between checks
    std::unique_ptr<ReloadScenes> reloadScenes_;          // likewise, over the live game's scene library
    const SceneSource* reloadScenesOf_ = nullptr;
    double simulated_ = 0.0;
    double nextCheck_ = 1.0;
    double nextReload_ = kReloadEvery;
    int nextHour_ = 1;
    int64_t checks_ = 0, reloads_ = 0;
    bool stopped_ = false;
    std::string broken_;
    std::chrono::steady_clock::time_point began_;
    double realSeconds_ = 0.0;
    // The busiest simulated minute: the real time its frames took.
    double minuteReal_ = 0.0, busiestReal_ = 0.0, worstFrame_ = 0.0;
    int64_t minuteFrames_ = 0, busiestFrames_ = 0;
    int busiestMinute_ = 0;
};

// Runs --autoplay headless; the exit status.
int RunAutoplayHeadless(Runtime& runtime, const Options& options);

}  // namespace hm
