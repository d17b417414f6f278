// Agents walking on a built navmesh: around obstacles, at their speed, and
// halting and resuming when stopped or disabled.
#include <gtest/gtest.h>

#include <cmath>

#include "DetourNavMesh.h"
#include "engine/core/log.h"
#include "navigation/nav_scene.h"

using namespace navtest;

namespace {

// One obstacle layout for WalksAround. The name becomes the suffix of the generated test's name,
// so gtest needs it to be unique and free of spaces and punctuation.
struct DetourCase {
    const char* name;
    hm::NavBuildInput::Box box;
};

class WalksAround : public ::testing::TestWithParam<DetourCase> {};

// The box stands squarely between start and destination, so a straight walk
// would go through it.
TEST_P(WalksAround, AnObstacleBetweenItAndItsDestination) {
    hm::Log::SetEcho(false);
    const hm::NavBuildInput::Box box = GetParam().box;
    // The floor runs from -6 to 6 on both axes. A wall with a half length of 2.5 m therefore
    // leaves about 3.5 m open past each end, wide enough for an agent, so a detour exists.
    hm::NavBuildInput in = Floor(6.0f);
    in.obstacles.push_back(box);
    auto nav = Built(in);

    const glm::vec3 start(-4.5f, 0.0f, 0.0f);
    const glm::vec3 goal(4.5f, 0.0f, 0.0f);
    const hm::AgentId id = nav->AddAgent({start});
    // AddAgent reports failure with id 0, and the calls below need a real agent, hence ASSERT
    // rather than EXPECT.
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(nav->SetDestination(id, goal));

    // Sampled every frame (under 3 cm of walking), so a path through the
    // box would show up inside its footprint.
    float closest = 1e9f;
    // The callback runs after each update but before the arrival check, so the frame of arrival is
    // sampled too. The box is captured by reference and must outlive the call.
    const bool arrived = RunUntilNear(*nav, id, goal, 0.3f, 40.0f,
                                      [&] { closest = std::min(closest, DistanceToFootprint(box, nav->Position(id))); });
    const glm::vec3 end = nav->Position(id);
    EXPECT_TRUE(arrived) << "ended at " << end.x << ", " << end.z;
    // The navmesh keeps the agent's centre a radius (0.3 m) off the box.
    EXPECT_GT(closest, 0.25f) << "came within " << closest << " m of the box";
    EXPECT_LT(nav->RemainingDistance(id), 0.3f);
}

// The boxes vary what the route has to cope with: a plain wall, one turned by 0.6 rad (about 34
// degrees), a panel 4 cm thick, and a block whose footprint runs from z = -0.7 to 2.3. The last
// one still covers the straight line at z = 0 but makes one way round clearly shorter than the
// other.
INSTANTIATE_TEST_SUITE_P(Boxes, WalksAround,
                         ::testing::Values(DetourCase{"Wall", BoxOnFloor(0.0f, 0.0f, 0.5f, 2.5f)},
                                           DetourCase{"TurnedWall", BoxOnFloor(0.0f, 0.0f, 0.3f, 2.5f, 0.6f)},
                                           DetourCase{"ThinPanel", BoxOnFloor(0.0f, 0.0f, 0.02f, 2.5f)},
                                           DetourCase{"OffCentreBlock", BoxOnFloor(0.0f, 0.8f, 1.5f, 1.5f)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Walk, ABoxAboveHeadHeightDoesNotBlockTheWay) {
    hm::NavBuildInput in = Floor(6.0f);
    // A sign hanging from 2.2 m to 2.6 m; agents are 1.8 m tall.
    in.obstacles.push_back({{0.0f, 2.4f, 0.0f}, {0.5f, 0.2f, 3.0f}, 0.0f});
    auto nav = Built(in);
    const hm::AgentId id = nav->AddAgent({{-4.0f, 0.0f, 0.0f}});
    ASSERT_TRUE(nav->SetDestination(id, {4.0f, 0.0f, 0.0f}));
    // Start and goal both lie on z = 0, so the largest |z| is the sideways drift. The box reaches
    // 3 m to either side, so walking round it would give a value near 3 or more, while passing
    // under it stays below 0.1.
    float widest = 0.0f;
    EXPECT_TRUE(RunUntilNear(*nav, id, {4.0f, 0.0f, 0.0f}, 0.3f, 20.0f,
                             [&] { widest = std::max(widest, std::fabs(nav->Position(id).z)); }));
    EXPECT_LT(widest, 0.1f) << "walked straight under it";
}

TEST(Walk, SpeedLimitsTheDistanceCoveredEachSecond) {
    for (float speed : {0.5f, 1.5f, 3.0f}) {
        SCOPED_TRACE(speed);
        // The route is 20 m long. Even at 3 m/s, five seconds cover only 15 m, so no measured
        // second includes the arrival.
        auto nav = Built(Floor(12.0f));
        hm::AgentDesc desc{{-10.0f, 0.0f, 0.0f}};
        desc.speed = speed;
        const hm::AgentId id = nav->AddAgent(desc);
        ASSERT_TRUE(nav->SetDestination(id, {10.0f, 0.0f, 0.0f}));
        // The fastest of the five seconds is kept because the first one includes speeding up from
        // rest. One second at full pace is enough to meet the lower bound, while the upper bound
        // still applies to each second through the maximum.
        float fastestSecond = 0.0f;
        for (int second = 0; second < 5; ++second) {
            const glm::vec3 before = nav->Position(id);
            // The velocity is checked on every frame as well, since a short burst above the limit
            // could be hidden in a distance taken over a whole second.
            RunFor(*nav, 1.0f, [&] { EXPECT_LE(glm::length(nav->Velocity(id)), speed + 1e-3f); });
            fastestSecond = std::max(fastestSecond, Flat(nav->Position(id), before));
        }
        EXPECT_LE(fastestSecond, speed + 0.02f);
        EXPECT_GE(fastestSecond, speed * 0.9f) << "walks at its speed on open floor";
    }
}

TEST(Walk, SetSpeedChangesPaceMidWalk) {
    auto nav = Built(Floor(12.0f));
    const hm::AgentId id = nav->AddAgent({{-10.0f, 0.0f, 0.0f}});
    ASSERT_TRUE(nav->SetDestination(id, {10.0f, 0.0f, 0.0f}));
    RunFor(*nav, 1.0f);
    nav->SetSpeed(id, 0.5f);
    RunFor(*nav, 0.5f);  // time to slow down
    const glm::vec3 before = nav->Position(id);
    RunFor(*nav, 2.0f);
    // Two seconds at 0.5 m/s make 1 m. The half second before the measurement keeps the slowing
    // down out of it.
    EXPECT_NEAR(Flat(nav->Position(id), before), 1.0f, 0.05f);
    // A bad speed is refused and the pace stays.
    hm::Log::SetEcho(false);
    // Clearing first makes the count below cover just the two bad calls. Each must log one message
    // containing "speed".
    hm::Log::Clear();
    nav->SetSpeed(id, -1.0f);
    nav->SetSpeed(id, std::nanf(""));
    EXPECT_EQ(hm::Log::CountContaining("speed"), 2);
    const glm::vec3 again = nav->Position(id);
    RunFor(*nav, 2.0f);
    // The same 1 m in 2 s as before the refused calls shows that neither value replaced the 0.5
    // m/s.
    EXPECT_NEAR(Flat(nav->Position(id), again), 1.0f, 0.05f);
}

// Walks an agent for a second from the left edge towards the right edge.
struct Walker {
    std::unique_ptr<hm::Navigation> nav = Built(Floor(6.0f));
    glm::vec3 goal{4.0f, 0.0f, 0.0f};
    hm::AgentId id = 0;
    // The constructor uses EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. A failure here is reported, but the test using the Walker still
    // carries on.
    Walker() {
        id = nav->AddAgent({{-4.0f, 0.0f, 0.0f}});
        EXPECT_TRUE(nav->SetDestination(id, goal));
        RunFor(*nav, 1.0f);
        // The halting tests mean something only if the agent is really under way, so its pace is
        // confirmed before they take over.
        EXPECT_GT(glm::length(nav->Velocity(id)), 1.0f);
    }
};

TEST(Walk, AStoppedAgentHaltsAtOnceKeepsItsDestinationAndResumes) {
    Walker w;
    w.nav->SetStopped(w.id, true);
    const glm::vec3 halted = w.nav->Position(w.id);
    const float remaining = w.nav->RemainingDistance(w.id);
    // Position and velocity are compared exactly, on each of 300 frames. A halted agent has to
    // stay on the very same coordinates, and even a tiny drift or a push from the crowd simulation
    // would fail.
    RunFor(*w.nav, 5.0f, [&] {
        EXPECT_EQ(w.nav->Position(w.id), halted);
        EXPECT_EQ(w.nav->Velocity(w.id), glm::vec3(0.0f));
    });
    EXPECT_FLOAT_EQ(w.nav->RemainingDistance(w.id), remaining);
    // RemainingDistance gives 0 for an agent without a destination, so a value above 5 shows the
    // goal was kept through the stop. The agent began 8 m away and had walked for one second.
    EXPECT_GT(remaining, 5.0f);

    w.nav->SetStopped(w.id, false);
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));
}

TEST(Walk, ANewDestinationWhileStoppedWaitsForTheGo) {
    Walker w;
    w.nav->SetStopped(w.id, true);
    const glm::vec3 halted = w.nav->Position(w.id);
    // This point lies well off the line z = 0 that leads to the first goal. Coming within 0.3 m of
    // it later proves that the new destination replaced the old one.
    const glm::vec3 other(0.0f, 0.0f, 4.0f);
    // The call succeeds while the agent is stopped: the destination is stored, and only
    // SetStopped(false) sets the agent walking.
    ASSERT_TRUE(w.nav->SetDestination(w.id, other));
    RunFor(*w.nav, 2.0f);
    EXPECT_EQ(w.nav->Position(w.id), halted);
    w.nav->SetStopped(w.id, false);
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, other, 0.3f, 15.0f));
}

