/*
 * Connects the scene's navigation components to the World's NavigationSync. Surfaces join or leave
 * its list and mark it dirty, while an agent holds a handle to its crowd agent, zero meaning none.
 * Calls made without a handle only update the component, and OnEnable passes the stored
 * destination and stopped flag on.
 */
#include "engine/navigation/agents.h"

#include "engine/navigation/navigation_sync.h"
#include "engine/core/world.h"

namespace hm {

void NavSurface::OnEnable() {
    if (NavigationSync* sync = world().System<NavigationSync>()) {
        sync->AddSurface(this);
        sync->MarkDirty();
    }
}
void NavSurface::OnDisable() {
    if (NavigationSync* sync = world().System<NavigationSync>()) {
        sync->RemoveSurface(this);
        sync->MarkDirty();
    }
}

bool NavAgent::SetDestination(const Vec3& destination) {
    NavigationSync* sync = world().System<NavigationSync>();
    if (sync && agent_) {
        if (!sync->navigation().SetDestination(agent_, destination)) return false;
        // Speed is sent with each accepted destination, so a changed field takes effect on the
        // next order.
        sync->navigation().SetSpeed(agent_, speed);
    }
    destination_ = destination;
    hasDestination_ = true;
    return true;
}

void NavAgent::SetStopped(bool stopped) {
    stopped_ = stopped;
    if (NavigationSync* sync = world().System<NavigationSync>(); sync && agent_) sync->navigation().SetStopped(agent_, stopped);
}

float NavAgent::remainingDistance() const {
    if (!hasDestination_) return 0.0f;
    NavigationSync* sync = world().System<NavigationSync>();
    if (sync && agent_) return sync->navigation().RemainingDistance(agent_);
    // With no crowd agent this is the straight line, not the path length.
    return Distance(transform().position(), destination_);
}

// The flag is tested first because the distance is also 0 when no destination was set, which would
// pass as arrived.
bool NavAgent::Arrived() const { return hasDestination_ && remainingDistance() <= stoppingDistance; }

Vec3 NavAgent::velocity() const {
    NavigationSync* sync = world().System<NavigationSync>();
    return sync && agent_ ? sync->navigation().Velocity(agent_) : Vec3(0.0f);
}

void NavAgent::Warp(const Vec3& position) {
    transform().SetPosition(position);
    if (NavigationSync* sync = world().System<NavigationSync>(); sync && agent_) sync->navigation().Warp(agent_, position);
}

void NavAgent::OnEnable() {
    NavigationSync* sync = world().System<NavigationSync>();
    if (!sync) return;
    if (!agent_) {
        AgentDesc d;
        d.position = transform().position();
        d.radius = radius;
        d.height = height;
        d.speed = speed;
        d.acceleration = acceleration;
        agent_ = sync->navigation().AddAgent(d);
        if (!agent_) return;
        sync->Add(this);
    } else {
        // Disabling kept the crowd agent, so it is first moved to where the object stands now,
        // then switched on.
        sync->navigation().Warp(agent_, transform().position());
        sync->navigation().SetEnabled(agent_, true);
    }
    if (hasDestination_) sync->navigation().SetDestination(agent_, destination_);
    sync->navigation().SetStopped(agent_, stopped_);
}

void NavAgent::OnDisable() {
    if (NavigationSync* sync = world().System<NavigationSync>(); sync && agent_) sync->navigation().SetEnabled(agent_, false);
}

void NavAgent::OnDestroy() {
    if (NavigationSync* sync = world().System<NavigationSync>(); sync && agent_) sync->navigation().RemoveAgent(agent_);
    // Zero makes later calls treat the agent as absent instead of using a removed handle.
    agent_ = 0;
}

}  // namespace hm
