#include "platform/navigation/detour_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "engine/core/log.h"

namespace hm {
namespace {

// Build settings not carried by NavBuildInput. A shop is flat floor with a few
// steps at most, so these stay fixed rather than per scene.
constexpr float kCellHeightRatio = 0.5f;      // voxel height = cellSize * this
constexpr float kMaxClimb = 0.3f;             // m, highest step an agent walks up
constexpr float kMaxSlopeDegrees = 45.0f;     // steeper floor triangles are not walkable
constexpr float kMinRegionArea = 0.25f;       // m^2, smaller isolated islands are dropped
constexpr float kMergeRegionArea = 4.0f;      // m^2, smaller regions merge into neighbours
constexpr float kMaxEdgeLength = 12.0f;       // m, longest polygon edge along a wall
constexpr float kMaxEdgeError = 1.3f;         // cells, contour simplification tolerance
constexpr float kDetailSampleCells = 6.0f;    // detail mesh sample spacing in cells
constexpr int kMaxGridCells = 2048;           // cells along each side of the one tile
constexpr int kMaxSearchNodes = 2048;         // Detour query node pool
constexpr unsigned short kWalkFlag = 1;       // polygon flag every walkable polygon carries

// How far from a point we look for the navmesh (destinations, placing agents):
// sideways, and up/down as a fraction of the agent height.
constexpr float kReach = 1.0f;  // m

// Crowd steering, scaled by each agent's radius (DetourCrowd's usual values).
constexpr float kCollisionQueryRadii = 12.0f;
constexpr float kPathOptimizationRadii = 30.0f;
constexpr float kSeparationWeight = 2.0f;
constexpr float kMinCrowdRadius = 0.1f;  // m, keeps the crowd's proximity grid sane

struct BuildContext : rcContext {
    BuildContext() : rcContext(true) {}
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Vec(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return buf;
}

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool Fail(std::string& error, const std::string& what) {
    error = "navigation build: " + what;
    return false;
}

bool FailStep(std::string& error, const char* step, const BuildContext& ctx) {
    std::string what = std::string(step) + " failed";
    if (!ctx.lastError.empty()) what += " (" + ctx.lastError + ")";
    return Fail(error, what);
}

bool ValidateInput(const NavBuildInput& in, std::string& error) {
    if (!(std::isfinite(in.cellSize) && in.cellSize > 0.0f))
        return Fail(error, "cellSize " + Num(in.cellSize) + " must be a positive number of metres");
    if (!(std::isfinite(in.agentRadius) && in.agentRadius >= 0.0f))
        return Fail(error, "agentRadius " + Num(in.agentRadius) + " must be zero or more metres");
    if (!(std::isfinite(in.agentHeight) && in.agentHeight > 0.0f))
        return Fail(error, "agentHeight " + Num(in.agentHeight) + " must be a positive number of metres");
    if (in.vertices.empty() || in.indices.empty())
        return Fail(error, "no walkable triangles (" + std::to_string(in.vertices.size()) + " vertices, " +
                               std::to_string(in.indices.size()) + " indices)");
    if (in.indices.size() % 3 != 0)
        return Fail(error, std::to_string(in.indices.size()) + " indices is not a whole number of triangles");
    if (in.vertices.size() > static_cast<size_t>(INT32_MAX / 3) || in.indices.size() > static_cast<size_t>(INT32_MAX))
        return Fail(error, "too many vertices or indices");
    for (size_t i = 0; i < in.vertices.size(); ++i)
        if (!Finite(in.vertices[i]))
            return Fail(error, "vertex " + std::to_string(i) + " is not finite " + Vec(in.vertices[i]));
    for (size_t i = 0; i < in.indices.size(); ++i)
        if (in.indices[i] >= in.vertices.size())
            return Fail(error, "index " + std::to_string(i) + " of triangle " + std::to_string(i / 3) + " is " +
                                   std::to_string(in.indices[i]) + ", past the " +
                                   std::to_string(in.vertices.size()) + " vertices");
    for (size_t i = 0; i < in.obstacles.size(); ++i) {
        const NavBuildInput::Box& b = in.obstacles[i];
        const glm::vec3& h = b.halfExtents;
        if (!Finite(b.center) || !Finite(h) || !std::isfinite(b.yaw))
            return Fail(error, "obstacle " + std::to_string(i) + " has a value that is not finite");
        if (h.x < 0.0f || h.y < 0.0f || h.z < 0.0f)
            return Fail(error, "obstacle " + std::to_string(i) + " has negative half extents " + Vec(h));
    }
    return true;
}

// Marks the footprint of an obstacle box unwalkable on every floor span within
// an agent's height below the box up to its top. The footprint is widened by
// half a cell so a box thinner than a cell still hits the cell centres Recast
// tests against.
void MarkObstacle(rcContext& ctx, const NavBuildInput::Box& box, float agentHeight, float cellSize,
                  rcCompactHeightfield& chf) {
    const float c = std::cos(box.yaw);
    const float s = std::sin(box.yaw);
    // Rotation about +y by yaw: local x goes to (c, 0, -s), local z to (s, 0, c).
    const glm::vec3 ax(c, 0.0f, -s);
    const glm::vec3 az(s, 0.0f, c);
    const float hx = box.halfExtents.x + 0.5f * cellSize;
    const float hz = box.halfExtents.z + 0.5f * cellSize;
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float verts[12];
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = box.center + ax * (signs[i][0] * hx) + az * (signs[i][1] * hz);
        verts[i * 3 + 0] = p.x;
        verts[i * 3 + 1] = p.y;
        verts[i * 3 + 2] = p.z;
    }
    const float hmin = box.center.y - box.halfExtents.y - agentHeight;
    const float hmax = box.center.y + box.halfExtents.y;
    rcMarkConvexPolyArea(&ctx, verts, 4, hmin, hmax, RC_NULL_AREA, chf);
}

// Recast's pipeline for one tile; on success `data` holds Detour tile data
// (owned by the caller, freed with dtFree).
bool BuildTileData(const NavBuildInput& in, unsigned char*& data, int& dataSize, std::string& error) {
    BuildContext ctx;
    const float cs = in.cellSize;
    const float ch = cs * kCellHeightRatio;
    const int walkableHeight = static_cast<int>(std::ceil(in.agentHeight / ch));
    const int walkableClimb = static_cast<int>(std::floor(kMaxClimb / ch));
    const int walkableRadius = static_cast<int>(std::ceil(in.agentRadius / cs));
    if (walkableHeight >= RC_SPAN_MAX_HEIGHT)
        return Fail(error, "agentHeight " + Num(in.agentHeight) + " m is too tall for cellSize " + Num(cs) + " m");

    const int nverts = static_cast<int>(in.vertices.size());
    const int ntris = static_cast<int>(in.indices.size() / 3);
    std::vector<float> verts(static_cast<size_t>(nverts) * 3);
    for (int i = 0; i < nverts; ++i) {
        verts[i * 3 + 0] = in.vertices[i].x;
        verts[i * 3 + 1] = in.vertices[i].y;
        verts[i * 3 + 2] = in.vertices[i].z;
    }
    std::vector<int> tris(in.indices.begin(), in.indices.end());

    // The triangles are declared floor, so their winding does not matter; only
    // their slope does (and degenerate ones are skipped).
    const float minUp = std::cos(kMaxSlopeDegrees * 3.14159265f / 180.0f);
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), RC_NULL_AREA);
    int walkableTris = 0;
    for (int t = 0; t < ntris; ++t) {
        const glm::vec3& a = in.vertices[in.indices[t * 3 + 0]];
        const glm::vec3& b = in.vertices[in.indices[t * 3 + 1]];
        const glm::vec3& c = in.vertices[in.indices[t * 3 + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len > 1e-12f && std::fabs(n.y) >= minUp * len) {
            areas[t] = RC_WALKABLE_AREA;
            ++walkableTris;
        }
    }
    if (walkableTris == 0)
        return Fail(error, "none of the " + std::to_string(ntris) +
                               " triangles is flat enough to walk on (steeper than " + Num(kMaxSlopeDegrees) +
                               " degrees or degenerate)");

    float bmin[3];
    float bmax[3];
    rcCalcBounds(verts.data(), nverts, bmin, bmax);
    bmax[1] += in.agentHeight;  // room above the highest floor for the clearance test
    int width = 0;
    int height = 0;
    rcCalcGridSize(bmin, bmax, cs, &width, &height);
    if (width > kMaxGridCells || height > kMaxGridCells)
        return Fail(error, "the floor spans " + std::to_string(width) + " x " + std::to_string(height) +
                               " cells of " + Num(cs) + " m; at most " + std::to_string(kMaxGridCells) +
                               " a side (use a larger cellSize)");
    width = std::max(width, 1);
    height = std::max(height, 1);

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, width, height, bmin, bmax, cs, ch))
        return FailStep(error, "creating the heightfield", ctx);
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, walkableClimb))
        return FailStep(error, "rasterising the triangles", ctx);
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
        return FailStep(error, "building the compact heightfield", ctx);
    solid.reset();

    // Obstacles first, so the erosion below keeps agents a radius away from them too.
    for (const NavBuildInput::Box& box : in.obstacles) MarkObstacle(ctx, box, in.agentHeight, cs, *chf);
    if (walkableRadius > 0 && !rcErodeWalkableArea(&ctx, walkableRadius, *chf))
        return FailStep(error, "shrinking the walkable area by the agent radius", ctx);

    const float cellArea = cs * cs;
    if (!rcBuildDistanceField(&ctx, *chf)) return FailStep(error, "building the distance field", ctx);
    if (!rcBuildRegions(&ctx, *chf, 0, static_cast<int>(kMinRegionArea / cellArea),
                        static_cast<int>(kMergeRegionArea / cellArea)))
        return FailStep(error, "building regions", ctx);

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, kMaxEdgeError, static_cast<int>(kMaxEdgeLength / cs), *contours))
        return FailStep(error, "building contours", ctx);

    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, DT_VERTS_PER_POLYGON, *pmesh))
        return FailStep(error, "building polygons", ctx);
    if (pmesh->npolys == 0)
        return Fail(error, "no walkable area is left once obstacles and a margin of agentRadius " +
                               Num(in.agentRadius) + " m are taken away");
    if (pmesh->nverts >= 0xffff)
        return Fail(error, "the navmesh has " + std::to_string(pmesh->nverts) +
                               " vertices, more than one tile holds (use a larger cellSize)");

    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cs * kDetailSampleCells, ch, *dmesh))
        return FailStep(error, "building the detail mesh", ctx);

    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = in.agentHeight;
    params.walkableRadius = in.agentRadius;
    params.walkableClimb = kMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return Fail(error, "packing the navmesh for Detour failed (" + std::to_string(pmesh->npolys) + " polygons, " +
                               std::to_string(pmesh->nverts) + " vertices)");
    return true;
}