TEST(Walk, ADisabledAgentStaysWhereItWasAndWalksOnOnceEnabled) {
    Walker w;
    w.nav->SetEnabled(w.id, false);
    const glm::vec3 left = w.nav->Position(w.id);
    RunFor(*w.nav, 5.0f, [&] {
        EXPECT_EQ(w.nav->Position(w.id), left);
        EXPECT_EQ(w.nav->Velocity(w.id), glm::vec3(0.0f));
    });
    // Another agent may walk through the spot meanwhile: a disabled agent is not in the crowd.
    const hm::AgentId other = w.nav->AddAgent({{left.x - 1.0f, 0.0f, 0.0f}});
    // The second agent's way runs along z = 0 straight through the spot where the disabled one
    // stands, from 1 m before it to 1 m past it. If the disabled agent still counted as a
    // neighbour, the other would have to step aside and its |z| would grow.
    ASSERT_TRUE(w.nav->SetDestination(other, {left.x + 1.0f, 0.0f, 0.0f}));
    float widest = 0.0f;
    RunFor(*w.nav, 3.0f, [&] { widest = std::max(widest, std::fabs(w.nav->Position(other).z)); });
    EXPECT_LT(widest, 0.05f) << "the other agent did not swerve around it";
    // The second agent is heading for a point 1 m ahead on the first one's route. Removing it
    // keeps it from getting in the way of the walk checked below.
    w.nav->RemoveAgent(other);

    w.nav->SetEnabled(w.id, true);
    // Read before any update, so this shows that enabling by itself does not shift the agent. The
    // walk then continues to the goal set in Walker, with no new SetDestination.
    EXPECT_EQ(w.nav->Position(w.id), left);
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));
}

