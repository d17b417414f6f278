#include "platform/navigation/detour_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "DetourProximityGrid.h"
#include "DetourTileCache.h"
#include "DetourTileCacheBuilder.h"
#include "Recast.h"
#include "engine/core/log.h"

namespace hm {
namespace {

// Build settings not carried by NavBuildInput. A shop is flat floor with a few
// steps at most, so these stay fixed rather than per scene.
constexpr float kCellHeightRatio = 0.5f;      // voxel height = cellSize * this
constexpr float kMaxClimb = 0.3f;             // m, highest step an agent walks up
constexpr float kMaxSlopeDegrees = 45.0f;     // steeper floor triangles are not walkable
constexpr float kMaxEdgeError = 1.3f;         // cells, contour simplification tolerance
constexpr int kMaxGridCells = 2048;           // cells along each side of the whole navmesh
constexpr int kMaxSearchNodes = 2048;         // Detour query node pool
constexpr unsigned short kWalkFlag = 1;       // polygon flag every walkable polygon carries

// The navmesh is cut into square tiles of this many cells (4.8 m at 10 cm), so
// an obstacle placed or taken away redoes only the few tiles it touches.
constexpr int kTileCells = 48;
// Tile rebuilds per Update while obstacles change: a tile costs a few hundred
// microseconds, so a placed shelf lands within a frame or two.
constexpr int kTilesPerUpdate = 4;
// Obstacle pieces handed to the tile cache at once; each touches at most four
// tiles, and the tile cache queues 64 tile rebuilds and 64 requests.
constexpr int kObstacleBatch = 8;

// How far from a point we look for the navmesh (destinations, placing agents):
// sideways, and up/down as a fraction of the agent height.
constexpr float kReach = 1.0f;  // m

// Crowd steering, scaled by each agent's radius (DetourCrowd's usual values).
constexpr float kCollisionQueryRadii = 12.0f;
constexpr float kPathOptimizationRadii = 30.0f;
constexpr float kSeparationWeight = 2.0f;
constexpr float kMinCrowdRadius = 0.1f;  // m, keeps the crowd's proximity grid sane
// The crowd's proximity grid cells, in radii of its largest agent: half an
// agent's neighbour query range. DetourCrowd's own cells are 3 radii, so each
// agent's query (12 radii each way) walked 64 to 81 mostly empty cells every
// update; at 6 radii it walks 16 to 25. Every candidate is still measured, so
// the neighbours found are the same (while under DetourCrowd's 32 candidates).
constexpr float kGridCellRadii = 0.5f * kCollisionQueryRadii;
constexpr int kMinCrowdSize = 32;        // crowd slots to start with; doubled whenever they run out

// Avoidance by need. Velocity sampling is most of the crowd's cost, and it
// only shows where people pass each other in view: an agent with any
// neighbour within kViewerNear of the viewer samples finely; one with
// neighbours elsewhere samples coarsely (still steering round them, with
// fewer candidate velocities); one alone only follows its path (the corridor
// keeps it off walls).
constexpr unsigned char kAvoidFine = 0;
constexpr unsigned char kAvoidCoarse = 1;
constexpr float kViewerNear = 8.0f;  // m
// Beyond kViewerNear an agent looks for a shortcut along its path (a raycast
// to its next corner but one) every kFarShortcutEvery crowd updates instead
// of every one, spread over the agents by slot.
constexpr int kFarShortcutEvery = 4;
// Patience. Two people meeting head-on in a passage one wide (a doorway) can
// both stand still for good: each one's avoidance and separation wait for the
// other. An agent short of the end of its way that has moved slower than
// kStallMoving of its top speed for kStallSeconds walks on for kPassSeconds
// without looking at its neighbours (no avoidance, separation or pushing on
// its side), so one slips through and the others make way for it.
constexpr float kStallMoving = 0.1f;
constexpr float kStallSeconds = 2.0f;  // s
constexpr float kPassSeconds = 1.5f;   // s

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

// Layers are a few kilobytes a tile and rebuilt rarely: kept as they are.
struct RawLayers final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Every walkable polygon carries the walk flag; cut-outs carry none. Recast
// puts a floor's top at the next voxel boundary above it, and without a
// detail mesh that is the height agents would walk at: the tile is lowered
// by one voxel so a floor on a boundary reads true and any other within one.
struct PolyFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        params->bmin[1] -= params->ch;
        params->bmax[1] -= params->ch;
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? kWalkFlag : 0;
    }
};

