#pragma once
// The widget sprites, drawn in code at start (no image files ship with the
// game): small square RGBA pictures, white and grey shapes with soft
// anti-aliased edges on a transparent background, so an Image's colour tints
// them. Scene files name them by id. Plain C++, no library.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/widgets.h"

namespace hm {

// The sprite ids are the engine's SpriteIds() (engine/ui/widgets.h), in atlas order.

struct SpriteImage {
    int size = 0;               // width = height, pixels
    std::vector<uint8_t> rgba;  // size * size * 4, rows from the top, straight (not premultiplied) alpha
};

// Pixels of the sprite `id` at `size` pixels square (at least 8). False for
// an unknown id; `out` is then fully transparent.
bool GenerateSprite(const std::string& id, int size, SpriteImage& out);

// All sprites side by side in one image, so the widget library draws every
// sprite from one texture (consecutive Images batch into one draw).
struct SpriteAtlas {
    struct Cell {
        Vec2 uvMin{0.0f}, uvMax{0.0f};  // texture coordinates, v down from the top row
    };
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows from the top
    // The cell of a sprite id; null for an unknown or empty id. No allocation.
    const Cell* Find(const std::string& id) const;

    std::unordered_map<std::string, Cell> cells;
};

// The atlas of SpriteIds() with cells of `cellSize` pixels (each sprite keeps
// a transparent margin, so linear filtering never bleeds a neighbour in).
SpriteAtlas BuildSpriteAtlas(int cellSize);

}  // namespace hm