TEST(Walk, ADestinationGivenWhileDisabledIsWalkedToOnceEnabled) {
    auto nav = Built(Floor(6.0f));
    const hm::AgentId id = nav->AddAgent({{-4.0f, 0.0f, 0.0f}});
    // The agent is disabled before it has any destination or has taken a step, unlike the previous
    // test, where a walk was interrupted.
    nav->SetEnabled(id, false);
    ASSERT_TRUE(nav->SetDestination(id, {4.0f, 0.0f, 0.0f}));
    RunFor(*nav, 2.0f);
    EXPECT_LT(Flat(nav->Position(id), {-4.0f, 0.0f, 0.0f}), 1e-4f);
    nav->SetEnabled(id, true);
    EXPECT_TRUE(RunUntilNear(*nav, id, {4.0f, 0.0f, 0.0f}, 0.3f, 15.0f));
}

TEST(Walk, StoppedAndDisabledTogetherResumeOnlyWhenBothAreLifted) {
    Walker w;
    // Stopped and disabled are separate states. Switching the agent off and on again must not
    // clear the stop, so it stays put until SetStopped(false).
    w.nav->SetStopped(w.id, true);
    w.nav->SetEnabled(w.id, false);
    w.nav->SetEnabled(w.id, true);
    const glm::vec3 halted = w.nav->Position(w.id);
    RunFor(*w.nav, 2.0f);
    EXPECT_EQ(w.nav->Position(w.id), halted) << "still stopped after re-enabling";
    w.nav->SetStopped(w.id, false);
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));
}

