// An idle frame allocates nothing: a scene with bodies, a trigger volume, a
// walking agent that has arrived, widgets and a repeating timer, after it
// has settled. Counts every operator new in this program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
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

}  // namespace
}  // namespace hm
