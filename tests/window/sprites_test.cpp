// The procedural widget sprites, checked without a window: every id draws a
// distinct, tintable picture with soft edges, and the atlas holds them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/window/sprites.h"

namespace hm {
namespace {

TEST(Sprites, EveryIdIsADistinctTintableShapeWithSoftEdges) {
    constexpr int kSize = 64;
    std::set<std::vector<uint8_t>> distinct;
    for (const auto& id : SpriteIds()) {
        SpriteImage img;
        ASSERT_TRUE(GenerateSprite(id, kSize, img)) << id;
        ASSERT_EQ(img.size, kSize) << id;
        ASSERT_EQ(img.rgba.size(), static_cast<size_t>(kSize * kSize * 4)) << id;
        distinct.insert(img.rgba);
        // Byte 3 of an RGBA pixel is alpha. Widening it to int lets the neighbour differences
        // below be negative.
        auto alpha = [&](int x, int y) { return static_cast<int>(img.rgba[(y * kSize + x) * 4 + 3]); };
        int opaque = 0, clear = 0, partial = 0, hardSteps = 0;
        bool grey = true;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint8_t* p = &img.rgba[(y * kSize + x) * 4];
                // Tinting multiplies the channels by the Image's colour, so the sprite may only
                // carry equal red, green and blue. A red pixel, for example, would stay black
                // under a green tint.
                grey = grey && p[0] == p[1] && p[1] == p[2];
                const int a = p[3];
                opaque += a == 255;
                clear += a == 0;
                partial += a > 0 && a < 255;
                // Anti-aliased: no neighbours jump straight from empty to solid.
                if (x + 1 < kSize && std::abs(a - alpha(x + 1, y)) == 255) ++hardSteps;
                // Comparing only right and down visits each neighbouring pair once, and the bounds
                // tests keep the last column from being compared with the start of the next row.
                if (y + 1 < kSize && std::abs(a - alpha(x, y + 1)) == 255) ++hardSteps;
            }
        const int total = kSize * kSize;
        EXPECT_TRUE(grey) << id << " has colour of its own; the Image's colour could not tint it";
        // With 4096 pixels the limits are more than 409 solid, more than 819 empty and more than
        // 64 in between. The two sides need not add up, since soft pixels count for neither.
        EXPECT_GT(opaque, total / 10) << id << " is nearly empty";
        EXPECT_GT(clear, total / 5) << id << " leaves too little background";
        EXPECT_GT(partial, kSize) << id << " has no soft edge";
        EXPECT_EQ(hardSteps, 0) << id << " has aliased edges";
        // The border is background, so a stretched or filtered sprite has no cut-off edge.
        for (int i = 0; i < kSize; ++i) {
            // These four checks walk the top, left, bottom and right edges in turn; the corners
            // are covered twice.
            EXPECT_EQ(alpha(i, 0), 0) << id;
            EXPECT_EQ(alpha(0, i), 0) << id;
            EXPECT_EQ(alpha(i, kSize - 1), 0) << id;
            EXPECT_EQ(alpha(kSize - 1, i), 0) << id;
        }
    }
    EXPECT_EQ(distinct.size(), SpriteIds().size()) << "two sprites came out the same";
    EXPECT_GE(SpriteIds().size(), 18u);

