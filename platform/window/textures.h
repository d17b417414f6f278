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

}  // namespace hm