// The scratch memory of one tile rebuild: bumped, and dropped as a whole when
// the tile cache starts the next tile. A tile bigger than the buffer spills
// onto the heap for that one rebuild.
class TileScratch final : public dtTileCacheAlloc {
public:
    TileScratch() : buffer_(kScratchBytes) {}
    ~TileScratch() override { reset(); }
    void reset() override {
        top_ = 0;
        for (void* p : spill_) std::free(p);
        spill_.clear();
    }
    void* alloc(const size_t size) override {
        const size_t rounded = (size + 15) & ~size_t(15);
        if (top_ + rounded <= buffer_.size()) {
            void* p = buffer_.data() + top_;
            top_ += rounded;
            return p;
        }
        void* p = std::malloc(size);
        if (p) spill_.push_back(p);
        return p;
    }
    void free(void*) override {}

private:
    static constexpr size_t kScratchBytes = 512 * 1024;
    std::vector<unsigned char> buffer_;
    size_t top_ = 0;
    std::vector<void*> spill_;
};

// The walkable triangles prepared for Recast once, shared by every tile.
struct Prepared {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<float> triBounds;  // per triangle min x, min z, max x, max z
    float bmin[3];
    float bmax[3];
    int tilesX = 0;
    int tilesZ = 0;
};

// Recast's settings in cells for one build.
struct Cells {
    float cs = 0.1f;
    float ch = 0.05f;
    int walkableHeight = 0;
    int walkableClimb = 0;
    int walkableRadius = 0;
    int border = 0;  // cells of neighbouring tiles rasterised around each tile
};