TEST(Walk, WarpMovesTheAgentAndItWalksOnFromThere) {
    Walker w;
    const glm::vec3 jump(2.0f, 0.0f, 3.0f);
    w.nav->Warp(w.id, jump);
    // Checked before the next update, so the warp has to take effect at once and not on the
    // following frame.
    EXPECT_LT(Flat(w.nav->Position(w.id), jump), 1e-3f);
    // The destination survives the warp and the distance is measured from the new place: from (2,
    // 0, 3) to (4, 0, 0) is the root of 4 + 9, about 3.61 m.
    EXPECT_NEAR(w.nav->RemainingDistance(w.id), glm::distance(jump, w.goal), 0.05f);
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));

    // A disabled agent warps too, and is found there when enabled.
    w.nav->SetEnabled(w.id, false);
    w.nav->Warp(w.id, {-3.0f, 0.0f, -3.0f});
    // While the agent is disabled its position reads back exactly as given. After enabling, a
    // difference of up to 1 mm is accepted.
    EXPECT_EQ(w.nav->Position(w.id), glm::vec3(-3.0f, 0.0f, -3.0f));
    w.nav->SetEnabled(w.id, true);
    EXPECT_LT(Flat(w.nav->Position(w.id), {-3.0f, 0.0f, -3.0f}), 1e-3f);
}

TEST(Walk, UpdateWithoutElapsedTimeDoesNothing) {
    Walker w;
    const glm::vec3 p = w.nav->Position(w.id);
    const glm::vec3 v = w.nav->Velocity(w.id);
    // NaN is a case of its own: it compares false with everything, so a plain test for dt <= 0
    // would let it through. The agent is in mid-walk, so a step of any real length would change
    // the position, and the velocity must not be zeroed either.
    for (float dt : {0.0f, -0.1f, std::nanf("")}) {
        w.nav->Update(dt);
        EXPECT_EQ(w.nav->Position(w.id), p) << dt;
        EXPECT_EQ(w.nav->Velocity(w.id), v) << dt;
    }
}

