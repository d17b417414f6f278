#pragma once
// The navigation service on Recast (navmesh building), Detour (queries) and
// DetourCrowd (walking agents).
//
// Build() turns the walkable triangles into a navmesh of square tiles kept in
// a dtTileCache: floor steeper than 45 degrees is dropped, each obstacle
// box's footprint is cut out wherever it stands within an agent's height
// above the floor, and what is left is shrunk by the agent radius so an
// agent's centre never comes closer than that to a wall or an obstacle.
// Obstacles added later (furniture placed in play) are tile cache obstacles:
// only the tiles they touch are redone, a few per Update, while the navmesh,
// the crowd and every agent's path stay; paths through a redone tile are
// planned again by the crowd. Their footprint is grown by the agent radius.
//
// Agents walk on it in a dtCrowd with separation and obstacle avoidance
// chosen per agent each update: fine sampling with company near the viewer,
// coarse with company further off, none alone; far agents look for path
// shortcuts every few updates. The crowd starts with
// room for 32 agents (or the agents already added) and doubles when full.
//
// Each agent is a record kept here (position while out of the crowd,
// destination, stopped and enabled flags) plus, while enabled and a navmesh
// exists, one crowd slot. Ids count up from 1 and are never reused; calls with
// an unknown id do nothing (queries read zero).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/navigation_service.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtTileCache;
typedef unsigned int dtObstacleRef;

namespace hm {

class DetourNavigation final : public Navigation {
public:
    DetourNavigation();
    ~DetourNavigation() override;
    DetourNavigation(const DetourNavigation&) = delete;
    DetourNavigation& operator=(const DetourNavigation&) = delete;

    bool Build(const NavBuildInput& input, std::string& error) override;
    AgentId AddAgent(const AgentDesc& desc) override;
    void RemoveAgent(AgentId id) override;
    bool SetDestination(AgentId id, const glm::vec3& destination) override;
    void SetStopped(AgentId id, bool stopped) override;
    void SetEnabled(AgentId id, bool enabled) override;
    void SetSpeed(AgentId id, float speed) override;
    void Warp(AgentId id, const glm::vec3& position) override;
    void Update(float dt) override;
    glm::vec3 Position(AgentId id) const override;
    glm::vec3 Velocity(AgentId id) const override;
    float RemainingDistance(AgentId id) const override;
    ObstacleId AddObstacle(const NavBuildInput::Box& box) override;
    void RemoveObstacle(ObstacleId id) override;
    void SetViewer(const glm::vec3& position) override;
    bool FindPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) override;
    // True once every obstacle change is in the navmesh.
    bool ObstaclesSettled() const;

    // The Detour objects, for benchmarks and debug drawing. Null before the
    // first successful Build(); replaced by every later one.
    dtNavMesh* NavMesh() const { return navMesh_.get(); }
    dtCrowd* Crowd() const { return crowd_.get(); }
    dtTileCache* TileCache() const { return tileCache_.get(); }

private:
    struct NavMeshDeleter { void operator()(dtNavMesh* p) const; };
    struct QueryDeleter { void operator()(dtNavMeshQuery* p) const; };
    struct CrowdDeleter { void operator()(dtCrowd* p) const; };
    struct TileCacheDeleter { void operator()(dtTileCache* p) const; };
    struct TileCacheParts;  // the tile cache's layer format, polygon flags and scratch memory

    struct Agent {
        AgentDesc desc;
        glm::vec3 position{0.0f};  // last known; live in the crowd while crowdIndex >= 0
        bool hasDestination = false;
        glm::vec3 target{0.0f};    // the destination moved onto the navmesh
        uint32_t targetRef = 0;    // its navmesh polygon (valid for the current navmesh)
        bool stopped = false;
        bool enabled = true;
        int crowdIndex = -1;       // -1: not in the crowd (disabled, or no navmesh yet)
    };

    struct Obstacle {
        NavBuildInput::Box box;
        std::vector<dtObstacleRef> refs;  // its pieces in the tile cache; empty until handed over
        bool queued = false;              // waiting to be handed to the tile cache (added or removed)
        bool removed = false;             // to be taken out, then forgotten
    };

    static int CrowdSizeFor(int agents);
    static std::unique_ptr<dtCrowd, CrowdDeleter> MakeCrowd(int size, float radius, dtNavMesh* mesh);
    // A crowd twice the size, the agents moved over; false without memory.
    bool GrowCrowd();
    // Hands an obstacle's change to the tile cache; the pieces it took.
    static int SubmitObstacle(dtTileCache& cache, const NavBuildInput& dims, Obstacle& ob);
    void UpdateObstacles();
    void ChooseAvoidance(float dt);
    Agent* Find(AgentId id);
    const Agent* Find(AgentId id) const;
    // Nearest navmesh point within reach of p; false when none.
    bool NearestOnMesh(const glm::vec3& p, uint32_t& ref, glm::vec3& onMesh) const;
    void JoinCrowd(AgentId id, Agent& agent);
    void LeaveCrowd(Agent& agent);
    // Tells the crowd what the agent should do now: walk to its target, or halt.
    void ApplyMoveRequest(Agent& agent);

    std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    std::unique_ptr<dtTileCache, TileCacheDeleter> tileCache_;
    std::unique_ptr<TileCacheParts> tileCacheParts_;
    float agentHeight_ = 1.8f;   // of the current navmesh, bounds the vertical search
    float agentRadius_ = 0.3f;   // of the current navmesh, grows placed obstacles
    float cellSize_ = 0.1f;
    int crowdSize_ = 32;         // crowd slots
    float crowdRadius_ = 0.3f;   // the crowd's largest agent radius
    std::map<AgentId, Agent> agents_;  // ordered, so rebuilds re-add agents in id order
    AgentId nextId_ = 1;
    std::map<ObstacleId, Obstacle> obstacles_;
    std::vector<ObstacleId> queuedObstacles_;  // in the order they changed
    bool tileCacheBusy_ = false;               // tiles of the last batch still to redo
    ObstacleId nextObstacleId_ = 1;
    glm::vec3 viewer_{0.0f};
    bool hasViewer_ = false;
    uint64_t crowdUpdates_ = 0;  // spreads the far agents' path shortcuts over updates
    struct Patience {
        float stalled = 0.0f;  // s it has wanted to walk but stood
        float passing = 0.0f;  // s left walking without its neighbours
    };
    std::vector<Patience> patience_;  // by crowd slot
};

std::unique_ptr<Navigation> CreateDetourNavigation();

}  // namespace hm