Cells CellsFor(const NavBuildInput& in) {
    Cells c;
    c.cs = in.cellSize;
    c.ch = in.cellSize * kCellHeightRatio;
    c.walkableHeight = static_cast<int>(std::ceil(in.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(kMaxClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(in.agentRadius / c.cs));
    c.border = c.walkableRadius + 3;
    return c;
}

bool Prepare(const NavBuildInput& in, const Cells& cells, Prepared& out, std::string& error) {
    if (cells.walkableHeight >= RC_SPAN_MAX_HEIGHT)
        return Fail(error, "agentHeight " + Num(in.agentHeight) + " m is too tall for cellSize " + Num(cells.cs) + " m");
    if (cells.border * 2 + kTileCells > 255)
        return Fail(error, "agentRadius " + Num(in.agentRadius) + " m is too wide for cellSize " + Num(cells.cs) + " m");

    const int nverts = static_cast<int>(in.vertices.size());
    const int ntris = static_cast<int>(in.indices.size() / 3);
    out.verts.resize(static_cast<size_t>(nverts) * 3);
    for (int i = 0; i < nverts; ++i) {
        out.verts[i * 3 + 0] = in.vertices[i].x;
        out.verts[i * 3 + 1] = in.vertices[i].y;
        out.verts[i * 3 + 2] = in.vertices[i].z;
    }
    out.tris.assign(in.indices.begin(), in.indices.end());

    // The triangles are declared floor, so their winding does not matter; only
    // their slope does (and degenerate ones are skipped).
    const float minUp = std::cos(kMaxSlopeDegrees * 3.14159265f / 180.0f);
    out.areas.assign(static_cast<size_t>(ntris), RC_NULL_AREA);
    out.triBounds.resize(static_cast<size_t>(ntris) * 4);
    int walkableTris = 0;
    for (int t = 0; t < ntris; ++t) {
        const glm::vec3& a = in.vertices[in.indices[t * 3 + 0]];
        const glm::vec3& b = in.vertices[in.indices[t * 3 + 1]];
        const glm::vec3& c = in.vertices[in.indices[t * 3 + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len > 1e-12f && std::fabs(n.y) >= minUp * len) {
            out.areas[t] = RC_WALKABLE_AREA;
            ++walkableTris;
        }
        out.triBounds[t * 4 + 0] = std::min({a.x, b.x, c.x});
        out.triBounds[t * 4 + 1] = std::min({a.z, b.z, c.z});
        out.triBounds[t * 4 + 2] = std::max({a.x, b.x, c.x});
        out.triBounds[t * 4 + 3] = std::max({a.z, b.z, c.z});
    }
    if (walkableTris == 0)
        return Fail(error, "none of the " + std::to_string(ntris) +
                               " triangles is flat enough to walk on (steeper than " + Num(kMaxSlopeDegrees) +
                               " degrees or degenerate)");

    rcCalcBounds(out.verts.data(), nverts, out.bmin, out.bmax);
    out.bmax[1] += in.agentHeight;  // room above the highest floor for the clearance test
    int width = 0;
    int height = 0;
    rcCalcGridSize(out.bmin, out.bmax, cells.cs, &width, &height);
    if (width > kMaxGridCells || height > kMaxGridCells)
        return Fail(error, "the floor spans " + std::to_string(width) + " x " + std::to_string(height) +
                               " cells of " + Num(cells.cs) + " m; at most " + std::to_string(kMaxGridCells) +
                               " a side (use a larger cellSize)");
    out.tilesX = std::max(1, (width + kTileCells - 1) / kTileCells);
    out.tilesZ = std::max(1, (height + kTileCells - 1) / kTileCells);
    return true;
}

// One tile's layer, in the tile cache's own format (dtFree'd by its owner).
struct LayerData {
    unsigned char* data = nullptr;
    int size = 0;
};

// Recast's pipeline up to the height layers for the tile at (tx, tz): the
// walkable triangles rasterised with a border from the neighbours, steep and
// low spans dropped, the baked obstacles cut out and the rest shrunk by the
// agent radius. A tile with no floor gives no layers.
bool BuildTileLayers(const NavBuildInput& in, const Prepared& prep, const Cells& cells, int tx, int tz,
                     dtTileCacheCompressor& comp, std::vector<LayerData>& out, std::string& error) {
    BuildContext ctx;
    const float tileSize = static_cast<float>(kTileCells) * cells.cs;
    const float borderSize = static_cast<float>(cells.border) * cells.cs;
    float bmin[3] = {prep.bmin[0] + static_cast<float>(tx) * tileSize, prep.bmin[1],
                     prep.bmin[2] + static_cast<float>(tz) * tileSize};
    float bmax[3] = {bmin[0] + tileSize, prep.bmax[1], bmin[2] + tileSize};
    bmin[0] -= borderSize;
    bmin[2] -= borderSize;
    bmax[0] += borderSize;
    bmax[2] += borderSize;
    const int side = kTileCells + cells.border * 2;

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, side, side, bmin, bmax, cells.cs, cells.ch))
        return FailStep(error, "creating the heightfield", ctx);
    const int ntris = static_cast<int>(prep.areas.size());
    bool any = false;
    for (int t = 0; t < ntris; ++t) {
        const float* b = &prep.triBounds[static_cast<size_t>(t) * 4];
        if (b[0] > bmax[0] || b[2] < bmin[0] || b[1] > bmax[2] || b[3] < bmin[2]) continue;
        const float* v0 = &prep.verts[static_cast<size_t>(prep.tris[t * 3 + 0]) * 3];
        const float* v1 = &prep.verts[static_cast<size_t>(prep.tris[t * 3 + 1]) * 3];
        const float* v2 = &prep.verts[static_cast<size_t>(prep.tris[t * 3 + 2]) * 3];
        if (!rcRasterizeTriangle(&ctx, v0, v1, v2, prep.areas[t], *solid, cells.walkableClimb))
            return FailStep(error, "rasterising the triangles", ctx);
        any = true;
    }
    if (!any) return true;
    rcFilterLowHangingWalkableObstacles(&ctx, cells.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cells.walkableHeight, cells.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cells.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cells.walkableHeight, cells.walkableClimb, *solid, *chf))
        return FailStep(error, "building the compact heightfield", ctx);
    solid.reset();

    // Obstacles first, so the erosion below keeps agents a radius away from them too.
    for (const NavBuildInput::Box& box : in.obstacles) MarkObstacle(ctx, box, in.agentHeight, cells.cs, *chf);
    if (cells.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cells.walkableRadius, *chf))
        return FailStep(error, "shrinking the walkable area by the agent radius", ctx);

    rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
    struct LayerSetFree {
        void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
    };
    std::unique_ptr<rcHeightfieldLayerSet, LayerSetFree> layers(lset);
    if (!layers || !rcBuildHeightfieldLayers(&ctx, *chf, cells.border, cells.walkableHeight, *layers))
        return FailStep(error, "building height layers", ctx);
    for (int i = 0; i < layers->nlayers; ++i) {
        const rcHeightfieldLayer& layer = layers->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = tz;
        header.tlayer = i;
        rcVcopy(header.bmin, layer.bmin);
        rcVcopy(header.bmax, layer.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        LayerData d;
        if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas, layer.cons, &d.data,
                                                 &d.size)))
            return Fail(error, "packing tile " + std::to_string(tx) + ", " + std::to_string(tz) + " failed");
        out.push_back(d);
    }
    return true;
}