    SpriteImage unknown;
    EXPECT_FALSE(GenerateSprite("unicorn", 16, unknown));
    // The fallback is invisible here, unlike the white one for texture patterns, so a mistyped id
    // leaves a gap and not a solid block. The buffer still has its full 16 x 16 x 4 bytes.
    EXPECT_EQ(unknown.rgba, std::vector<uint8_t>(16 * 16 * 4, 0)) << "an unknown sprite is fully transparent";
}

TEST(Sprites, ShapesLookLikeTheirNames) {
    // A few pixels that tell the pictures apart: solid where the shape is,
    // empty where it is not (unit coordinates, y down).
    struct Probe {
        const char* id;
        float u, v;
        bool solid;
    };
    // Several ids have one solid and one empty probe. A picture that is filled or blank throughout
    // would pass one of the two and fail the other.
    const Probe probes[] = {
        {"circle", 0.5f, 0.5f, true},   {"circle", 0.05f, 0.05f, false},
        {"gear", 0.5f, 0.5f, false},    {"gear", 0.5f, 0.3f, true},       // hole in the middle, ring around it
        {"pause", 0.5f, 0.5f, false},   {"pause", 0.33f, 0.5f, true},     // the gap between the bars
        {"play", 0.4f, 0.5f, true},     {"play", 0.8f, 0.2f, false},
        {"close", 0.5f, 0.5f, true},    {"close", 0.5f, 0.2f, false},
        {"warning", 0.5f, 0.5f, false}, {"warning", 0.3f, 0.75f, true},   // the exclamation is cut out
        {"home", 0.5f, 0.8f, false},    {"home", 0.3f, 0.7f, true},       // the door
        {"arrow", 0.8f, 0.5f, true},    {"arrow", 0.2f, 0.25f, false},
        {"star", 0.5f, 0.5f, true},     {"star", 0.5f, 0.92f, false},
    };
    for (const auto& p : probes) {
        SpriteImage img;
        ASSERT_TRUE(GenerateSprite(p.id, 64, img)) << p.id;
        // The cast truncates: 0.5 becomes pixel 32 and 0.92 becomes 58. Coordinates must stay
        // below 1, as 1.0 would give 64, one past the last pixel.
        const int x = static_cast<int>(p.u * 64), y = static_cast<int>(p.v * 64);
        // The limits of 200 and 50 leave slack for soft edges, so a probe close to an outline does
        // not need a fully solid or fully empty pixel.
        const int a = img.rgba[(y * 64 + x) * 4 + 3];
        if (p.solid) EXPECT_GT(a, 200) << p.id << " at " << p.u << "," << p.v;
        else EXPECT_LT(a, 50) << p.id << " at " << p.u << "," << p.v;
    }
}

TEST(Sprites, TheAtlasHoldsEverySpriteInItsOwnCell) {
    const SpriteAtlas atlas = BuildSpriteAtlas(32);
    ASSERT_GT(atlas.width, 0);
    ASSERT_EQ(atlas.rgba.size(), static_cast<size_t>(atlas.width) * atlas.height * 4);
    // The upper-left UV corner stands for the cell. Equal corners collapse in the set, which is
    // how the count at the end finds two sprites in one place.
    std::set<std::pair<float, float>> corners;
    for (const auto& id : SpriteIds()) {
        const SpriteAtlas::Cell* cell = atlas.Find(id);
        ASSERT_NE(cell, nullptr) << id;
        corners.insert({cell->uvMin.x, cell->uvMin.y});
        // UVs are fractions of the atlas, so multiplying by its size must give back the 32 pixels
        // asked for, in both directions.
        EXPECT_NEAR((cell->uvMax.x - cell->uvMin.x) * atlas.width, 32.0f, 1e-3) << id;
        EXPECT_NEAR((cell->uvMax.y - cell->uvMin.y) * atlas.height, 32.0f, 1e-3) << id;
        EXPECT_LE(cell->uvMax.x, 1.0f + 1e-6f) << id;
        EXPECT_LE(cell->uvMax.y, 1.0f + 1e-6f) << id;
        // The cell's pixels are the sprite's own.
        SpriteImage img;
        GenerateSprite(id, 32, img);
        // Adding 0.5 rounds to the nearest pixel. A corner meant for pixel 64 may come back as
        // 63.99999, and plain truncation would then compare the cell one column off.
        const int x0 = static_cast<int>(cell->uvMin.x * atlas.width + 0.5f);
        const int y0 = static_cast<int>(cell->uvMin.y * atlas.height + 0.5f);
        bool same = true;
        // The inner loop runs over bytes, 32 * 4 = 128 a row, while atlas rows are atlas.width * 4
        // bytes apart. The flag in both conditions ends the comparison at the first difference.
        for (int y = 0; y < 32 && same; ++y)
            for (int x = 0; x < 32 * 4 && same; ++x)
                same = atlas.rgba[(static_cast<size_t>(y0 + y) * atlas.width * 4) + x0 * 4 + x] == img.rgba[y * 32 * 4 + x];
        EXPECT_TRUE(same) << id << "'s cell holds other pixels";
    }
    EXPECT_EQ(corners.size(), SpriteIds().size()) << "two sprites share a cell";
    EXPECT_EQ(atlas.Find(""), nullptr) << "no sprite: the Image is a plain fill";
    EXPECT_EQ(atlas.Find("unicorn"), nullptr);
}

}  // namespace
}  // namespace hm
