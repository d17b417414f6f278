// The windowed presenter's plain parts, checked without a window: widget
// layout, the procedural meshes, texture patterns, poses, the synthesiser
// and the mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <limits>

#include "engine/view/animation.h"
#include "engine/audio/audio.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "engine/ui/widgets.h"
#include "platform/window/poses.h"
#include "platform/window/synth.h"
#include "platform/window/textures.h"
#include "platform/window/widget_layout.h"

namespace hm {
namespace {

// ---------------------------------------------------------------- layout

TEST(WidgetLayout, CanvasScalesSoTheWholeReferenceFits) {
    // The expected factors are the smaller of the two window-to-reference ratios. 1280/1920 and
    // 720/1080 both give 2/3, 1920x1440 gives min(1, 1.33) = 1, and 3000x1080 gives min(1.56, 1) =
    // 1. Taking the larger ratio would push part of the reference area out of the window.
    EXPECT_FLOAT_EQ(CanvasScale({1920, 1080}, {1280, 720}), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(CanvasScale({1920, 1080}, {1920, 1440}), 1.0f) << "a taller window keeps the width";
    EXPECT_FLOAT_EQ(CanvasScale({1920, 1080}, {3000, 1080}), 1.0f) << "a wider window keeps the height";
    // The box is in canvas units, not pixels. At scale 1 the two agree, so the extra window width
    // shows up directly as 3000 units instead of the reference 1920.
    const LayoutBox wide = CanvasBox({1920, 1080}, {3000, 1080});
    EXPECT_FLOAT_EQ(wide.max.x, 3000.0f) << "the canvas grows along the longer side";
    EXPECT_FLOAT_EQ(wide.max.y, 1080.0f);
}

TEST(WidgetLayout, RectsPlaceByAnchorPivotPositionAndSize) {
    const LayoutBox parent{{0, 0}, {1000, 500}};
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, position, size, pivot;
        Vec2 min, max;
    };
    // Layout space has y pointing up. Where both anchors meet, size is the extent and the pivot
    // sits at anchor plus position: the top-right case puts its maximum at (1000-10, 500-10) =
    // (990, 490). Where the anchors are apart, size is an inset instead: 40 across a 1000 wide
    // parent leaves 960, from 20 to 980. The last case mixes both rules, one per axis: full width,
    // and a top at 500-30 = 470 with height 60.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0.5f, 0.5f}, {450, 225}, {550, 275}},
        {"offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, {0.5f, 0.5f}, {460, 205}, {560, 255}},
        {"top-right corner, pivot at its own corner", {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1}, {890, 440}, {990, 490}},
        {"bottom-left, pivot bottom-left", {0, 0}, {0, 0}, {5, 5}, {20, 30}, {0, 0}, {5, 5}, {25, 35}},
        {"stretched over the parent", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {1000, 500}},
        {"stretched and inset by size", {0, 0}, {1, 1}, {0, 0}, {40, 20}, {0.5f, 0.5f}, {20, 10}, {980, 490}},
        {"stretched across, fixed height below the top", {0, 1}, {1, 1}, {0, -30}, {0, 60}, {0.5f, 1}, {0, 410}, {1000, 470}},
    };
    for (const auto& c : cases) {
        Rect r;
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.position = c.position;
        r.size = c.size;
        r.pivot = c.pivot;
        const LayoutBox b = LayoutChild(parent, &r);
        // The tolerance is a thousandth of a unit, because the fractions of the parent are worked
        // out in floats.
        EXPECT_NEAR(b.min.x, c.min.x, 1e-3) << c.what;
        EXPECT_NEAR(b.min.y, c.min.y, 1e-3) << c.what;
        EXPECT_NEAR(b.max.x, c.max.x, 1e-3) << c.what;
        EXPECT_NEAR(b.max.y, c.max.y, 1e-3) << c.what;
    }
    // An object without a Rect has to be passable as null, since the layout walk hands over
    // whatever it finds on the way down.
    const LayoutBox none = LayoutChild(parent, nullptr);
    EXPECT_EQ(none.max, parent.max) << "no Rect fills the parent";
}

TEST(WidgetLayout, ScreenBoxesRunTopDownInPixels) {
    // ToScreen scales and flips y. 300 and 150 units at 2/3 become 200 and 100 pixels, so a box
    // resting on the canvas bottom spans 720-100 = 620 to 720, and min.y is the upper edge on
    // screen.
    const ScreenBox s = ToScreen(LayoutBox{{0, 0}, {300, 150}}, 2.0f / 3.0f, 720.0f);
    EXPECT_FLOAT_EQ(s.min.x, 0.0f);
    EXPECT_FLOAT_EQ(s.max.x, 200.0f);
    EXPECT_FLOAT_EQ(s.min.y, 620.0f) << "the bottom of the canvas is the bottom of the window";
    EXPECT_FLOAT_EQ(s.max.y, 720.0f);
}

// ---------------------------------------------------------------- meshes

TEST(ProceduralMeshes, EveryIdIsAClosedOutwardFacingMesh) {
    for (const auto& name : MeshNames()) {
        const MeshData* m = FindMesh(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_GE(m->indices.size(), 6u) << name;
        EXPECT_EQ(m->indices.size() % 3, 0u) << name;
        // The middle of the bounds is only a reference point for the outward vote below; the
        // vertices need not average to it.
        const Vec3 centre = (m->boundsMin + m->boundsMax) * 0.5f;
        int outward = 0, inward = 0;
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            ASSERT_LT(m->indices[i + 2], m->vertices.size()) << name;
            const Vec3 a = m->vertices[m->indices[i]].position, b = m->vertices[m->indices[i + 1]].position,
                       c = m->vertices[m->indices[i + 2]].position;
            // The cross product follows counter-clockwise winding, and its length is twice the
            // triangle's area. A triangle listed the other way round flips the sign of both tests
            // below.
            const Vec3 n = glm::cross(b - a, c - a);
            // A sliver has no usable direction, so its dot product would be about zero and fail
            // the strict comparison with the stored normal.
            if (glm::length(n) < 1e-6f) continue;  // the slivers at the poles of a sphere
            // The winding agrees with the stored normal.
            const Vec3 stored = m->vertices[m->indices[i]].normal;
            EXPECT_GT(glm::dot(n, stored), 0.0f) << name << " triangle " << i / 3;
            (glm::dot(n, (a + b + c) / 3.0f - centre) >= 0 ? outward : inward)++;
        }
        // A majority is asked for, not all, because a model made of several parts has faces turned
        // towards the middle of the whole. A triangle whose plane passes through the centre gives
        // zero and counts as outward.
        EXPECT_GT(outward, inward) << name << ": most faces should face away from the middle";
        // Stored normals have to be unit length, and shade has to lie above 0 and at most 1.
        for (const auto& v : m->vertices) {
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3) << name;
            EXPECT_GT(v.shade, 0.0f) << name;
            EXPECT_LE(v.shade, 1.0f) << name;
        }
    }
    EXPECT_EQ(FindMesh("teapot"), nullptr);
}

TEST(ProceduralMeshes, PrimitivesFitAUnitCubeAndModelsStandOnTheFloor) {
    // The primitives are centred on the origin, from -0.5 to 0.5 in height, so scaling one by a
    // size gives that size. The models further down have their origin at floor level instead.
    for (const char* name : {"box", "cylinder", "cone", "sphere", "capsule"}) {
        const MeshData* m = FindMesh(name);
        EXPECT_NEAR(m->boundsMax.y - m->boundsMin.y, 1.0f, 1e-3) << name;
        EXPECT_NEAR(m->boundsMin.y, -0.5f, 1e-3) << name;
        EXPECT_LE(m->boundsMax.x, 0.5f + 1e-3) << name;
    }
    EXPECT_NEAR(FindMesh("capsule")->boundsMax.x, 0.25f, 1e-3) << "a capsule is half as wide as it is tall";
    EXPECT_FLOAT_EQ(FindMesh("plane")->boundsMax.y, 0.0f);
    // The car's and the truck's bodies ride on their wheels, which stand on the floor.
    for (const char* name : {"shelf", "machine", "cardbox", "person", "car_wheels", "truck_wheels", "building", "door",
                             "counter", "computer", "dustbin", "sign", "dress_rail", "dress_rack", "hat_stand",
                             "shoe_shelf", "shoe", "hat", "bag", "door_frame", "register", "scanner", "bill_display",
                             "street_lamp", "tree_trunk", "bench", "kerb", "townhouse", "skirting",
                             "sewing_table"}) {
        const MeshData* m = FindMesh(name);
        EXPECT_NEAR(m->boundsMin.y, 0.0f, 1e-3) << name << " stands on y = 0";
        // Shades are compared as exact floats, which works because the question is only whether
        // more than one value occurs in the mesh.
        std::set<float> shades;
        for (const auto& v : m->vertices) shades.insert(v.shade);
        EXPECT_GE(shades.size(), 2u) << name << " has parts of different tone";
    }
    EXPECT_NEAR(FindMesh("person")->boundsMax.y, 1.75f, 0.01f);
}

// ---------------------------------------------------------------- poses

TEST(Poses, OnlyAPersonsLegsAndArmsAndAMachinesNeedleAreMovedByTheAnimator) {
    const MeshData* person = FindMesh("person");
    std::set<PosePart> parts;
    // PartOf decides from the mesh name and the vertex position alone. Reshaping the person mesh
    // can therefore move vertices into another part without any change to PartOf.
    for (const auto& v : person->vertices) parts.insert(PartOf("person", v.position));
    // Set equality checks both ways: a limb that no vertex falls into fails, and so does a person
    // vertex taken for a needle.
    EXPECT_EQ(parts, (std::set<PosePart>{PosePart::None, PosePart::LeftLeg, PosePart::RightLeg, PosePart::LeftArm,
                                         PosePart::RightArm}));
    for (const char* machine : {"machine", "stitching_machine", "fast_stitching_machine"}) {
        int needle = 0;
        // The comparison adds 1 for a needle vertex. More than 24 would mean that a neighbouring
        // part moves with the needle, fewer that some of its corners stay behind and stretch it.
        for (const auto& v : FindMesh(machine)->vertices) needle += PartOf(machine, v.position) == PosePart::Needle;
        EXPECT_EQ(needle, 24) << machine << ": exactly the needle block (6 faces x 4 corners)";
    }
    EXPECT_EQ(PartOf("sewing_table", Vec3(-0.19f, 1.05f, 0.0f)), PosePart::None) << "the table under it stays";
    EXPECT_EQ(PartOf("box", Vec3(0.0f, 0.0f, 0.0f)), PosePart::None);
}


// ---------------------------------------------------------------- textures

TEST(TexturePatterns, EveryPatternIsGeneratedAndTheyDiffer) {
    std::set<std::vector<uint8_t>> distinct;
    int walls = 0, floors = 0;
    for (const auto& name : TexturePatterns()) {
        PatternImage img;
        ASSERT_TRUE(GeneratePattern(name, 32, img)) << name;
        ASSERT_EQ(img.rgba.size(), 32u * 32u * 4u);
        // Whole pixel buffers are the set's keys, so two patterns have to differ in at least one
        // byte to count as two.
        distinct.insert(img.rgba);
        // rfind with start position 0 can only match at the beginning, which makes it a prefix
        // test.
        walls += name.rfind("wall_", 0) == 0;
        floors += name.rfind("floor_", 0) == 0;
    }
    EXPECT_EQ(distinct.size(), TexturePatterns().size()) << "two patterns came out the same";
    EXPECT_GE(walls, 4);
    EXPECT_GE(floors, 3);
    PatternImage unknown;
    EXPECT_FALSE(GeneratePattern("plaid", 8, unknown));
    // Failure still fills the image at the requested size, here 8 x 8 x 4 = 256 bytes of 255, so a
    // caller that ignores the result has pixels to show.
    EXPECT_EQ(unknown.rgba, std::vector<uint8_t>(8 * 8 * 4, 255)) << "an unknown pattern is plain white";
}

TEST(TexturePatterns, TilesJoinWithoutASeam) {
    // The left and right columns of a tiling pattern are neighbours when it repeats.
    PatternImage img;
    ASSERT_TRUE(GeneratePattern("grass", 64, img));
    double step = 0, across = 0;
    for (int y = 0; y < 64; ++y) {
        // Offset 1 picks the green byte of an RGBA pixel. The cast to int lets the differences
        // below go negative before abs.
        auto px = [&](int x) { return static_cast<int>(img.rgba[(y * 64 + x) * 4 + 1]); };
        across += std::abs(px(0) - px(63));
        step += std::abs(px(31) - px(32));
    }
    // The jump over the seam is measured against an ordinary step between columns 31 and 32. If
    // that step averages 4 levels a row, step is 256 and the limit is 256 * 3 + 384 = 1152, or 18
    // levels a row. The added 6 levels a row keep a very smooth middle from making the limit too
    // tight.
    EXPECT_LT(across, step * 3 + 64 * 6);
}

// ---------------------------------------------------------------- sound

TEST(Synth, EveryClipSoundsForItsLength) {
    for (const auto& clip : SoundClips()) {
        std::vector<float> s;
        ASSERT_TRUE(SynthesizeClip(clip.name, clip.seconds, s)) << clip.name;
        // The length may be off by one sample at most, which leaves room for rounding seconds
        // times rate to a whole count.
        EXPECT_NEAR(static_cast<float>(s.size()) / kAudioRate, clip.seconds, 1.0f / kAudioRate) << clip.name;
        double energy = 0;
        float peak = 0;
        for (float v : s) {
            energy += v * v;
            peak = std::max(peak, std::abs(v));
        }
        // This is the mean square, so 1e-4 corresponds to an RMS level of 0.01.
        EXPECT_GT(energy / s.size(), 1e-4) << clip.name << " is silent";
        EXPECT_LE(peak, 1.0f) << clip.name;
        // Stopping on a sample far from zero makes the output jump to silence, which is heard as a
        // click.
        EXPECT_LT(std::abs(s.back()), 0.01f) << clip.name << " ends in a click";
    }
    std::vector<float> s;
    EXPECT_FALSE(SynthesizeClip("kazoo", 1.0f, s));
    EXPECT_FALSE(s.empty());
}

TEST(Mixer, VoicesPlayOnceOrLoopAndScaleByMaster) {
    Mixer mixer;
    const std::vector<float> clip(100, 0.5f);
    const Mixer::VoiceId once = mixer.Start(&clip, 1.0f, false);
    // Id 0 is what Start returns when no voice was started, so a real voice must have another one.
    ASSERT_NE(once, 0u);
    std::vector<float> out(64);
    mixer.Mix(out.data(), 64);
    // The summed signal goes through tanh, which bends loud mixes smoothly below 1 instead of
    // cutting them off. Expected values are therefore tanh of the gain-scaled sample, not the
    // sample itself.
    EXPECT_NEAR(out[0], std::tanh(0.5f), 1e-5);
    mixer.Mix(out.data(), 64);
    // The first block used samples 0 to 63, so 64 to 99 land in out[0] to out[35]. Index 35 is the
    // clip's last sample, and the rest of the block must be written as silence, not left over from
    // the block before.
    EXPECT_NEAR(out[35], std::tanh(0.5f), 1e-5);
    EXPECT_EQ(out[40], 0.0f) << "a one-shot ends after its samples";
    EXPECT_FALSE(mixer.Playing(once));

    const Mixer::VoiceId loop = mixer.Start(&clip, 1.0f, true);
    mixer.SetMaster(0.5f);
    // Five blocks are 320 samples, so the 100-sample clip wraps three times. The expected level is
    // 0.5 * 1.0 * 0.5 = 0.25 before tanh.
    for (int i = 0; i < 5; ++i) mixer.Mix(out.data(), 64);
    EXPECT_TRUE(mixer.Playing(loop));
    EXPECT_NEAR(out[10], std::tanh(0.25f), 1e-5) << "master volume scales every voice";
    mixer.SetMaster(0.0f);
    mixer.Mix(out.data(), 64);
    EXPECT_EQ(out[0], 0.0f);
    mixer.Stop(loop);
    // The one-shot ended by itself and the loop was stopped, so the count has to be back at zero
    // without another Mix.
    EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(Mixer, AVolumeThatIsNotANumberPlaysAtTheDefaultNotSilenceOrNoise) {
    Mixer mixer;
    const std::vector<float> clip(100, 0.5f);
    // Comparisons with NaN are false, so a plain clamp can let it through, and one NaN gain would
    // turn the mixed samples into NaN.
    mixer.SetMaster(std::nanf(""));
    const Mixer::VoiceId voice = mixer.Start(&clip, std::nanf(""), true);
    std::vector<float> out(64);
    mixer.Mix(out.data(), 64);
    EXPECT_NEAR(out[0], std::tanh(0.5f), 1e-5) << "a NaN master or voice volume reads as full volume";
    // Both clamps matter here. An unclamped voice volume times a master of 0 would be NaN, and
    // with neither clamped the product is minus infinity, which tanh turns into -1.
    mixer.SetVolume(voice, std::numeric_limits<float>::infinity());
    mixer.SetMaster(-std::numeric_limits<float>::infinity());
    mixer.Mix(out.data(), 64);
    EXPECT_EQ(out[0], 0.0f) << "infinities clamp like any number";
}

TEST(Mixer, AFullMixerReplacesItsOldestVoice) {
    Mixer mixer;
    const std::vector<float> clip(1000, 0.1f);
    std::vector<Mixer::VoiceId> ids;
    // No Mix runs between the starts, so all voices stand at the same sample. Age has to come from
    // the order of starting, not from how far a voice has played.
    for (int i = 0; i < Mixer::kVoices; ++i) ids.push_back(mixer.Start(&clip, 1.0f, false));
    const Mixer::VoiceId extra = mixer.Start(&clip, 1.0f, false);
    EXPECT_TRUE(mixer.Playing(extra));
    // The replaced voice's id must stop matching even though its place is in use again; otherwise
    // an old holder could stop or change the new sound.
    EXPECT_FALSE(mixer.Playing(ids.front())) << "the oldest voice made room";
    EXPECT_TRUE(mixer.Playing(ids.back()));
    EXPECT_EQ(mixer.Start(nullptr, 1.0f, false), 0u);
}

}  // namespace
}  // namespace hm
