// An idle frame allocates nothing: a scene with bodies, a trigger volume, a
// walking agent that has arrived, widgets and a repeating timer, after it
// has settled; nor does reading a saved key. Counts every operator new in
// this program.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <cstdlib>
#include <new>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/store/prefs.h"
#include "engine/store/prefs_backend.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "platform/platform.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace hm {
namespace {

TEST(IdleFrame, ASettledSceneRunsFramesWithoutAllocating) {
    Log::SetEcho(false);
    RegisterEngineClasses();
    auto physics = CreateBulletPhysics();
    auto navigation = CreateDetourNavigation();
    World world(Services{physics.get(), navigation.get(), nullptr, {}});
    SceneLibrary scenes;
    scenes.AddFolder(HEMLINE_FIXTURES_DIR);
    world.SetSceneLibrary(&scenes);
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow("IdleFixture", error)) << error;
    for (int i = 0; i < 300; ++i) world.Frame(1.0f / 60.0f);  // the crate lands and sleeps
    const long before = g_allocations.load();
    for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60.0f);
    EXPECT_EQ(g_allocations.load() - before, 0) << "allocations in 120 idle frames";
}

// Behaviours read saved keys by string_view every time they wake or refresh;
// a key too long for a short string must not be copied to look it up.
TEST(IdleFrame, ReadingASavedKeyAllocatesNothing) {
    Prefs prefs;
    constexpr std::string_view kVolume = "Settings.MasterVolume";
    constexpr std::string_view kSpot = "FurnitureSavePosition112";
    prefs.SetFloat(kVolume, 0.5f);
    prefs.SetInt(kSpot, 7);
    const long before = g_allocations.load();
    float volume = prefs.GetFloat(kVolume, 1.0f);
    int spot = prefs.GetInt(kSpot, 0) + prefs.GetInt("NoSuchKeyOfTheGameAtAll", 0);
    const bool found = prefs.Find(kSpot) != nullptr;
    EXPECT_EQ(g_allocations.load() - before, 0) << "allocations reading three keys";
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(spot, 7);
    EXPECT_TRUE(found);
}

// A store that keeps nothing, so only the Prefs' own allocations count.
class NullBackend final : public PrefsBackend {
public:
    bool Load(std::map<std::string, PrefValue>&, std::string&) override { return true; }
    bool Commit(const std::vector<PrefChange>&, std::string&) override { return true; }
};

// A frame that writes keys too long for a short string (a furniture spot,
// a shelf's item count) hands their pending writes to the store; once the
// store has taken a few frames, those writes reuse the key storage of the
// ones it wrote, in the frame's commit and off the frame alike.
TEST(IdleFrame, WritingLongSavedKeysEveryFrameAllocatesNothingOnceWarm) {
    for (const Prefs::Writes writes : {Prefs::Writes::InFrame, Prefs::Writes::OffFrame}) {
        SCOPED_TRACE(writes == Prefs::Writes::InFrame ? "in the frame" : "off the frame");
        NullBackend backend;
        Prefs prefs;
        std::string error;
        ASSERT_TRUE(prefs.Attach(&backend, error, writes)) << error;
        constexpr std::string_view kKeys[] = {"FurnitureSavePosition112", "FurnitureSaveIndex3_14",
                                              "Settings.MasterVolume", "Cash"};
        auto frame = [&](int f) {
            for (size_t k = 0; k < std::size(kKeys); ++k) prefs.SetInt(kKeys[k], f + static_cast<int>(k));
            ASSERT_TRUE(prefs.Commit(error)) << error;
        };
        for (int f = 0; f < 10; ++f) frame(f);
        const long before = g_allocations.load();
        for (int f = 10; f < 70; ++f) frame(f);
        ASSERT_TRUE(prefs.Commit(error, true)) << error;
        EXPECT_EQ(g_allocations.load() - before, 0) << "allocations in 60 frames writing four keys";
        EXPECT_EQ(prefs.GetInt(kKeys[0]), 69);
    }
}

}  // namespace
}  // namespace hm
