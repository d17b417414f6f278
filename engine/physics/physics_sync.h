#pragma once
// Keeps the physics service in step with the scene: static and kinematic
// bodies follow their transforms before each step, dynamic bodies and
// walking characters write their transforms after it, and trigger events go
// to the behaviours of both objects.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_service.h"
#include "engine/core/world.h"

namespace hm {

class Collider;

class PhysicsSync final : public WorldSystem {
public:
    explicit PhysicsSync(PhysicsWorld& physics) : physics_(physics) {}
    // For RegisterWorldSystem: one per World that has the physics service.
    static std::unique_ptr<WorldSystem> Make(World& world);
    PhysicsWorld& physics() { return physics_; }

    void Add(BodyId body, Collider* collider, Motion motion);
    void Remove(BodyId body);
    void SetMotion(BodyId body, Motion motion);
    Collider* ColliderOf(BodyId body) const;
    // A component that walks its object as a physics character (see
    // Component::Mover::OwnBody); afterStep runs for it after each step,
    // while it is active and enabled, to move the object where the character went.
    using AfterStep = void (*)(Component& owner);
    void AddCharacter(Component* owner, BodyId characterBody, AfterStep afterStep);
    void RemoveCharacter(Component* owner);
    // Physics steps run so far (the console waits for one).
    uint64_t steps() const { return steps_; }

    void BeforePhysicsStep(World&, float) override;
    void PhysicsStep(World&, float dt) override;
    void AfterPhysicsStep(World&, float) override;

private:
    struct Entry {
        Ref<Collider> collider;
        Motion motion = Motion::Static;
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    PhysicsWorld& physics_;
    std::unordered_map<BodyId, Entry> bodies_;
    std::vector<BodyId> order_;  // creation order: deterministic walks
    std::unordered_map<BodyId, Ref<Collider>> characterColliders_;
    // Trigger overlaps reported so far (trigger, other): a collider destroyed
    // inside a volume gets its leaving reported while it still exists.
    std::vector<std::pair<BodyId, BodyId>> overlaps_;
    std::vector<TriggerEvent> events_;
    void Deliver(TriggerEvent::Kind kind, Collider* trigger, Collider* other);
    struct Character {
        Ref<Component> owner;
        AfterStep afterStep = nullptr;
    };
    std::vector<Character> characters_;
    uint64_t steps_ = 0;
};

}  // namespace hm