TEST(Walk, RemainingDistanceIsTheStraightLineToTheDestination) {
    auto nav = Built(Floor(6.0f));
    const hm::AgentId id = nav->AddAgent({{-4.0f, 0.0f, 0.0f}});
    EXPECT_EQ(nav->RemainingDistance(id), 0.0f) << "no destination yet";
    ASSERT_TRUE(nav->SetDestination(id, {2.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(nav->RemainingDistance(id), 6.0f, 0.05f);
    float previous = nav->RemainingDistance(id);
    // On an open floor the agent heads straight for its goal, so the distance may not grow from
    // one frame to the next. The 1e-4 allows for rounding.
    RunFor(*nav, 2.0f, [&] {
        const float now = nav->RemainingDistance(id);
        EXPECT_LE(now, previous + 1e-4f);
        previous = now;
    });
    EXPECT_NEAR(nav->RemainingDistance(id), glm::distance(nav->Position(id), glm::vec3(2.0f, 0.0f, 0.0f)), 0.05f);
}

TEST(Walk, AgentsInACrowdKeepApart) {
    auto nav = Built(Floor(6.0f));
    // Two files of three walk through each other to swap sides.
    std::vector<hm::AgentId> ids;
    for (int i = 0; i < 3; ++i) {
        const float z = -1.0f + static_cast<float>(i);
        const hm::AgentId a = nav->AddAgent({{-4.0f, 0.0f, z}});
        // The opposing files are offset by only 0.2 m, less than the 0.6 m at which two agents
        // touch, so every pair would collide if neither gave way. Goals on the same side are 1 m
        // apart, which lets all agents stand at their ends without crowding.
        const hm::AgentId b = nav->AddAgent({{4.0f, 0.0f, z + 0.2f}});
        ASSERT_TRUE(nav->SetDestination(a, {4.0f, 0.0f, z}));
        ASSERT_TRUE(nav->SetDestination(b, {-4.0f, 0.0f, z + 0.2f}));
        ids.push_back(a);
        ids.push_back(b);
    }
    float closest = 1e9f;
    // Each frame compares all 15 pairs of the six agents, because the narrowest moment is brief
    // and would be missed by looking only at the end.
    RunFor(*nav, 15.0f, [&] {
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j)
                closest = std::min(closest, Flat(nav->Position(ids[i]), nav->Position(ids[j])));
    });
    // Radii 0.3 m each: touching at 0.6 m; the crowd allows a little squeeze.
    EXPECT_GT(closest, 0.45f);
    int across = 0;
    for (hm::AgentId id : ids) across += nav->RemainingDistance(id) < 1.0f ? 1 : 0;
    // Five of six is enough: avoidance is local, and one agent may still be held up when the 15 s
    // are over.
    EXPECT_GE(across, 5) << "most got past each other";
}

TEST(Walk, TheSameScriptWalksTheSameWay) {
    // Each call builds its own navmesh and agents, so nothing carries over between the two runs.
    // The start and goal rows are mirrored in z, which makes the routes cross near the box, and
    // the stop and the disabling half way bring those states into the comparison.
    auto play = [] {
        hm::NavBuildInput in = Floor(6.0f);
        in.obstacles.push_back(BoxOnFloor(0.0f, 0.0f, 0.5f, 1.5f));
        auto nav = Built(in);
        std::vector<hm::AgentId> ids;
        for (int i = 0; i < 5; ++i) {
            ids.push_back(nav->AddAgent({{-4.0f, 0.0f, -2.0f + static_cast<float>(i)}}));
            nav->SetDestination(ids.back(), {4.0f, 0.0f, 2.0f - static_cast<float>(i)});
        }
        RunFor(*nav, 3.0f);
        nav->SetStopped(ids[1], true);
        nav->SetEnabled(ids[2], false);
        RunFor(*nav, 3.0f);
        std::vector<glm::vec3> out;
        for (hm::AgentId id : ids) out.push_back(nav->Position(id));
        return out;
    };
    // The vectors are compared float by float with no tolerance, so the final positions must be
    // bit-for-bit repeatable.
    EXPECT_EQ(play(), play());
}

// A walk from one side of the floor to the other with obstacles placed and
// taken away on the way, the navmesh staying the same one all along.
struct PlacedWalk {
    // Members are initialised in the order they are declared, and later ones use earlier ones:
    // detour refers to *nav, id needs nav and start, and mesh is read through detour. Reordering
    // them would use members before they are set.
    std::unique_ptr<hm::Navigation> nav = Built(Floor(6.0f));
    // The cast has no runtime check. It relies on Built creating its object with
    // CreateDetourNavigation.
    hm::DetourNavigation& detour = static_cast<hm::DetourNavigation&>(*nav);
    const glm::vec3 start{-4.5f, 0.0f, 0.0f};
    const glm::vec3 goal{4.5f, 0.0f, 0.0f};
    hm::AgentId id = nav->AddAgent({start});
    // Kept only to compare addresses: the same pointer later means the navmesh was changed in
    // place and not built anew.
    const dtNavMesh* mesh = detour.NavMesh();
    PlacedWalk() { EXPECT_TRUE(nav->SetDestination(id, goal)); }
};

TEST(PlacedObstacle, InTheWayIsWalkedAroundWithoutTheAgentStopping) {
    PlacedWalk w;
    RunFor(*w.nav, 1.0f);
    // A display goes up in the aisle ahead, while the agent walks.
    const hm::NavBuildInput::Box display = BoxOnFloor(0.0f, 0.0f, 0.5f, 2.5f);
    const hm::ObstacleId ob = w.nav->AddObstacle(display);
    ASSERT_NE(ob, 0u);
    int frames = 0;
    // Placing an obstacle is spread over updates. The loop lets the change finish before distances
    // are sampled, and the limit of 10 frames keeps it from running forever.
    while (!w.detour.ObstaclesSettled() && frames < 10) {
        w.nav->Update(kFrame);
        ++frames;
    }
    EXPECT_LT(frames, 10) << "the obstacle lands within a few frames";
    float closest = 1e9f;
    int halted = 0;
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 30.0f, [&] {
        closest = std::min(closest, DistanceToFootprint(display, w.nav->Position(w.id)));
        // Below 0.2 m/s counts as standing. Fewer than 10 such frames, about a sixth of a second,
        // leaves room for a brief slowdown but not for a halt while the route is worked out again.
        if (glm::length(w.nav->Velocity(w.id)) < 0.2f) ++halted;
    }));
    EXPECT_GT(closest, 0.25f) << "came within " << closest << " m of the display";
    EXPECT_LT(halted, 10) << "frames spent standing";
    EXPECT_EQ(w.detour.NavMesh(), w.mesh) << "no rebuild";
}