// A box obstacle as the tile cache marks it: its footprint grown by the agent
// radius (the tile cache does not shrink the floor around what it marks) and
// reaching an agent's height below the box, like a baked one.
void TileCacheBox(const NavBuildInput::Box& box, float agentRadius, float agentHeight, float cellSize,
                  float center[3], float half[3]) {
    const float grow = agentRadius + 0.5f * cellSize;
    center[0] = box.center.x;
    center[1] = box.center.y - 0.5f * agentHeight;
    center[2] = box.center.z;
    half[0] = box.halfExtents.x + grow;
    half[1] = box.halfExtents.y + 0.5f * agentHeight;
    half[2] = box.halfExtents.z + grow;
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
    p.obstacleAvoidanceType = kAvoidFine;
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
void DetourNavigation::TileCacheDeleter::operator()(dtTileCache* p) const { dtFreeTileCache(p); }

struct DetourNavigation::TileCacheParts {
    RawLayers compressor;
    PolyFlags process;
    TileScratch scratch;
};

DetourNavigation::DetourNavigation() = default;

DetourNavigation::~DetourNavigation() {
    // The crowd, the query and the tile cache point into the navmesh: free them first.
    crowd_.reset();
    query_.reset();
    tileCache_.reset();
    navMesh_.reset();
}

bool DetourNavigation::Build(const NavBuildInput& input, std::string& error) {
    error.clear();
    if (!ValidateInput(input, error)) return false;
    const Cells cells = CellsFor(input);
    Prepared prep;
    if (!Prepare(input, cells, prep, error)) return false;

    auto parts = std::make_unique<TileCacheParts>();
    std::vector<LayerData> layers;
    struct FreeLayers {
        std::vector<LayerData>& list;
        ~FreeLayers() {
            for (LayerData& d : list) dtFree(d.data);
        }
    } freeLayers{layers};
    for (int tz = 0; tz < prep.tilesZ; ++tz)
        for (int tx = 0; tx < prep.tilesX; ++tx)
            if (!BuildTileLayers(input, prep, cells, tx, tz, parts->compressor, layers, error)) return false;
    if (layers.empty())
        return Fail(error, "no walkable area is left once obstacles and a margin of agentRadius " +
                               Num(input.agentRadius) + " m are taken away");

    // Room for every layer there is, and for obstacles: those of the scene
    // twice over, so placing furniture never runs out.
    const int maxTiles = static_cast<int>(dtNextPow2(static_cast<unsigned int>(layers.size())));
    const int tileBits = std::min(static_cast<int>(dtIlog2(static_cast<unsigned int>(maxTiles))), 14);
    const int polyBits = 22 - tileBits;
    const float tileSize = static_cast<float>(kTileCells) * cells.cs;

    dtTileCacheParams tcp{};
    rcVcopy(tcp.orig, prep.bmin);
    tcp.cs = cells.cs;
    tcp.ch = cells.ch;
    tcp.width = kTileCells;
    tcp.height = kTileCells;
    tcp.walkableHeight = input.agentHeight;
    tcp.walkableRadius = input.agentRadius;
    tcp.walkableClimb = kMaxClimb;
    tcp.maxSimplificationError = kMaxEdgeError;
    tcp.maxTiles = maxTiles;
    tcp.maxObstacles = std::max(256, static_cast<int>(obstacles_.size()) * 2);
    std::unique_ptr<dtTileCache, TileCacheDeleter> cache(dtAllocTileCache());
    if (!cache || dtStatusFailed(cache->init(&tcp, &parts->scratch, &parts->compressor, &parts->process)))
        return Fail(error, "Detour could not set up the tile cache");

    dtNavMeshParams nmp{};
    rcVcopy(nmp.orig, prep.bmin);
    nmp.tileWidth = tileSize;
    nmp.tileHeight = tileSize;
    nmp.maxTiles = 1 << tileBits;
    nmp.maxPolys = 1 << polyBits;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&nmp))) return Fail(error, "Detour could not set up the navmesh");

    for (LayerData& d : layers) {
        dtCompressedTileRef ref = 0;
        if (dtStatusFailed(cache->addTile(d.data, d.size, DT_COMPRESSEDTILE_FREE_DATA, &ref)))
            return Fail(error, "the tile cache refused a layer");
        d.data = nullptr;  // the tile cache owns it now
    }
    for (int tz = 0; tz < prep.tilesZ; ++tz)
        for (int tx = 0; tx < prep.tilesX; ++tx)
            if (dtStatusFailed(cache->buildNavMeshTilesAt(tx, tz, mesh.get())))
                return Fail(error, "building navmesh tile " + std::to_string(tx) + ", " + std::to_string(tz) +
                                       " failed");
    int polys = 0;
    const dtNavMesh* constMesh = mesh.get();
    for (int i = 0; i < constMesh->getMaxTiles(); ++i)
        if (const dtMeshTile* tile = constMesh->getTile(i); tile && tile->header) polys += tile->header->polyCount;
    if (polys == 0)
        return Fail(error, "no walkable area is left once obstacles and a margin of agentRadius " +
                               Num(input.agentRadius) + " m are taken away");

    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes)))
        return Fail(error, "Detour could not set up navmesh queries");
    const int crowdSize = CrowdSizeFor(static_cast<int>(agents_.size()));
    const float crowdRadius = std::max(input.agentRadius, kMinCrowdRadius);
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd = MakeCrowd(crowdSize, crowdRadius, mesh.get());
    if (!crowd) return Fail(error, "Detour could not set up the crowd");

    // The placed obstacles go onto the new tiles before anyone walks on them.
    std::erase_if(obstacles_, [](const auto& entry) { return entry.second.removed; });
    auto next = obstacles_.begin();
    while (next != obstacles_.end()) {
        for (int pieces = 0; next != obstacles_.end() && pieces < kObstacleBatch; ++next) {
            next->second.refs.clear();
            pieces += SubmitObstacle(*cache, input, next->second);
        }
        bool upToDate = false;
        while (!upToDate)
            if (dtStatusFailed(cache->update(0.0f, mesh.get(), &upToDate))) break;
    }

    // Take the agents off the old navmesh where they stand, then swap.
    for (auto& [id, agent] : agents_) {
        if (agent.crowdIndex >= 0) LeaveCrowd(agent);
    }
    crowd_ = std::move(crowd);
    query_ = std::move(query);
    tileCache_ = std::move(cache);
    tileCacheParts_ = std::move(parts);
    navMesh_ = std::move(mesh);
    agentHeight_ = input.agentHeight;
    agentRadius_ = input.agentRadius;
    cellSize_ = input.cellSize;
    crowdSize_ = crowdSize;
    crowdRadius_ = crowdRadius;
    tileCacheBusy_ = false;
    queuedObstacles_.clear();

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