dtCrowdAgentParams CrowdParams(const AgentDesc& desc) {
    dtCrowdAgentParams p{};
    p.radius = desc.radius;
    p.height = desc.height;
    p.maxAcceleration = desc.acceleration;
    p.maxSpeed = desc.speed;
    p.collisionQueryRange = desc.radius * kCollisionQueryRadii;
    p.pathOptimizationRange = desc.radius * kPathOptimizationRadii;
    p.separationWeight = kSeparationWeight;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = nullptr;
    return p;
}

// Why an agent description cannot be used, or empty when it can.
std::string CheckDesc(const AgentDesc& d) {
    if (!Finite(d.position)) return "position " + Vec(d.position) + " is not finite";
    if (!(std::isfinite(d.radius) && d.radius > 0.0f)) return "radius " + Num(d.radius) + " must be positive";
    if (!(std::isfinite(d.height) && d.height > 0.0f)) return "height " + Num(d.height) + " must be positive";
    if (!(std::isfinite(d.speed) && d.speed >= 0.0f)) return "speed " + Num(d.speed) + " must be zero or more";
    if (!(std::isfinite(d.acceleration) && d.acceleration >= 0.0f))
        return "acceleration " + Num(d.acceleration) + " must be zero or more";
    return {};
}

glm::vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