TEST(PlacedObstacle, TakenAwayOpensTheWayForAnAgentItBlocked) {
    PlacedWalk w;
    // A partition across the whole floor: the agent walks up to it and waits.
    const hm::ObstacleId wall = w.nav->AddObstacle(BoxOnFloor(0.0f, 0.0f, 0.2f, 7.0f));
    RunFor(*w.nav, 8.0f);
    EXPECT_LT(w.nav->Position(w.id).x, -0.3f) << "held on its side";
    // Held at x below -0.3, the agent is at least 4.8 m from the goal at x = 4.5. The value also
    // shows that the unreachable destination was not dropped, which would read as 0.
    EXPECT_GT(w.nav->RemainingDistance(w.id), 4.0f);
    w.nav->RemoveObstacle(wall);
    // SetDestination is not called again: the agent has to notice by itself that the way is open.
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));
    EXPECT_EQ(w.detour.NavMesh(), w.mesh) << "no rebuild";
}

TEST(PlacedObstacle, SwitchedOnAndOffRepeatedlyTheAgentStillArrives) {
    PlacedWalk w;
    const hm::NavBuildInput::Box shelf = BoxOnFloor(-1.0f, 0.3f, 0.4f, 1.5f, 0.3f);
    hm::ObstacleId ob = 0;
    bool arrived = false;
    // The shelf is toggled every half second, up to 12 times, and ob is 0 while it is away. The
    // first turn adds it and the twelfth removes it, so if the agent has not arrived by then, the
    // last run below has a clear floor.
    for (int i = 0; i < 12 && !arrived; ++i) {
        if (ob) {
            w.nav->RemoveObstacle(ob);
            ob = 0;
        } else {
            ob = w.nav->AddObstacle(shelf);
        }
        arrived = RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 0.5f);
    }
    EXPECT_TRUE(arrived || RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));
}

