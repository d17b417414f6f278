// Building the navmesh, and the bookkeeping of agents and destinations on it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "navigation/nav_scene.h"

using namespace navtest;

namespace {

// One way to spoil a good build input. The test checks that message occurs somewhere in the error,
// so it need only be the part that identifies the fault, such as the field or the index.
struct BadBuild {
    const char* name;
    std::function<void(hm::NavBuildInput&)> spoil;
    const char* message;  // part of the error that says what is wrong
};

class BuildFails : public ::testing::TestWithParam<BadBuild> {};

// Runs once per BadBuild. A good build comes first, so that a failed one has a navmesh and an
// agent to lose; the walk at the end shows that both survived.
TEST_P(BuildFails, WithAMessageAndKeepsThePreviousNavmesh) {
    auto nav = hm::CreateDetourNavigation();
    std::string error;
    ASSERT_TRUE(nav->Build(Floor(), error)) << error;
    EXPECT_TRUE(error.empty());
    const hm::AgentId id = nav->AddAgent({{-3.0f, 0.0f, 0.0f}});

    // Starts from a fresh good floor, so the one thing spoil changes is the only reason the build
    // can fail.
    hm::NavBuildInput in = Floor();
    GetParam().spoil(in);
    EXPECT_FALSE(nav->Build(in, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;

    // The old navmesh still carries the agent.
    ASSERT_TRUE(nav->SetDestination(id, {3.0f, 0.0f, 0.0f}));
    // Accepting the destination alone would not show that the agent still moves, so it has to come
    // within 0.3 of the goal too.
    EXPECT_TRUE(RunUntilNear(*nav, id, {3.0f, 0.0f, 0.0f}, 0.3f, 10.0f));
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only characters GoogleTest accepts there, with no spaces. Indices in the messages count
// from 0: indices[4] belongs to triangle 4 / 3 = 1, and the second of two obstacles is obstacle 1.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BuildFails,
    ::testing::Values(
        BadBuild{"NoTriangles", [](hm::NavBuildInput& in) { in.vertices.clear(), in.indices.clear(); },
                 "no walkable triangles"},
        BadBuild{"VerticesButNoIndices", [](hm::NavBuildInput& in) { in.indices.clear(); }, "no walkable triangles"},
        BadBuild{"PartTriangle", [](hm::NavBuildInput& in) { in.indices.pop_back(); }, "not a whole number"},
        BadBuild{"IndexPastTheVertices", [](hm::NavBuildInput& in) { in.indices[4] = 9; }, "index 4 of triangle 1"},
        BadBuild{"NotFiniteVertex", [](hm::NavBuildInput& in) { in.vertices[2].y = std::nanf(""); }, "vertex 2"},
        BadBuild{"ZeroCellSize", [](hm::NavBuildInput& in) { in.cellSize = 0.0f; }, "cellSize"},
        BadBuild{"NegativeRadius", [](hm::NavBuildInput& in) { in.agentRadius = -0.1f; }, "agentRadius"},
        BadBuild{"ZeroHeight", [](hm::NavBuildInput& in) { in.agentHeight = 0.0f; }, "agentHeight"},
        BadBuild{"NegativeObstacle",
                 [](hm::NavBuildInput& in) { in.obstacles = {BoxOnFloor(0, 0, 1, 1), BoxOnFloor(0, 0, -1, 1)}; },
                 "obstacle 1"},
        BadBuild{"OnlyWalls",
                 [](hm::NavBuildInput& in) {
                     // Every corner has x = 0, so the triangles stand upright. The floor's indices
                     // are kept, which makes the input well formed and leaves the slope as the
                     // only reason to refuse it.
                     in.vertices = {{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2}};
                 },
                 "flat enough"},
        BadBuild{"ObstacleCoversTheFloor",
                 [](hm::NavBuildInput& in) { in.obstacles = {BoxOnFloor(0, 0, 6, 6)}; }, "no walkable area"},
        BadBuild{"FloorTooNarrowForTheRadius", [](hm::NavBuildInput& in) { in.agentRadius = 6.0f; },
                 "no walkable area"},
        BadBuild{"FloorTooBigForOneTile",
                 [](hm::NavBuildInput& in) {
                     in = Floor(500.0f);
                     // The floor reaches 500 to each side of the origin, so cells of 0.1 make 1000
                     // / 0.1 = 10000 of them along each side.
                     in.cellSize = 0.1f;
                 },
                 "larger cellSize"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Build, FloorTrianglesWorkWoundEitherWay) {
    for (bool flip : {false, true}) {
        hm::NavBuildInput in = Floor();
        // Swapping the last two corners of each triangle, (a, b, c) to (a, c, b), turns its normal
        // from up to down or back without moving the surface.
        if (flip)
            for (size_t i = 0; i < in.indices.size(); i += 3) std::swap(in.indices[i + 1], in.indices[i + 2]);
        auto nav = Built(in);
        const hm::AgentId id = nav->AddAgent({{-3.0f, 0.0f, 0.0f}});
        EXPECT_TRUE(nav->SetDestination(id, {3.0f, 0.0f, 0.0f})) << flip;
    }
}

// Agents may be added before the first Build. They get a real id and hold their position through
// updates, but a destination is refused until there is a navmesh, so it is set again after the
// build.
TEST(Build, AgentsAddedBeforeTheNavmeshWaitThenWalk) {
    auto nav = hm::CreateDetourNavigation();
    const hm::AgentId id = nav->AddAgent({{-3.0f, 0.0f, 0.0f}});
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(nav->SetDestination(id, {3.0f, 0.0f, 0.0f})) << "nothing to walk on yet";
    nav->Update(kFrame);
    EXPECT_EQ(nav->Position(id), glm::vec3(-3.0f, 0.0f, 0.0f));

    std::string error;
    ASSERT_TRUE(nav->Build(Floor(), error)) << error;
    ASSERT_TRUE(nav->SetDestination(id, {3.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(RunUntilNear(*nav, id, {3.0f, 0.0f, 0.0f}, 0.3f, 10.0f));
}

// The destination is set only once, before the rebuild. Reaching the goal afterwards shows that
// Build carried it over and planned a new path round the display.
TEST(Build, RebuildingKeepsAgentsWalkingToTheirDestinations) {
    hm::NavBuildInput in = Floor(6.0f);
    auto nav = Built(in);
    const glm::vec3 goal(4.5f, 0.0f, 0.0f);
    const hm::AgentId walking = nav->AddAgent({{-4.5f, 0.0f, 0.0f}});
    const hm::AgentId resting = nav->AddAgent({{-4.5f, 0.0f, 3.0f}});
    ASSERT_TRUE(nav->SetDestination(walking, goal));
    RunFor(*nav, 1.0f);
    const glm::vec3 before = nav->Position(walking);

    // A display goes up in the aisle ahead.
    const hm::NavBuildInput::Box display = BoxOnFloor(0.0f, 0.0f, 0.5f, 2.5f);
    // The footprint spans x -0.5 to 0.5 and z -2.5 to 2.5, right across the straight line along z
    // = 0. The floor ends at z = 6 and -6, which leaves 3.5 to pass on either side.
    in.obstacles.push_back(display);
    std::string error;
    ASSERT_TRUE(nav->Build(in, error)) << error;
    // Compared before any further update, so a difference could come only from Build itself.
    EXPECT_LT(Flat(nav->Position(walking), before), 1e-3f) << "re-placed where it was";
    // An agent that never had a destination must not gain one from the rebuild.
    EXPECT_EQ(nav->RemainingDistance(resting), 0.0f);

    // Starts huge so that the first sample replaces it; the callback then keeps the smallest
    // distance seen along the walk.
    float closest = 1e9f;
    EXPECT_TRUE(RunUntilNear(*nav, walking, goal, 0.3f, 30.0f,
                             [&] { closest = std::min(closest, DistanceToFootprint(display, nav->Position(walking))); }));
    // Reaching the goal is not enough: a path straight through the display would arrive as well,
    // but would bring this distance down.
    EXPECT_GT(closest, 0.25f);
}

// The agent stands in the middle of the new box. Build alone has to move it, as no update runs
// before the checks: far enough out to clear the box, but no further than the nearby edge.
TEST(Build, AnAgentInsideANewObstacleIsMovedToItsEdge) {
    hm::NavBuildInput in = Floor(6.0f);
    auto nav = Built(in);
    const hm::AgentId id = nav->AddAgent({{0.0f, 0.0f, 0.0f}});
    in.obstacles.push_back(BoxOnFloor(0.0f, 0.0f, 0.3f, 0.3f));
    std::string error;
    ASSERT_TRUE(nav->Build(in, error)) << error;
    EXPECT_GT(DistanceToFootprint(in.obstacles[0], nav->Position(id)), 0.25f);
    EXPECT_LT(DistanceToFootprint(in.obstacles[0], nav->Position(id)), 0.5f);
}

TEST(Build, AgentsStandOnTheFloorWhereverItIs) {
    // Heights below, at and above zero catch code that takes the floor to be at y = 0.
    for (float y : {-3.0f, 0.0f, 2.5f}) {
        auto nav = Built(Floor(5.0f, y));
        // Placed a little above or below, agents are put on the floor.
        const hm::AgentId id = nav->AddAgent({{-3.0f, y + 0.4f, 0.0f}});
        EXPECT_NEAR(nav->Position(id).y, y, 0.1f) << y;
        // The goal lies 0.2 under the floor and is still accepted, while the run below measures
        // against the floor's own height.
        ASSERT_TRUE(nav->SetDestination(id, {3.0f, y - 0.2f, 1.0f}));
        EXPECT_TRUE(RunUntilNear(*nav, id, {3.0f, y, 1.0f}, 0.3f, 10.0f, [&] {
            EXPECT_NEAR(nav->Position(id).y, y, 0.1f);
        })) << y;
    }
}

// A destination to try, with the result SetDestination should return for it.
struct Target {
    const char* name;
    glm::vec3 point;
    bool reachable;
};

TEST(Destination, IsRefusedWhenNoNavmeshLiesNearIt) {
    hm::NavBuildInput in = Floor(5.0f);
    in.obstacles.push_back(BoxOnFloor(2.0f, 2.0f, 1.5f, 1.5f));
    auto nav = Built(in);
    const hm::AgentId id = nav->AddAgent({{-3.0f, 0.0f, -3.0f}});
    // The order matters: the last reachable target must be the one at the front of the box, with
    // only refused ones after it, because the remaining distance is checked against it below. The
    // box's front is at z = 0.5, so z = 0.4 is too close to stand on and the goal moves out to
    // about z = 0.2, about 5.9 from the agent.
    const Target targets[] = {
        {"open floor", {1.0f, 0.0f, -2.0f}, true},
        {"a little above the floor", {1.0f, 0.8f, -2.0f}, true},
        {"just past the edge", {5.2f, 0.0f, 0.0f}, true},
        {"at the front of the box", {2.0f, 0.0f, 0.4f}, true},
        {"far away", {50.0f, 0.0f, 50.0f}, false},
        {"high above the floor", {0.0f, 10.0f, 0.0f}, false},
        {"well below the floor", {0.0f, -5.0f, 0.0f}, false},
        {"the middle of the box", {2.0f, 0.0f, 2.0f}, false},
        {"not a number", {std::nanf(""), 0.0f, 0.0f}, false},
    };
    hm::Log::SetEcho(false);
    for (const Target& t : targets) EXPECT_EQ(nav->SetDestination(id, t.point), t.reachable) << t.name;
    // A refused destination leaves the last good one in place.
    EXPECT_NEAR(nav->RemainingDistance(id), glm::distance(glm::vec3(-3.0f, 0.0f, -3.0f), glm::vec3(2.0f, 0.0f, 0.2f)),
                0.2f);
}

TEST(Agents, IdsAreNeverReusedAndUnknownIdsAreIgnored) {
    auto nav = Built(Floor());
    const hm::AgentId a = nav->AddAgent({{-1.0f, 0.0f, 0.0f}});
    const hm::AgentId b = nav->AddAgent({{1.0f, 0.0f, 0.0f}});
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, a);
    nav->RemoveAgent(a);
    // Added at the place the removed agent left, where reusing its id would be most tempting. An
    // old id kept by a caller must not come to mean the new agent.
    const hm::AgentId c = nav->AddAgent({{-1.0f, 0.0f, 0.0f}});
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    // Three kinds of unknown id: one already removed, the 0 that a failed AddAgent returns, and
    // one never handed out. Setters must do nothing and getters must return zero.
    for (hm::AgentId gone : {a, hm::AgentId{0}, hm::AgentId{999}}) {
        EXPECT_FALSE(nav->SetDestination(gone, {0.0f, 0.0f, 2.0f}));
        nav->SetStopped(gone, true);
        nav->SetEnabled(gone, false);
        nav->SetSpeed(gone, 3.0f);
        nav->Warp(gone, {2.0f, 0.0f, 2.0f});
        nav->RemoveAgent(gone);
        EXPECT_EQ(nav->Position(gone), glm::vec3(0.0f));
        EXPECT_EQ(nav->Velocity(gone), glm::vec3(0.0f));
        EXPECT_EQ(nav->RemainingDistance(gone), 0.0f);
    }
    // The living agents are untouched.
    EXPECT_LT(Flat(nav->Position(b), {1.0f, 0.0f, 0.0f}), 1e-3f);
    EXPECT_TRUE(nav->SetDestination(c, {-1.0f, 0.0f, 3.0f}));
    EXPECT_TRUE(RunUntilNear(*nav, c, {-1.0f, 0.0f, 3.0f}, 0.3f, 10.0f));
}

TEST(Agents, ABadDescriptionAddsNoAgentAndSaysWhy) {
    auto nav = Built(Floor());
    hm::Log::SetEcho(false);
    struct Bad {
        const char* field;
        std::function<void(hm::AgentDesc&)> spoil;
    };
    // Each case spoils one field of a default description. The NaN cases matter because every
    // ordered comparison with NaN is false, so a plain test for negative values would let them
    // through.
    const Bad cases[] = {
        {"position", [](hm::AgentDesc& d) { d.position.x = std::nanf(""); }},
        {"radius", [](hm::AgentDesc& d) { d.radius = 0.0f; }},
        {"height", [](hm::AgentDesc& d) { d.height = -1.0f; }},
        {"speed", [](hm::AgentDesc& d) { d.speed = -1.0f; }},
        {"acceleration", [](hm::AgentDesc& d) { d.acceleration = std::nanf(""); }},
    };
    for (const Bad& bad : cases) {
        // Cleared for each case, so the count of exactly one below belongs to this description
        // alone.
        hm::Log::Clear();
        hm::AgentDesc desc;
        bad.spoil(desc);
        EXPECT_EQ(nav->AddAgent(desc), 0u) << bad.field;
        EXPECT_EQ(hm::Log::CountContaining(std::string("AddAgent: ") + bad.field), 1) << bad.field;
    }
}

TEST(Agents, TheCrowdGrowsForAsManyAgentsAsTheSceneAdds) {
    auto nav = Built(Floor(10.0f));
    hm::Log::SetEcho(false);
    hm::Log::Clear();
    // 200 agents, past the crowd's first size several times over; the first
    // one walks all the while, so growing does not lose its way.
    const glm::vec3 goal(8.0f, 0.0f, 9.0f);
    std::vector<hm::AgentId> ids;
    ids.push_back(nav->AddAgent({{-8.0f, 0.0f, 9.0f}}));
    ASSERT_TRUE(nav->SetDestination(ids[0], goal));
    for (int i = 1; i < 200; ++i) {
        // Rows of 20, with x from -9 to 8.1 and z from -9 to 4.5, which keeps them off the first
        // agent's lane at z = 9. For i = 25, x = -9 + 0.9 * 5 = -4.5 and z = -9 + 1.5 * 1 = -7.5.
        const float x = -9.0f + 0.9f * static_cast<float>(i % 20);
        const float z = -9.0f + 1.5f * static_cast<float>(i / 20);
        ids.push_back(nav->AddAgent({{x, 0.0f, z}}));
        ASSERT_NE(ids.back(), 0u) << i;
        // Updates at 40, 80, 120 and 160 mix growth with movement, so the first agent is already
        // on its way when the crowd grows.
        if (i % 40 == 0) nav->Update(kFrame);
    }
    EXPECT_EQ(hm::Log::CountContaining("no room"), 0);
    EXPECT_TRUE(RunUntilNear(*nav, ids[0], goal, 0.3f, 20.0f));
    // A disabled agent gets its place back.
    nav->SetEnabled(ids[5], false);
    // Added while ids[5] is disabled, so enabling that one again must find room even if its old
    // place has been taken.
    EXPECT_NE(nav->AddAgent({{0.0f, 0.0f, 9.5f}}), 0u);
    nav->SetEnabled(ids[5], true);
    EXPECT_EQ(hm::Log::CountContaining("no room"), 0);
}

// Being off the navmesh is not an error in the description: the agent gets a real id and one
// warning, and stays exactly where it was put until Warp brings it onto the floor.
TEST(Agents, AnAgentOffTheNavmeshStaysPutWithAWarning) {
    auto nav = Built(Floor());
    hm::Log::SetEcho(false);
    hm::Log::Clear();
    const hm::AgentId id = nav->AddAgent({{40.0f, 0.0f, 0.0f}});
    EXPECT_NE(id, 0u);
    EXPECT_EQ(hm::Log::CountContaining("not on the navmesh"), 1);
    nav->SetDestination(id, {0.0f, 0.0f, 0.0f});
    RunFor(*nav, 1.0f);
    EXPECT_EQ(nav->Position(id), glm::vec3(40.0f, 0.0f, 0.0f));
    // Warped onto the floor it walks.
    nav->Warp(id, {-3.0f, 0.0f, 0.0f});
    // Set afresh after the warp, so the walk does not depend on what became of the destination
    // given while the agent was off the navmesh.
    ASSERT_TRUE(nav->SetDestination(id, {3.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(RunUntilNear(*nav, id, {3.0f, 0.0f, 0.0f}, 0.3f, 10.0f));
}

}  // namespace
