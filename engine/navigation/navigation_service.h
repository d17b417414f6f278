#pragma once
// The navigation service: a navmesh over walkable triangles minus obstacles,
// and a crowd of walking agents. Implemented on Recast/Detour/DetourCrowd in
// platform/navigation/.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hm {

using AgentId = uint32_t;     // 0 is no agent
using ObstacleId = uint32_t;  // 0 is no obstacle

struct NavBuildInput {
    // Walkable floor: triangles in world space.
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // Obstacles: boxes in world space (centre, half extents, yaw in radians).
    struct Box { glm::vec3 center; glm::vec3 halfExtents; float yaw = 0.0f; };
    std::vector<Box> obstacles;
    float agentRadius = 0.3f;
    float agentHeight = 1.8f;
    float cellSize = 0.1f;
};

struct AgentDesc {
    glm::vec3 position{0.0f};
    float radius = 0.3f;
    float height = 1.8f;
    float speed = 1.5f;          // m/s
    float acceleration = 8.0f;   // m/s^2
};

class Navigation {
public:
    virtual ~Navigation() = default;
    // Replaces the navmesh; existing agents are kept and re-placed on it, and
    // obstacles added with AddObstacle are cut out of it again.
    virtual bool Build(const NavBuildInput& input, std::string& error) = 0;
    virtual AgentId AddAgent(const AgentDesc& desc) = 0;
    virtual void RemoveAgent(AgentId id) = 0;
    // False when no point of the navmesh lies near the destination.
    virtual bool SetDestination(AgentId id, const glm::vec3& destination) = 0;
    // Stopped: the agent halts and keeps its destination; unstopping resumes.
    virtual void SetStopped(AgentId id, bool stopped) = 0;
    // Disabled: the agent leaves the crowd until enabled again (at its last position).
    virtual void SetEnabled(AgentId id, bool enabled) = 0;
    virtual void SetSpeed(AgentId id, float speed) = 0;
    virtual void Warp(AgentId id, const glm::vec3& position) = 0;
    virtual void Update(float dt) = 0;
    virtual glm::vec3 Position(AgentId id) const = 0;
    virtual glm::vec3 Velocity(AgentId id) const = 0;
    // Straight-line distance left to the destination, 0 without one.
    virtual float RemainingDistance(AgentId id) const = 0;
    // A box cut out of the navmesh that comes and goes without a rebuild
    // (furniture placed in play): it lands over the next few updates, agents
    // keep walking and re-plan around it. Kept across Build() calls. 0 when
    // the box is not a box.
    virtual ObstacleId AddObstacle(const NavBuildInput::Box& box) = 0;
    virtual void RemoveObstacle(ObstacleId id) = 0;
    // Where the player looks from: agents passing each other near it steer
    // with the finest avoidance.
    virtual void SetViewer(const glm::vec3& position) = 0;
    // A walking route over the navmesh from near `from` to near `to`: the
    // straight-line corners (the end point last), for anything that walks by
    // itself without an agent (the autoplay's player). False, corners empty,
    // when either end is off the navmesh; a route that cannot reach `to` ends
    // at the reachable point nearest to it.
    virtual bool FindPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) {
        (void)from;
        (void)to;
        corners.clear();
        return false;
    }
};

}  // namespace hm
