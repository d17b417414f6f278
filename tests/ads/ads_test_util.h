#pragma once
// Shared by the local ads tests: frame pumping and recorders for callbacks.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ads_service.h"
#include "engine/core/log.h"

namespace hm::adstest {

// One headless frame: the game's fixed 60 frames per second.
inline constexpr float kFrame = 1.0f / 60.0f;

// Runs whole frames covering the given real seconds.
inline void Pump(AdsService& ads, float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) ads.Update(kFrame);
}

// What the load callbacks reported.
struct LoadLog {
    std::vector<AdLoadResult> results;
    AdLoadCallback Callback() {
        return [this](const AdLoadResult& r) { results.push_back(r); };
    }
    AdId LastAd() const { return results.empty() ? 0 : results.back().ad; }
};

// The order of an ad's events, as words: "opened", "reward coins 10", "closed".
struct EventLog {
    std::vector<std::string> events;
    AdEventHandler Opened() {
        return [this] { events.push_back("opened"); };
    }
    AdEventHandler Closed() {
        return [this] { events.push_back("closed"); };
    }
    AdRewardCallback Reward() {
        return [this](const AdReward& r) {
            events.push_back("reward " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
        };
    }
    int Count(const std::string& word) const {
        int n = 0;
        for (const auto& e : events)
            if (e.rfind(word, 0) == 0) ++n;
        return n;
    }
};

inline int WarningsContaining(const std::string& text) {
    int n = 0;
    for (const auto& l : Log::Lines())
        if (l.rfind("warning: ", 0) == 0 && l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace hm::adstest
