/*
 * Puts a decorator around a navigation or physics service, so a bench can hand it to the game in
 * place of the real one and read how long the watched calls took. A watched call opens a
 * Watch::Scope, forwards its arguments, and the scope's destructor adds the elapsed time to the
 * wrapper's total. The wrappers keep only a reference, so the real service must outlive them. The
 * total is a plain value without a lock, so watched calls on one wrapper must not overlap across
 * threads.
 */
#pragma once
// The benches' stopwatches around the game's services: each passes every call
// through to the real service and adds the time of the calls it watches to
// its `watch`. `Update` (navigation) and `Step` (physics) are always watched;
// with `countRequests` the path requests (SetDestination) and the poses handed
// to physics (SetPose) count in too, as the full-shop bench reports them.
#include <chrono>
#include <string>
#include <vector>

#include "engine/navigation/agents.h"
#include "engine/physics/physics_service.h"

namespace hm::bench {

using Clock = std::chrono::steady_clock;

// Stopwatches around the services.
struct Watch {
    // Grows over the wrapper's whole life: calls of 3 ms and 2 ms leave 5 ms. Nothing here clears
    // it, so a figure per frame needs a difference or a reset by the reader.
    Clock::duration total{};
    // Measures from its construction to the end of the enclosing block, so early returns and
    // exceptions are counted too. Two nested scopes on one watch would count the shared time
    // twice.
    struct Scope {
        Watch& w;
        // Left out of the braces in Scope s{watch}, so this initialiser reads the clock at the
        // moment the scope is made.
        Clock::time_point t0 = Clock::now();
        ~Scope() { w.total += Clock::now() - t0; }
    };
};

class TimedNavigation final : public Navigation {
public:
    // Inside the initialiser's parentheses countRequests means the parameter, not the member of
    // the same name.
    explicit TimedNavigation(Navigation& n, bool countRequests = false) : countRequests(countRequests), n_(n) {}
    const bool countRequests;
    Watch watch;
    bool Build(const NavBuildInput& in, std::string& e) override { return n_.Build(in, e); }
    AgentId AddAgent(const AgentDesc& d) override { return n_.AddAgent(d); }
    void RemoveAgent(AgentId id) override { n_.RemoveAgent(id); }
    bool SetDestination(AgentId id, const glm::vec3& d) override {
        // Tested before a scope exists, so an uncounted request costs no clock reads.
        if (!countRequests) return n_.SetDestination(id, d);
        Watch::Scope s{watch};
        // The result is computed before the scope is destroyed, so the whole call falls inside the
        // measured time.
        return n_.SetDestination(id, d);
    }
    void SetStopped(AgentId id, bool v) override { n_.SetStopped(id, v); }
    void SetEnabled(AgentId id, bool v) override { n_.SetEnabled(id, v); }
    void SetSpeed(AgentId id, float v) override { n_.SetSpeed(id, v); }
    void Warp(AgentId id, const glm::vec3& p) override { n_.Warp(id, p); }
    void Update(float dt) override { Watch::Scope s{watch}; n_.Update(dt); }
    glm::vec3 Position(AgentId id) const override { return n_.Position(id); }
    glm::vec3 Velocity(AgentId id) const override { return n_.Velocity(id); }
    float RemainingDistance(AgentId id) const override { return n_.RemainingDistance(id); }
    ObstacleId AddObstacle(const NavBuildInput::Box& b) override { return n_.AddObstacle(b); }
    void RemoveObstacle(ObstacleId id) override { n_.RemoveObstacle(id); }
    void SetViewer(const glm::vec3& p) override { n_.SetViewer(p); }

private:
    Navigation& n_;
};

class TimedPhysics final : public PhysicsWorld {
public:
    // The wrapped world is borrowed, as in the navigation wrapper, and is not destroyed with this
    // object.
    explicit TimedPhysics(PhysicsWorld& p, bool countRequests = false) : countRequests(countRequests), p_(p) {}
    const bool countRequests;
    Watch watch;
    BodyId CreateBody(const BodyDesc& d) override { return p_.CreateBody(d); }
    void DestroyBody(BodyId id) override { p_.DestroyBody(id); }
    void SetEnabled(BodyId id, bool e) override { p_.SetEnabled(id, e); }
    void SetPose(BodyId id, const glm::vec3& p, const glm::quat& r) override {
        if (!countRequests) return p_.SetPose(id, p, r);
        Watch::Scope s{watch};
        p_.SetPose(id, p, r);
    }
    void GetPose(BodyId id, glm::vec3& p, glm::quat& r) const override { p_.GetPose(id, p, r); }
    void SetKinematic(BodyId id, bool k) override { p_.SetKinematic(id, k); }
    void ApplyImpulse(BodyId id, const glm::vec3& i) override { p_.ApplyImpulse(id, i); }
    glm::vec3 GetVelocity(BodyId id) const override { return p_.GetVelocity(id); }
    void SetVelocity(BodyId id, const glm::vec3& v) override { p_.SetVelocity(id, v); }
    void Step(float dt) override { Watch::Scope s{watch}; p_.Step(dt); }
    // Hands on the real world's own vector, so the reference is valid only as long as that world
    // keeps it.
    const std::vector<TriggerEvent>& TriggerEvents() const override { return p_.TriggerEvents(); }
    bool Raycast(const glm::vec3& o, const glm::vec3& d, float m, RayHit& h) const override {
        return p_.Raycast(o, d, m, h);
    }
    CharacterId CreateCharacter(const CharacterDesc& d) override { return p_.CreateCharacter(d); }
    void DestroyCharacter(CharacterId id) override { p_.DestroyCharacter(id); }
    void SetCharacterWalk(CharacterId id, const glm::vec3& v) override { p_.SetCharacterWalk(id, v); }
    void SetCharacterEnabled(CharacterId id, bool e) override { p_.SetCharacterEnabled(id, e); }
    void TeleportCharacter(CharacterId id, const glm::vec3& f) override { p_.TeleportCharacter(id, f); }
    glm::vec3 CharacterFeet(CharacterId id) const override { return p_.CharacterFeet(id); }
    BodyId CharacterBody(CharacterId id) const override { return p_.CharacterBody(id); }

private:
    PhysicsWorld& p_;
};

}  // namespace hm::bench