TEST(PlacedObstacle, SurvivesARebuildOfTheFloor) {
    PlacedWalk w;
    const hm::NavBuildInput::Box display = BoxOnFloor(0.0f, 0.0f, 0.5f, 2.5f);
    w.nav->AddObstacle(display);
    std::string error;
    // The new input holds just the bare floor, so the display can only come from the earlier
    // AddObstacle call. The agent and its destination must carry over too, as neither is set
    // again.
    ASSERT_TRUE(w.nav->Build(Floor(6.0f), error)) << error;
    float closest = 1e9f;
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 30.0f,
                             [&] { closest = std::min(closest, DistanceToFootprint(display, w.nav->Position(w.id))); }));
    EXPECT_GT(closest, 0.25f);
}

TEST(PlacedObstacle, ABoxThatIsNotABoxIsRefusedWithAMessage) {
    hm::Log::SetEcho(false);
    hm::Log::Clear();
    PlacedWalk w;
    // Each refused box returns id 0 and logs one message: first for a centre that is not a number,
    // then for a negative half extent.
    EXPECT_EQ(w.nav->AddObstacle({{0.0f, 0.0f, std::nanf("")}, {1.0f, 1.0f, 1.0f}, 0.0f}), 0u);
    EXPECT_EQ(w.nav->AddObstacle({{0.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 1.0f}, 0.0f}), 0u);
    EXPECT_EQ(hm::Log::CountContaining("AddObstacle"), 2);
    w.nav->RemoveObstacle(12345);  // unknown: nothing happens
    EXPECT_TRUE(RunUntilNear(*w.nav, w.id, w.goal, 0.3f, 15.0f));
}

}  // namespace

namespace {

// A wall across the floor with a doorway just wider than two customers
// (radius 0.18 m, the navmesh eroded by 0.2 m): people meeting in it head-on
// must still get through, whoever gives way.
TEST(Doorway, PeopleMeetingInItHeadOnAllGetThrough) {
    hm::NavBuildInput in = Floor(6.0f);
    // The build erodes the navmesh by this radius, while the agents carry their own, slightly
    // smaller one, set below.
    in.agentRadius = 0.2f;
    // The two boxes end at z = -0.3 and z = 0.3, leaving a 0.6 m opening. Eroded by 0.2 m on each
    // side, that gives the agents' centres a strip 0.2 m wide. Passing abreast takes 0.36 m
    // between centres, so in the doorway itself someone has to give way.
    in.obstacles = {BoxOnFloor(0.0f, -3.65f, 0.1f, 3.35f), BoxOnFloor(0.0f, 3.65f, 0.1f, 3.35f)};
    auto nav = Built(in);
    struct Walker {
        glm::vec3 from, to;
        hm::AgentId id = 0;
    };
    // Two walkers come from the left, one behind the other, and one from the right, all starting
    // close to the doorway so that they meet in it.
    std::vector<Walker> walkers = {{{-0.6f, 0, 0.05f}, {4.0f, 0, 0.5f}},
                                   {{-1.3f, 0, -0.05f}, {4.0f, 0, -0.5f}},
                                   {{0.6f, 0, 0.0f}, {-4.0f, 0, 0.0f}}};
    for (Walker& w : walkers) {
        hm::AgentDesc d;
        d.position = w.from;
        d.radius = 0.18f;
        d.speed = 1.2f;
        w.id = nav->AddAgent(d);
        ASSERT_NE(w.id, 0u);
        ASSERT_TRUE(nav->SetDestination(w.id, w.to));
    }
    bool all = false;
    // RunUntilNear follows a single agent, so the loop is written out here. It ends once all three
    // are within 0.4 m of their goals in the same frame, or after 2400 frames, which is 40 s.
    for (int frame = 0; frame < 60 * 40 && !all; ++frame) {
        nav->Update(kFrame);
        all = std::all_of(walkers.begin(), walkers.end(),
                          [&](const Walker& w) { return Flat(nav->Position(w.id), w.to) < 0.4f; });
    }
    for (const Walker& w : walkers)
        EXPECT_LT(Flat(nav->Position(w.id), w.to), 0.4f) << "the walker from x " << w.from.x << " is at "
                                                         << nav->Position(w.id).x << ", " << nav->Position(w.id).z;
}

}  // namespace
