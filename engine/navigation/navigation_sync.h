#pragma once
// Builds the navmesh from the scene's NavSurface objects when a scene loads
// (and again when one is switched on or off), steps the crowd each frame in
// scaled time, and moves each agent's object to where its agent walked.
#include <memory>
#include <vector>

#include "engine/navigation/navigation_service.h"
#include "engine/core/world.h"

namespace hm {

class NavAgent;

class NavigationSync final : public WorldSystem {
public:
    explicit NavigationSync(Navigation& navigation) : navigation_(navigation) {}
    // For RegisterWorldSystem: one per World that has the navigation service.
    static std::unique_ptr<WorldSystem> Make(World& world);
    Navigation& navigation() { return navigation_; }
    void MarkDirty() { dirty_ = dirty_ || !loading_; }
    bool built() const { return built_; }
    // Rebuilds now from the live NavSurfaces; false with the reason logged.
    bool Rebuild(World& world);

    void Add(NavAgent* agent);
    void OnSceneLoaded(World& world) override;
    void AfterUpdate(World& world, float dt) override;

private:
    Navigation& navigation_;
    std::vector<Ref<NavAgent>> agents_;
    bool dirty_ = false;
    bool built_ = false;
    bool loading_ = false;  // the scene's own surfaces waking are part of the load's build
};

}  // namespace hm