int DetourNavigation::CrowdSizeFor(int agents) {
    int size = kMinCrowdSize;
    while (size < agents) size *= 2;
    return size;
}

std::unique_ptr<dtCrowd, DetourNavigation::CrowdDeleter> DetourNavigation::MakeCrowd(int size, float radius,
                                                                                    dtNavMesh* mesh) {
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(size, radius, mesh)) return nullptr;
    // DetourCrowd has no setting for its grid's cells: the grid it made is
    // made again in place, with the same room (4 cells an agent).
    dtProximityGrid* grid = const_cast<dtProximityGrid*>(crowd->getGrid());
    grid->~dtProximityGrid();
    new (grid) dtProximityGrid();
    if (!grid->init(size * 4, radius * kGridCellRadii)) return nullptr;
    // Fine: DetourCrowd's "good" adaptive preset, 45 samples a few hundred
    // tests each, smooth enough for people passing in an aisle.
    dtObstacleAvoidanceParams fine = *crowd->getObstacleAvoidanceParams(0);
    fine.velBias = 0.5f;
    fine.adaptiveDivs = 7;
    fine.adaptiveRings = 2;
    fine.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(kAvoidFine, &fine);
    // Coarse: its "low" preset, 11 samples, for agents with company further off.
    dtObstacleAvoidanceParams coarse = fine;
    coarse.adaptiveDivs = 5;
    coarse.adaptiveRings = 2;
    coarse.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(kAvoidCoarse, &coarse);
    return crowd;
}