void DetourNavigation::NavMeshDeleter::operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
void DetourNavigation::QueryDeleter::operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
void DetourNavigation::CrowdDeleter::operator()(dtCrowd* p) const { dtFreeCrowd(p); }

DetourNavigation::DetourNavigation() = default;

DetourNavigation::~DetourNavigation() {
    // The crowd and the query point into the navmesh: free them first.
    crowd_.reset();
    query_.reset();
    navMesh_.reset();
}

bool DetourNavigation::Build(const NavBuildInput& input, std::string& error) {
    error.clear();
    if (!ValidateInput(input, error)) return false;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!BuildTileData(input, data, dataSize, error)) return false;

    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh) {
        dtFree(data);
        return Fail(error, "out of memory for the navmesh");
    }
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return Fail(error, "Detour could not load the navmesh tile");
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes)))
        return Fail(error, "Detour could not set up navmesh queries");
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(kMaxAgents, std::max(input.agentRadius, kMinCrowdRadius), mesh.get()))
        return Fail(error, "Detour could not set up the crowd");
    // Adaptive velocity sampling, DetourCrowd's "good" preset: a few hundred
    // samples per agent per update, smooth enough for people in an aisle.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &avoid);

    // Take the agents off the old navmesh where they stand, then swap.
    for (auto& [id, agent] : agents_) {
        if (agent.crowdIndex >= 0) LeaveCrowd(agent);
    }
    crowd_ = std::move(crowd);
    query_ = std::move(query);
    navMesh_ = std::move(mesh);
    agentHeight_ = input.agentHeight;

    for (auto& [id, agent] : agents_) {
        if (agent.hasDestination) {
            uint32_t ref = 0;
            glm::vec3 onMesh;
            if (NearestOnMesh(agent.target, ref, onMesh)) {
                agent.targetRef = ref;
                agent.target = onMesh;
            } else {
                Log::Warning("navigation: agent " + std::to_string(id) + " lost its destination " + Vec(agent.target) +
                             ": the new navmesh does not reach it");
                agent.hasDestination = false;
                agent.targetRef = 0;
            }
        }
        if (agent.enabled) JoinCrowd(id, agent);
    }
    return true;
}

