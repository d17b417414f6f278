#pragma once
// Uniform random integers for the game. The app seeds it (--seed N) so a run
// repeats exactly.
#include <cstdint>
#include <random>

namespace hm {

class Random {
public:
    explicit Random(uint32_t seed = 1) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // An integer in [lo, hi); lo when the range is empty.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        std::uniform_int_distribution<int64_t> d(lo, static_cast<int64_t>(hi) - 1);
        return static_cast<int>(d(engine_));
    }
    // A float in [lo, hi].
    float RangeF(float lo, float hi) {
        if (hi <= lo) return lo;
        std::uniform_real_distribution<float> d(lo, hi);
        return d(engine_);
    }

private:
    std::mt19937 engine_;
};

}  // namespace hm
