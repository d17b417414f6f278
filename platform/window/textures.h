#pragma once
// The material texture patterns, generated on the CPU at start (no image
// files ship with the game). Each pattern is one square tile that repeats;
// materials say how many tiles fit a metre.
#include <cstdint>
#include <string>
#include <vector>

namespace hm {

struct PatternImage {
    int size = 0;               // width = height, pixels
    std::vector<uint8_t> rgba;  // size * size * 4, rows from the top
};

// Pixels of the pattern `name` (an id of TexturePatterns()). False for an
// unknown id; `out` is then a plain white tile so drawing can go on.
bool GeneratePattern(const std::string& name, int size, PatternImage& out);

// The tile size the renderer draws patterns at, pixels.
constexpr int kPatternPixels = 256;
// Makes every pattern of TexturePatterns() at `size` ahead of time (it is
// plain arithmetic, so another thread can do it while the window opens);
// GeneratePattern then hands each out once instead of making it again. Call
// GeneratePattern only after this has returned.
void PrewarmPatterns(int size);

}  // namespace hm