DetourNavigation::Agent* DetourNavigation::Find(AgentId id) {
    auto it = agents_.find(id);
    return it == agents_.end() ? nullptr : &it->second;
}

const DetourNavigation::Agent* DetourNavigation::Find(AgentId id) const {
    auto it = agents_.find(id);
    return it == agents_.end() ? nullptr : &it->second;
}

bool DetourNavigation::NearestOnMesh(const glm::vec3& p, uint32_t& ref, glm::vec3& onMesh) const {
    ref = 0;
    if (!query_ || !crowd_) return false;
    const float center[3] = {p.x, p.y, p.z};
    const float halfExtents[3] = {kReach, agentHeight_, kReach};
    float nearest[3] = {p.x, p.y, p.z};
    dtPolyRef found = 0;
    if (dtStatusFailed(query_->findNearestPoly(center, halfExtents, crowd_->getFilter(0), &found, nearest)) || !found)
        return false;
    // Detour picks the nearest of the polygons whose bounds touch the search
    // box, which can lie outside the box itself: hold it to the reach.
    const glm::vec3 n = ToVec(nearest);
    if (std::fabs(n.x - p.x) > kReach || std::fabs(n.z - p.z) > kReach || std::fabs(n.y - p.y) > agentHeight_)
        return false;
    ref = found;
    onMesh = n;
    return true;
}

void DetourNavigation::JoinCrowd(AgentId id, Agent& agent) {
    if (!crowd_ || agent.crowdIndex >= 0) return;
    uint32_t ref = 0;
    glm::vec3 place = agent.position;
    if (NearestOnMesh(agent.position, ref, place)) {
        agent.position = place;
    } else {
        Log::Warning("navigation: agent " + std::to_string(id) + " at " + Vec(agent.position) +
                     " is not on the navmesh; it stays where it is");
    }
    const float pos[3] = {place.x, place.y, place.z};
    const dtCrowdAgentParams params = CrowdParams(agent.desc);
    agent.crowdIndex = crowd_->addAgent(pos, &params);
    if (agent.crowdIndex < 0) {
        Log::Error("navigation: the crowd has no room for agent " + std::to_string(id));
        return;
    }
    ApplyMoveRequest(agent);
}

void DetourNavigation::LeaveCrowd(Agent& agent) {
    if (!crowd_ || agent.crowdIndex < 0) return;
    agent.position = ToVec(crowd_->getAgent(agent.crowdIndex)->npos);
    crowd_->removeAgent(agent.crowdIndex);
    agent.crowdIndex = -1;
}

void DetourNavigation::ApplyMoveRequest(Agent& agent) {
    if (!crowd_ || agent.crowdIndex < 0) return;
    if (agent.hasDestination && !agent.stopped) {
        const float target[3] = {agent.target.x, agent.target.y, agent.target.z};
        crowd_->requestMoveTarget(agent.crowdIndex, agent.targetRef, target);
        return;
    }
    // A zero velocity request, not resetMoveTarget: without a target the crowd
    // keeps steering with the last desired velocity and the agent drifts on.
    // Current velocities are cleared too so the halt is immediate.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    crowd_->requestMoveVelocity(agent.crowdIndex, zero);
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex);
    dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
}