bool DetourNavigation::GrowCrowd() {
    if (!navMesh_) return true;
    const int size = crowdSize_ * 2;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd = MakeCrowd(size, crowdRadius_, navMesh_.get());
    if (!crowd) return false;
    // Agents move over with their velocity; their paths are asked for again.
    std::vector<std::pair<AgentId, glm::vec3>> moving;
    for (auto& [id, agent] : agents_) {
        if (agent.crowdIndex < 0) continue;
        moving.emplace_back(id, ToVec(crowd_->getAgent(agent.crowdIndex)->vel));
        LeaveCrowd(agent);
    }
    crowd_ = std::move(crowd);
    crowdSize_ = size;
    for (auto& [id, vel] : moving) {
        Agent& agent = agents_[id];
        JoinCrowd(id, agent);
        if (agent.crowdIndex < 0 || !agent.hasDestination || agent.stopped) continue;
        dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex);
        dtVset(ag->vel, vel.x, vel.y, vel.z);
        dtVset(ag->nvel, vel.x, vel.y, vel.z);
    }
    return true;
}

int DetourNavigation::SubmitObstacle(dtTileCache& cache, const NavBuildInput& dims, Obstacle& ob) {
    ob.queued = false;
    if (ob.removed) {
        for (dtObstacleRef ref : ob.refs) cache.removeObstacle(ref);
        const int n = static_cast<int>(ob.refs.size());
        ob.refs.clear();
        return n;
    }
    // The tile cache redoes at most DT_MAX_TOUCHED_TILES tiles per obstacle:
    // a long counter goes in as pieces of at most half a tile a side.
    const float maxHalf = 0.25f * static_cast<float>(kTileCells) * dims.cellSize;
    const int nx = std::max(1, static_cast<int>(std::ceil(ob.box.halfExtents.x / maxHalf)));
    const int nz = std::max(1, static_cast<int>(std::ceil(ob.box.halfExtents.z / maxHalf)));
    const float c = std::cos(ob.box.yaw);
    const float s = std::sin(ob.box.yaw);
    const glm::vec3 ax(c, 0.0f, -s);
    const glm::vec3 az(s, 0.0f, c);
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            NavBuildInput::Box piece = ob.box;
            piece.halfExtents.x = ob.box.halfExtents.x / static_cast<float>(nx);
            piece.halfExtents.z = ob.box.halfExtents.z / static_cast<float>(nz);
            const float ox = (2.0f * static_cast<float>(i) + 1.0f - static_cast<float>(nx)) * piece.halfExtents.x;
            const float oz = (2.0f * static_cast<float>(k) + 1.0f - static_cast<float>(nz)) * piece.halfExtents.z;
            piece.center = ob.box.center + ax * ox + az * oz;
            float center[3];
            float half[3];
            TileCacheBox(piece, dims.agentRadius, dims.agentHeight, dims.cellSize, center, half);
            dtObstacleRef ref = 0;
            if (dtStatusFailed(cache.addBoxObstacle(center, half, ob.box.yaw, &ref))) {
                Log::Error("navigation: the tile cache has no room for another obstacle at " + Vec(ob.box.center));
                return static_cast<int>(ob.refs.size());
            }
            ob.refs.push_back(ref);
        }
    return static_cast<int>(ob.refs.size());
}

ObstacleId DetourNavigation::AddObstacle(const NavBuildInput::Box& box) {
    const glm::vec3& h = box.halfExtents;
    if (!Finite(box.center) || !Finite(h) || !std::isfinite(box.yaw) || h.x < 0.0f || h.y < 0.0f || h.z < 0.0f) {
        Log::Error("navigation: AddObstacle: box at " + Vec(box.center) + " half extents " + Vec(h) +
                   " is not a box; no obstacle added");
        return 0;
    }
    const ObstacleId id = nextObstacleId_++;
    Obstacle& ob = obstacles_[id];
    ob.box = box;
    if (tileCache_) {
        ob.queued = true;
        queuedObstacles_.push_back(id);
    }
    return id;
}

void DetourNavigation::RemoveObstacle(ObstacleId id) {
    auto it = obstacles_.find(id);
    if (it == obstacles_.end() || it->second.removed) return;
    Obstacle& ob = it->second;
    if (ob.refs.empty() && !ob.queued) {
        obstacles_.erase(it);
        return;
    }
    ob.removed = true;
    if (!ob.queued) {
        ob.queued = true;
        queuedObstacles_.push_back(id);
    }
}

bool DetourNavigation::ObstaclesSettled() const { return queuedObstacles_.empty() && !tileCacheBusy_; }

