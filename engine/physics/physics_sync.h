#pragma once
// Keeps the physics service in step with the scene: static and kinematic
// bodies follow their transforms before each step, dynamic bodies and
// walking characters write their transforms after it, and trigger events go
// to the behaviours of both objects.
//
// Nothing is polled: each body's transform is watched (Transform::Watch), so
// before a step only the bodies whose transform moved since the last one are
// looked at, in the order the bodies were made; after it, only the dynamic
// ones. A collider switched off misses the moves meanwhile and is looked at
// again when switched back on.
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
        BodyId body = 0;
        Ref<Collider> collider;
        const Transform* transform = nullptr;  // the collider's, the key in byTransform_
        Motion motion = Motion::Static;
        uint64_t made = 0;  // creation order: bodies are posed and read back in it
        Vec3 position{0.0f};  // the pose the body and the transform last agreed on
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        // Dynamic: the pose last read back, and whether the body was posed
        // since; a body that has not moved (asleep) is not written back.
        Vec3 readPosition{0.0f};
        Quat readRotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool posed = true;
    };
    PhysicsWorld& physics_;
    std::unordered_map<BodyId, Entry> bodies_;  // its nodes stay put, so dynamic_ may point at them
    std::unordered_multimap<const Transform*, BodyId> byTransform_;
    std::vector<Entry*> dynamic_;  // the Dynamic entries, in creation order
    uint64_t made_ = 0;
    // Per step, kept between steps so that a quiet step allocates nothing.
    std::vector<Ref<Transform>> moved_;
    std::vector<Entry*> toPose_;
    void ListDynamic(Entry& e, bool dynamic);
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
