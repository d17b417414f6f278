#pragma once
// The navigation service on Recast (navmesh building), Detour (queries) and
// DetourCrowd (walking agents).
//
// Build() turns the walkable triangles into one navmesh tile: floor steeper
// than 45 degrees is dropped, each obstacle box's footprint is cut out
// wherever it stands within an agent's height above the floor, and what is
// left is shrunk by the agent radius so an agent's centre never comes closer
// than that to a wall or an obstacle. Agents walk on it in a dtCrowd with
// obstacle avoidance and separation; the crowd holds at most kMaxAgents.
//
// Each agent is a record kept here (position while out of the crowd,
// destination, stopped and enabled flags) plus, while enabled and a navmesh
// exists, one crowd slot. Ids count up from 1 and are never reused; calls with
// an unknown id do nothing (queries read zero).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/navigation/navigation_service.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace hm {

class DetourNavigation final : public Navigation {
public:
    // Agents alive at once (enabled or not), so a re-enabled agent always
    // finds a free crowd slot.
    static constexpr int kMaxAgents = 128;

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

    // The Detour objects, for benchmarks and debug drawing. Null before the
    // first successful Build(); replaced by every later one.
    dtNavMesh* NavMesh() const { return navMesh_.get(); }
    dtCrowd* Crowd() const { return crowd_.get(); }

private:
    struct NavMeshDeleter { void operator()(dtNavMesh* p) const; };
    struct QueryDeleter { void operator()(dtNavMeshQuery* p) const; };
    struct CrowdDeleter { void operator()(dtCrowd* p) const; };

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
    float agentHeight_ = 1.8f;   // of the current navmesh, bounds the vertical search
    std::map<AgentId, Agent> agents_;  // ordered, so rebuilds re-add agents in id order
    AgentId nextId_ = 1;
};

std::unique_ptr<Navigation> CreateDetourNavigation();

}  // namespace hm
