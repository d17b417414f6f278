// Crowd update cost: agents pacing back and forth across a 20 m floor with a
// few displays in the way, once through the navigation service and once with
// a bare dtCrowd on the same navmesh with the same agents. Both run the same
// fixed number of frames from the same start, so they simulate the same walk;
// the difference is the service's own overhead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "platform/navigation/detour_navigation.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerCrossing = 600;  // 10 s, about one 16 m walk at 1.5 m/s
constexpr int kFrames = 6000;            // frames measured per run

hm::NavBuildInput Shop() {
    hm::NavBuildInput in;
    const float h = 10.0f;
    in.vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    in.indices = {0, 2, 1, 0, 3, 2};
    in.obstacles = {
        {{-3.0f, 0.5f, -4.0f}, {0.5f, 0.5f, 2.0f}, 0.0f},
        {{-3.0f, 0.5f, 4.0f}, {0.5f, 0.5f, 2.0f}, 0.0f},
        {{2.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 1.0f}, 0.7f},
        {{5.0f, 0.5f, 6.0f}, {1.5f, 0.5f, 0.4f}, 0.0f},
    };
    return in;
}

// Start of agent i of n: two files on the left, 0.9 m apart.
glm::vec3 Start(int i) { return {-8.0f + static_cast<float>(i % 2), 0.0f, -8.5f + 0.9f * static_cast<float>(i / 2)}; }
// Where agent i heads on crossing number `leg`: the far side, then back.
glm::vec3 Goal(int i, int leg) {
    const glm::vec3 s = Start(i);
    return {leg % 2 == 0 ? -s.x : s.x, 0.0f, s.z};
}

struct Scene {
    hm::DetourNavigation nav;
    std::vector<hm::AgentId> ids;

    explicit Scene(int agents) {
        std::string error;
        if (!nav.Build(Shop(), error)) std::fprintf(stderr, "bench_navigation: %s\n", error.c_str());
        for (int i = 0; i < agents; ++i) {
            ids.push_back(nav.AddAgent({Start(i)}));
            nav.SetDestination(ids.back(), Goal(i, 0));
        }
    }
};

void BM_NavigationUpdate(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    Scene scene(agents);
    hm::Navigation& nav = scene.nav;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kFramesPerCrossing == 0)
            for (int i = 0; i < agents; ++i) nav.SetDestination(scene.ids[i], Goal(i, frame / kFramesPerCrossing));
        nav.Update(kFrame);
    }
    state.counters["agents"] = agents;
}

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

void BM_RawCrowdUpdate(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    // The service builds the navmesh and places the agents; a second, bare
    // crowd copies its settings and agents and is what gets measured.
    Scene scene(agents);
    dtCrowd* source = scene.nav.Crowd();
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    const float maxRadius = source->getQueryHalfExtents()[0] * 0.5f;  // the crowd's extents are 2 radii
    if (!crowd->init(source->getAgentCount(), maxRadius, scene.nav.NavMesh()) ||
        dtStatusFailed(query->init(scene.nav.NavMesh(), 2048))) {
        state.SkipWithError("could not set up the bare crowd");
        return;
    }
    for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
        crowd->setObstacleAvoidanceParams(i, source->getObstacleAvoidanceParams(i));
    std::vector<int> slots;
    for (int i = 0; i < source->getAgentCount(); ++i) {
        const dtCrowdAgent* ag = source->getAgent(i);
        if (ag->active) slots.push_back(crowd->addAgent(ag->npos, &ag->params));
    }
    const float ext[3] = {1.0f, 1.8f, 1.0f};
    auto target = [&](int i, const glm::vec3& g) {
        const float p[3] = {g.x, g.y, g.z};
        float nearest[3];
        dtPolyRef ref = 0;
        query->findNearestPoly(p, ext, crowd->getFilter(0), &ref, nearest);
        crowd->requestMoveTarget(slots[i], ref, nearest);
    };
    for (int i = 0; i < agents; ++i) target(i, Goal(i, 0));

    int frame = 0;
    for (auto _ : state) {
        if (++frame % kFramesPerCrossing == 0)
            for (int i = 0; i < agents; ++i) target(i, Goal(i, frame / kFramesPerCrossing));
        crowd->update(kFrame, nullptr);
    }
    state.counters["agents"] = agents;
}

BENCHMARK(BM_NavigationUpdate)->Arg(4)->Arg(40)->Iterations(kFrames)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCrowdUpdate)->Arg(4)->Arg(40)->Iterations(kFrames)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
