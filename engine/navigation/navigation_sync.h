#pragma once
// Builds the navmesh from the scene's NavSurface objects when a scene loads,
// steps the crowd each frame in scaled time, and moves each agent's object to
// where its agent walked. When a surface is switched on or off, obstacles
// (walkable false) are added to or taken from the navmesh as they are, without
// a rebuild; only a change to the walkable floors builds it again.
#include <memory>
#include <vector>

#include "engine/navigation/navigation_service.h"
#include "engine/core/world.h"

namespace hm {

class NavAgent;
class NavSurface;
class Camera;

class NavigationSync final : public WorldSystem {
public:
    explicit NavigationSync(Navigation& navigation) : navigation_(navigation) {}
    // For RegisterWorldSystem: one per World that has the navigation service.
    static std::unique_ptr<WorldSystem> Make(World& world);
    Navigation& navigation() { return navigation_; }
    void MarkDirty() { dirty_ = dirty_ || !loading_; }
    bool built() const { return built_; }
    // Brings the navmesh up to the live NavSurfaces now: floors rebuilt if
    // they changed, obstacles added and removed; false with the reason logged
    // when there is no navmesh.
    bool Rebuild(World& world);

    void Add(NavAgent* agent);
    // Surfaces switched on and off (NavSurface's OnEnable and OnDisable), so
    // a rebuild reads them without walking the scene.
    void AddSurface(NavSurface* surface);
    void RemoveSurface(NavSurface* surface);
    void OnSceneLoaded(World& world) override;
    void AfterUpdate(World& world, float dt) override;

private:
    struct PlacedObstacle {
        Ref<NavSurface> surface;
        NavBuildInput::Box box;
        ObstacleId id = 0;
    };

    Navigation& navigation_;
    std::vector<PlacedObstacle> obstacles_;  // in the navigation service now
    NavBuildInput floors_;                   // what the navmesh was last built from
    Ref<Camera> viewer_;                     // the scene's camera at load, for the crowd's avoidance
    std::vector<Ref<NavAgent>> agents_;
    std::vector<Ref<NavSurface>> surfaces_;  // enabled and active, in the order they were switched on
    bool dirty_ = false;
    bool built_ = false;
    bool loading_ = false;  // the scene's own surfaces waking are part of the load's build
};

}  // namespace hm
