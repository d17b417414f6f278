// An idle frame allocates nothing: a scene with bodies, a trigger volume, a
// walking agent that has arrived, widgets and a repeating timer, after it
// has settled; nor does reading a saved key. Counts every operator new in
// this program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/store/prefs.h"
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

}  // namespace
}  // namespace hm