AgentId DetourNavigation::AddAgent(const AgentDesc& desc) {
    const std::string bad = CheckDesc(desc);
    if (!bad.empty()) {
        Log::Error("navigation: AddAgent: " + bad + "; no agent added");
        return 0;
    }
    if (static_cast<int>(agents_.size()) >= kMaxAgents) {
        Log::Error("navigation: AddAgent: already " + std::to_string(kMaxAgents) + " agents; no agent added");
        return 0;
    }
    if (nextId_ == 0) {
        Log::Error("navigation: AddAgent: agent ids are used up; no agent added");
        return 0;
    }
    const AgentId id = nextId_++;
    Agent& agent = agents_[id];
    agent.desc = desc;
    agent.position = desc.position;
    JoinCrowd(id, agent);
    return id;
}

void DetourNavigation::RemoveAgent(AgentId id) {
    Agent* agent = Find(id);
    if (!agent) return;
    if (crowd_ && agent->crowdIndex >= 0) crowd_->removeAgent(agent->crowdIndex);
    agents_.erase(id);
}

bool DetourNavigation::SetDestination(AgentId id, const glm::vec3& destination) {
    Agent* agent = Find(id);
    if (!agent) return false;
    if (!Finite(destination)) {
        Log::Warning("navigation: agent " + std::to_string(id) + " destination " + Vec(destination) +
                     " is not finite; ignored");
        return false;
    }
    uint32_t ref = 0;
    glm::vec3 onMesh;
    if (!NearestOnMesh(destination, ref, onMesh)) return false;
    agent->hasDestination = true;
    agent->target = onMesh;
    agent->targetRef = ref;
    ApplyMoveRequest(*agent);
    return true;
}

void DetourNavigation::SetStopped(AgentId id, bool stopped) {
    Agent* agent = Find(id);
    if (!agent || agent->stopped == stopped) return;
    agent->stopped = stopped;
    ApplyMoveRequest(*agent);
}

void DetourNavigation::SetEnabled(AgentId id, bool enabled) {
    Agent* agent = Find(id);
    if (!agent || agent->enabled == enabled) return;
    agent->enabled = enabled;
    if (enabled)
        JoinCrowd(id, *agent);
    else
        LeaveCrowd(*agent);
}

void DetourNavigation::SetSpeed(AgentId id, float speed) {
    Agent* agent = Find(id);
    if (!agent) return;
    if (!(std::isfinite(speed) && speed >= 0.0f)) {
        Log::Warning("navigation: agent " + std::to_string(id) + " speed " + Num(speed) +
                     " must be zero or more; ignored");
        return;
    }
    agent->desc.speed = speed;
    if (crowd_ && agent->crowdIndex >= 0) {
        const dtCrowdAgentParams params = CrowdParams(agent->desc);
        crowd_->updateAgentParameters(agent->crowdIndex, &params);
    }
}

void DetourNavigation::Warp(AgentId id, const glm::vec3& position) {
    Agent* agent = Find(id);
    if (!agent) return;
    if (!Finite(position)) {
        Log::Warning("navigation: agent " + std::to_string(id) + " warp to " + Vec(position) +
                     " is not finite; ignored");
        return;
    }
    // The crowd has no teleport: leave and join again at the new place.
    const bool inCrowd = agent->crowdIndex >= 0;
    LeaveCrowd(*agent);
    agent->position = position;
    if (inCrowd) JoinCrowd(id, *agent);
}

void DetourNavigation::Update(float dt) {
    if (!(dt > 0.0f) || !crowd_) return;
    crowd_->update(dt, nullptr);
}

glm::vec3 DetourNavigation::Position(AgentId id) const {
    const Agent* agent = Find(id);
    if (!agent) return glm::vec3(0.0f);
    if (crowd_ && agent->crowdIndex >= 0) return ToVec(crowd_->getAgent(agent->crowdIndex)->npos);
    return agent->position;
}

glm::vec3 DetourNavigation::Velocity(AgentId id) const {
    const Agent* agent = Find(id);
    if (!agent || !crowd_ || agent->crowdIndex < 0) return glm::vec3(0.0f);
    return ToVec(crowd_->getAgent(agent->crowdIndex)->vel);
}

float DetourNavigation::RemainingDistance(AgentId id) const {
    const Agent* agent = Find(id);
    if (!agent || !agent->hasDestination) return 0.0f;
    return glm::distance(Position(id), agent->target);
}

std::unique_ptr<Navigation> CreateDetourNavigation() { return std::make_unique<DetourNavigation>(); }

}  // namespace hm
