// The menu's camera move: there and back along its line, easing to a stop at
// each end, always facing its point.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/view/glide.h"

namespace hm::test {
namespace {

TEST(Glide, SweepsThereAndBackEasingAtTheEndsAndKeepsFacingItsPoint) {
    World world;
    GameObject* cam = world.CreateObject("Camera");
    Glide* g = cam->AddComponent<Glide>();
    g->from = Vec3(10, 3, -15);
    g->to = Vec3(-10, 3, -15);
    g->lookAt = Vec3(0, 1, 5);
    g->period = 4.0f;
    struct Case {
        float t;
        float x;  // expected x along the sweep
    };
    const Case cases[] = {{0.0f, 10.0f}, {1.0f, 0.0f}, {2.0f, -10.0f}, {3.0f, 0.0f}, {4.0f, 10.0f}, {6.0f, -10.0f}};
    for (const auto& c : cases) EXPECT_NEAR(g->PositionAt(c.t).x, c.x, 1e-3) << "at " << c.t << " s";
    // Slow at the ends, fastest in the middle.
    const float nearEnd = std::abs(g->PositionAt(0.1f).x - g->PositionAt(0.0f).x);
    const float inMiddle = std::abs(g->PositionAt(1.1f).x - g->PositionAt(1.0f).x);
    EXPECT_LT(nearEnd * 5.0f, inMiddle);
    // Running frames moves the object and turns it towards the point.
    for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
    const Vec3 p = cam->transform().position();
    EXPECT_NEAR(p.x, g->PositionAt(1.0f).x, 0.3f) << "a second of frames is a second along the sweep";
    const Vec3 toPoint = glm::normalize(g->lookAt - p);
    EXPECT_GT(glm::dot(cam->transform().forward(), toPoint), 0.999f) << "it faces its point";
    // A period of zero holds it at the start.
    g->period = 0.0f;
    world.Frame(1.0f / 60.0f);
    EXPECT_NEAR(cam->transform().position().x, 10.0f, 1e-4);
}

}  // namespace
}  // namespace hm::test
