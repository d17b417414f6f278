/*
 * Paints square, opaque RGBA tiles by calling a small colour function at the centre of each pixel.
 * Shaders() maps a pattern name to its function of u and v, both running 0..1 across the tile, and
 * the functions build on the hash, noise and grid helpers above it. PrewarmPatterns runs
 * GeneratePattern for the listed names and stores the results in a shared list; later
 * GeneratePattern calls move tiles out of that list before falling back to painting. The list has
 * no lock, so prewarming must have finished before another thread asks for a pattern.
 */
#include "platform/window/textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/view/render.h"

namespace hm {
namespace {

// Channels are meant to run 0..1. Mix and Scale do not clamp; Byte does so at the end.
struct Rgb {
    float r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(const Rgb& a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Integer hash noise in [0, 1): the same every run, so screenshots repeat.
float Hash(int x, int y, int seed) {
    // The casts to unsigned make negative inputs and overflowing products wrap in a defined way.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    // Folds high bits down, since the result is taken from the low 24 bits, as many as a float
    // holds exactly.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

// Smooth value noise that wraps every `period` cells, so tiles join seamlessly.
float Noise(float u, float v, int period, int seed) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // The double modulo handles negative corners as well: with period 16, corner -1 becomes 15 and
    // corner 16 becomes 0, so the right edge reuses the left edge's values.
    auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    // Smoothstep weights have zero slope at both ends, which keeps creases from showing along cell
    // borders.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Distance (0..0.5 of a cell) to the nearest edge of the grid of cells.
float EdgeDistance(float u, float cells) {
    // With 4 cells, u = 0.24 gives f = 0.96 and a distance of 0.04. The result is in cells, so the
    // same threshold draws a thinner line when there are more cells.
    const float f = u * cells - std::floor(u * cells);
    return std::min(f, 1.0f - f);
}

using Shader = std::function<Rgb(float u, float v)>;

const std::map<std::string, Shader>& Shaders() {
    // Built once, on the first call, and shared afterwards; the language makes that first
    // initialisation thread-safe.
    static const std::map<std::string, Shader> shaders = {
        {"wall_plain", [](float u, float v) { return Scale({0.93f, 0.91f, 0.87f}, 0.95f + 0.05f * Noise(u, v, 16, 1)); }},
        {"wall_brick",
         [](float u, float v) {
             const float rows = 8.0f;
             const int row = static_cast<int>(std::floor(v * rows));
             // Bricks are a quarter tile wide, so odd rows move by half a brick. The row count
             // must stay even for the bond to continue into the tile above or below.
             const float shifted = u + (row % 2 ? 0.125f : 0.0f);
             // The limits differ because the cells do: 0.08 / 8 = 0.01 and 0.035 / 4 = 0.00875 of
             // the tile, so both joints look about equally thick.
             const bool mortar = EdgeDistance(v, rows) < 0.08f || EdgeDistance(shifted, 4.0f) < 0.035f;
             const int brick = static_cast<int>(std::floor(shifted * 4.0f)) + row * 7;
             const Rgb b = Scale({0.72f, 0.36f, 0.26f}, 0.82f + 0.18f * Hash(brick, row, 2));
             return mortar ? Rgb{0.82f, 0.8f, 0.76f} : Scale(b, 0.9f + 0.1f * Noise(u, v, 32, 3));
         }},
        {"wall_stripes",
         [](float u, float) {
             // Six pairs of stripes. A whole number of pairs is needed for the colours to
             // alternate across the tile join.
             const bool band = std::fmod(u * 6.0f, 1.0f) < 0.5f;
             return band ? Rgb{0.92f, 0.88f, 0.8f} : Rgb{0.78f, 0.84f, 0.86f};
         }},
        {"wall_panels",
         [](float u, float v) {
             const float e = std::min(EdgeDistance(u, 2.0f), EdgeDistance(v, 1.0f) * 0.5f);
             const Rgb wood{0.62f, 0.45f, 0.3f};
             return e < 0.03f ? Scale(wood, 0.6f) : Scale(wood, 0.9f + 0.1f * Noise(u * 4.0f, v, 8, 4));
         }},
        {"wall_tiles",
         [](float u, float v) {
             const bool grout = EdgeDistance(u, 6.0f) < 0.05f || EdgeDistance(v, 6.0f) < 0.05f;
             return grout ? Rgb{0.6f, 0.62f, 0.64f} : Rgb{0.86f, 0.93f, 0.95f};
         }},
        {"floor_wood",
         [](float u, float v) {
             const float planks = 5.0f;
             const int plank = static_cast<int>(std::floor(u * planks));
             // A separate seed for each plank makes the grain change at the seams, where the dark
             // line covers the break.
             const float grain = Noise(u * 0.25f, v * 4.0f, 16, 5 + plank);
             const Rgb w = Scale({0.66f, 0.47f, 0.3f}, 0.8f + 0.15f * Hash(plank, 0, 6) + 0.1f * grain);
             // The 0.37 step staggers the end joints: plank 0 has its joint at v = 0, plank 1 at
             // 0.63 and plank 2 at 0.26.
             const bool seam = EdgeDistance(u, planks) < 0.03f ||
                               EdgeDistance(v + 0.37f * static_cast<float>(plank), 1.0f) < 0.008f;
             return seam ? Scale(w, 0.55f) : w;
         }},
        {"floor_tiles",
         [](float u, float v) {
             const bool grout = EdgeDistance(u, 4.0f) < 0.04f || EdgeDistance(v, 4.0f) < 0.04f;
             return grout ? Rgb{0.45f, 0.45f, 0.46f} : Scale({0.85f, 0.84f, 0.8f}, 0.95f + 0.05f * Noise(u, v, 16, 7));
         }},
        {"floor_checker",
         [](float u, float v) {
             // Odd sums are dark: u = 0.3, v = 0.1 gives 1 + 0. An even count of squares per side
             // keeps the alternation going across tiles.
             const int c = static_cast<int>(std::floor(u * 4.0f)) + static_cast<int>(std::floor(v * 4.0f));
             return c % 2 ? Rgb{0.15f, 0.15f, 0.17f} : Rgb{0.92f, 0.92f, 0.9f};
         }},
        {"floor_stone",
         [](float u, float v) {
             // The weights add up to 1, so n stays within 0..1.
             const float n = Noise(u, v, 8, 8) * 0.6f + Noise(u, v, 32, 9) * 0.4f;
             // Noise shifts the grid lines by up to a tenth of a tile, which bends them into
             // cracks. That noise wraps too, so cracks meet at the tile edges.
             const bool crack = EdgeDistance(u + 0.1f * Noise(u, v, 4, 10), 3.0f) < 0.02f ||
                                EdgeDistance(v + 0.1f * Noise(v, u, 4, 11), 3.0f) < 0.02f;
             return crack ? Rgb{0.35f, 0.34f, 0.33f} : Scale({0.7f, 0.68f, 0.64f}, 0.8f + 0.3f * n);
         }},
        {"fabric",
         [](float u, float v) {
             // The product of sines spans -1..1 and is remapped to 0..1. With 32 full waves per
             // tile, the weave joins up; at 256 pixels a wave is 8 pixels.
             const float w = 0.5f + 0.5f * std::sin(u * 2.0f * 3.14159f * 32.0f) * std::sin(v * 2.0f * 3.14159f * 32.0f);
             return Scale({0.9f, 0.9f, 0.92f}, 0.85f + 0.15f * w);
         }},
        {"metal",
         [](float u, float v) { return Scale({0.75f, 0.77f, 0.8f}, 0.85f + 0.15f * Noise(u * 0.1f, v * 8.0f, 64, 12)); }},
        {"grass",
         [](float u, float v) {
             const float n = Noise(u, v, 32, 13) * 0.5f + Noise(u, v, 8, 14) * 0.5f;
             return Mix({0.25f, 0.5f, 0.18f}, {0.42f, 0.66f, 0.25f}, n);
         }},
        {"pavement",
         [](float u, float v) {
             // Square slabs, two to a tile, each a shade of its own, with a thin joint.
             const bool joint = EdgeDistance(u, 2.0f) < 0.02f || EdgeDistance(v, 2.0f) < 0.02f;
             // Numbers the four slabs 0 to 3, for example u = 0.7, v = 0.7 gives 1 + 2 = 3, so one
             // hash shades a whole slab.
             const int slab = static_cast<int>(std::floor(u * 2.0f)) + 2 * static_cast<int>(std::floor(v * 2.0f));
             const Rgb stone = Scale({0.8f, 0.79f, 0.76f}, 0.9f + 0.08f * Hash(slab, 1, 16) + 0.05f * Noise(u, v, 32, 17));
             return joint ? Scale(stone, 0.7f) : stone;
         }},
        {"asphalt",
         [](float u, float v) {
             // One hash value per 1/128 of the tile, which makes 2 by 2 pixel specks at 256
             // pixels.
             const float grit = Hash(static_cast<int>(u * 128.0f), static_cast<int>(v * 128.0f), 15);
             return Scale({0.26f, 0.26f, 0.28f}, 0.85f + 0.3f * grit);
         }},
    };
    return shaders;
}

// Clamps first because converting an out-of-range float to uint8_t is undefined; adding 0.5 turns
// truncation into rounding, so 0.5 becomes 128.
uint8_t Byte(float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

namespace {
struct Prewarmed {
    std::string name;
    PatternImage image;
    // The result of the original call, handed back later so a cached tile reports the same as a
    // freshly painted one.
    bool ok;
};
std::vector<Prewarmed>& PrewarmedPatterns() {
    static std::vector<Prewarmed> cache;
    return cache;
}
}  // namespace

void PrewarmPatterns(int size) {
    // Collected locally because GeneratePattern itself searches and erases from the shared list.
    // On a repeated call at the same size, leftover tiles are moved over instead of being painted
    // again.
    std::vector<Prewarmed> made;
    for (const auto& name : TexturePatterns()) {
        Prewarmed p{name, {}, false};
        p.ok = GeneratePattern(name, size, p.image);
        made.push_back(std::move(p));
    }
    PrewarmedPatterns() = std::move(made);
}

bool GeneratePattern(const std::string& name, int size, PatternImage& out) {
    auto& cache = PrewarmedPatterns();
    // Stored tiles have a size of at least 1, so the request is clamped the same way before
    // comparing.
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->name == name && it->image.size == std::max(size, 1)) {
            out = std::move(it->image);
            // Copied before the erase, which invalidates the iterator. With the entry gone, a
            // second request for this tile paints it anew.
            const bool ok = it->ok;
            cache.erase(it);
            return ok;
        }
    size = std::max(size, 1);
    out.size = size;
    // Filling with 255 provides the white tile for an unknown name. The cast makes the size
    // product size_t, avoiding int overflow.
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    auto it = Shaders().find(name);
    if (it == Shaders().end()) return false;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1 at ordinary tile
            // sizes, so cell indices stay in range.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            const Rgb c = it->second(u, v);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = 255;
        }
    return true;
}

}  // namespace hm