void DetourNavigation::UpdateObstacles() {
    if (!tileCache_ || (queuedObstacles_.empty() && !tileCacheBusy_)) return;
    NavBuildInput dims;
    dims.agentRadius = agentRadius_;
    dims.agentHeight = agentHeight_;
    dims.cellSize = cellSize_;
    // A new batch only once the tile cache has finished the last one, so its
    // queue of tiles to redo never overflows.
    if (!tileCacheBusy_) {
        size_t taken = 0;
        int pieces = 0;
        while (taken < queuedObstacles_.size() && pieces < kObstacleBatch) {
            auto it = obstacles_.find(queuedObstacles_[taken++]);
            if (it == obstacles_.end()) continue;
            pieces += SubmitObstacle(*tileCache_, dims, it->second);
            if (it->second.removed) obstacles_.erase(it);
        }
        queuedObstacles_.erase(queuedObstacles_.begin(), queuedObstacles_.begin() + static_cast<long>(taken));
    }
    bool upToDate = false;
    for (int i = 0; i < kTilesPerUpdate && !upToDate; ++i)
        if (dtStatusFailed(tileCache_->update(0.0f, navMesh_.get(), &upToDate))) break;
    tileCacheBusy_ = !upToDate;
    if (!upToDate) return;
    // The navmesh changed under the agents: their destinations' polygons may
    // be new ones now. The crowd re-plans paths that crossed the redone tiles.
    for (auto& [id, agent] : agents_)
        if (agent.hasDestination && !query_->isValidPolyRef(agent.targetRef, crowd_->getFilter(0))) {
            uint32_t ref = 0;
            glm::vec3 onMesh;
            if (NearestOnMesh(agent.target, ref, onMesh)) agent.targetRef = ref;
        }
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
        if (!query_->isValidPolyRef(agent.targetRef, crowd_->getFilter(0))) {
            uint32_t ref = 0;
            glm::vec3 onMesh;
            if (NearestOnMesh(agent.target, ref, onMesh)) agent.targetRef = ref;
        }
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
    if (nextId_ == 0) {
        Log::Error("navigation: AddAgent: agent ids are used up; no agent added");
        return 0;
    }
    // Every agent, enabled or not, keeps a crowd slot free for itself, so one
    // that is enabled again always finds room.
    if (static_cast<int>(agents_.size()) >= crowdSize_) {
        if (!GrowCrowd()) {
            Log::Error("navigation: AddAgent: no memory for a crowd of " + std::to_string(crowdSize_ * 2) +
                       "; no agent added");
            return 0;
        }
        if (!navMesh_) crowdSize_ *= 2;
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
    if (agent->desc.speed == speed) return;
    agent->desc.speed = speed;
    if (crowd_ && agent->crowdIndex >= 0) {
        dtCrowdAgentParams params = CrowdParams(agent->desc);
        params.obstacleAvoidanceType = crowd_->getAgent(agent->crowdIndex)->params.obstacleAvoidanceType;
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

void DetourNavigation::SetViewer(const glm::vec3& position) {
    viewer_ = position;
    hasViewer_ = Finite(position);
}

// The autoplay's walking routes: a polygon corridor by A*, then its corners.
// Each end may lie up to kPathReach from the navmesh (a computer on its desk,
// a shelf that is itself an obstacle); the corridor holds at most
// kPathPolygons polygons, far more than the shop and its pavement need.
bool DetourNavigation::FindPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) {
    constexpr float kPathReach = 2.0f;  // m, sideways from each end to the navmesh
    constexpr int kPathPolygons = 256;
    constexpr int kPathCorners = 64;
    corners.clear();
    if (!query_ || !crowd_ || !Finite(from) || !Finite(to)) return false;
    const dtQueryFilter* filter = crowd_->getFilter(0);
    const float extents[3] = {kPathReach, agentHeight_, kPathReach};
    dtPolyRef ends[2] = {0, 0};
    float points[2][3];
    const glm::vec3 at[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        const float c[3] = {at[i].x, at[i].y, at[i].z};
        if (dtStatusFailed(query_->findNearestPoly(c, extents, filter, &ends[i], points[i])) || !ends[i]) return false;
    }
    dtPolyRef polys[kPathPolygons];
    int count = 0;
    if (dtStatusFailed(query_->findPath(ends[0], ends[1], points[0], points[1], filter, polys, &count, kPathPolygons)) ||
        count == 0)
        return false;
    // A partial corridor ends short of the goal: walk to the nearest point of its last polygon.
    float end[3] = {points[1][0], points[1][1], points[1][2]};
    if (polys[count - 1] != ends[1]) query_->closestPointOnPoly(polys[count - 1], points[1], end, nullptr);
    float straight[kPathCorners * 3];
    unsigned char flags[kPathCorners];
    dtPolyRef refs[kPathCorners];
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(points[0], end, polys, count, straight, flags, refs, &n, kPathCorners)) ||
        n == 0)
        return false;
    corners.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) corners.push_back(ToVec(straight + 3 * i));
    return true;
}

void DetourNavigation::ChooseAvoidance(float dt) {
    const float viewerNear2 = kViewerNear * kViewerNear;
    const int n = crowd_->getAgentCount();
    ++crowdUpdates_;
    if (patience_.size() != static_cast<size_t>(n)) patience_.assign(static_cast<size_t>(n), Patience{});
    for (int i = 0; i < n; ++i) {
        dtCrowdAgent* ag = crowd_->getEditableAgent(i);
        Patience& wait = patience_[static_cast<size_t>(i)];
        if (!ag->active) {
            wait = Patience{};
            continue;
        }
        const float top = ag->params.maxSpeed;
        const float moving2 = ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2];
        // Short of the end of its way (its last corner) by more than its radius.
        bool wantsOn = ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0;
        if (wantsOn) {
            const float* end = &ag->cornerVerts[(ag->ncorners - 1) * 3];
            const float dx = end[0] - ag->npos[0], dz = end[2] - ag->npos[2];
            wantsOn = dx * dx + dz * dz > ag->params.radius * ag->params.radius;
        }
        if (wait.passing > 0.0f) {
            wait.passing -= dt;
            if (wait.passing <= 0.0f) ag->params.collisionQueryRange = ag->params.radius * kCollisionQueryRadii;
        } else if (wantsOn && moving2 < kStallMoving * kStallMoving * top * top) {
            wait.stalled += dt;
            if (wait.stalled >= kStallSeconds) {
                wait = Patience{0.0f, kPassSeconds};
                ag->params.collisionQueryRange = 0.0f;  // no neighbours: its own way through
            }
        } else {
            wait.stalled = 0.0f;
        }
        bool near = false;
        if (hasViewer_) {
            const float dx = ag->npos[0] - viewer_.x;
            const float dz = ag->npos[2] - viewer_.z;
            near = dx * dx + dz * dz < viewerNear2;
        }
        // The neighbours are the last update's. One told to stand (a zero
        // velocity request: stopped, or at its end) samples nothing but a
        // zero velocity, the same as it gets without sampling.
        const bool standing = ag->targetState == DT_CROWDAGENT_TARGET_VELOCITY && ag->targetPos[0] == 0.0f &&
                              ag->targetPos[1] == 0.0f && ag->targetPos[2] == 0.0f;
        const bool avoid = ag->nneis > 0 && !standing;
        ag->params.obstacleAvoidanceType = near ? kAvoidFine : kAvoidCoarse;
        unsigned char flags = ag->params.updateFlags;
        flags = avoid ? (flags | DT_CROWD_OBSTACLE_AVOIDANCE)
                      : static_cast<unsigned char>(flags & ~DT_CROWD_OBSTACLE_AVOIDANCE);
        const bool shortcut = near || (crowdUpdates_ + static_cast<uint64_t>(i)) % kFarShortcutEvery == 0;
        flags = shortcut ? (flags | DT_CROWD_OPTIMIZE_VIS) : static_cast<unsigned char>(flags & ~DT_CROWD_OPTIMIZE_VIS);
        ag->params.updateFlags = flags;
    }
}

void DetourNavigation::Update(float dt) {
    if (!(dt > 0.0f) || !crowd_) return;
    UpdateObstacles();
    ChooseAvoidance(dt);
    crowd_->update(dt, nullptr);
    // An agent whose floor went away under it (an obstacle placed on top) is
    // put back on the nearest floor and walks on.
    for (auto& [id, agent] : agents_) {
        if (agent.crowdIndex < 0) continue;
        if (crowd_->getAgent(agent.crowdIndex)->state != DT_CROWDAGENT_STATE_INVALID) continue;
        LeaveCrowd(agent);
        JoinCrowd(id, agent);
    }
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
