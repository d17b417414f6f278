#include "engine/physics/physics_sync.h"

#include <algorithm>

#include "engine/physics/colliders.h"

namespace hm {

std::unique_ptr<WorldSystem> PhysicsSync::Make(World& world) {
    if (!world.physics()) return nullptr;
    return std::make_unique<PhysicsSync>(*world.physics());
}

void PhysicsSync::Add(BodyId body, Collider* collider, Motion motion) {
    Entry e;
    e.collider = collider;
    e.motion = motion;
    e.position = collider->transform().position();
    e.rotation = collider->transform().rotation();
    bodies_[body] = e;
    order_.push_back(body);
}

void PhysicsSync::Remove(BodyId body) {
    // Report the leaving of every volume this body is in, now, while both exist.
    std::vector<std::pair<BodyId, BodyId>> leaving;
    for (auto& pr : overlaps_)
        if (pr.first == body || pr.second == body) leaving.push_back(pr);
    std::erase_if(overlaps_, [body](const auto& pr) { return pr.first == body || pr.second == body; });
    for (auto& [t, o] : leaving) {
        Collider* trigger = ColliderOf(t);
        Collider* other = ColliderOf(o);
        if (trigger && other) Deliver(TriggerEvent::Kind::Exit, trigger, other);
    }
    bodies_.erase(body);
    order_.erase(std::remove(order_.begin(), order_.end(), body), order_.end());
}

void PhysicsSync::SetMotion(BodyId body, Motion motion) {
    if (auto it = bodies_.find(body); it != bodies_.end()) it->second.motion = motion;
}

Collider* PhysicsSync::ColliderOf(BodyId body) const {
    if (auto it = bodies_.find(body); it != bodies_.end()) return it->second.collider.Get();
    if (auto it = characterColliders_.find(body); it != characterColliders_.end()) return it->second.Get();
    return nullptr;
}

void PhysicsSync::AddCharacter(Component* owner, BodyId characterBody, AfterStep afterStep) {
    characters_.push_back({owner, afterStep});
    if (Collider* c = owner->gameObject()->GetComponent<Collider>()) characterColliders_[characterBody] = c;
}

void PhysicsSync::RemoveCharacter(Component* owner) {
    std::erase_if(characters_, [owner](const Character& ch) { return !ch.owner.Get() || ch.owner.Get() == owner; });
}

void PhysicsSync::BeforePhysicsStep(World&, float) {
    // Whatever code moved since the last step is put where it now is; for a
    // dynamic body that is a teleport, otherwise the body follows.
    for (BodyId id : order_) {
        Entry& e = bodies_[id];
        Collider* c = e.collider.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        const Vec3 p = c->transform().position();
        const Quat r = c->transform().rotation();
        if (p != e.position || r != e.rotation) {
            physics_.SetPose(id, p, r);
            e.position = p;
            e.rotation = r;
        }
    }
}

void PhysicsSync::PhysicsStep(World&, float dt) {
    physics_.Step(dt);
    ++steps_;
}

void PhysicsSync::AfterPhysicsStep(World&, float) {
    for (BodyId id : order_) {
        Entry& e = bodies_[id];
        if (e.motion != Motion::Dynamic) continue;
        Collider* c = e.collider.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        physics_.GetPose(id, e.position, e.rotation);
        c->transform().SetPosition(e.position);
        c->transform().SetRotation(e.rotation);
        // What we wrote may differ in the last bits; compare against what the transform now says.
        e.position = c->transform().position();
        e.rotation = c->transform().rotation();
    }
    for (size_t i = 0; i < characters_.size(); ++i)
        if (Component* owner = characters_[i].owner.Get(); owner && owner->IsActiveAndEnabled())
            characters_[i].afterStep(*owner);

    // A copy, as a handler may create or destroy colliders; kept between steps
    // so that a step with the same overlaps allocates nothing.
    events_.assign(physics_.TriggerEvents().begin(), physics_.TriggerEvents().end());
    for (const TriggerEvent& ev : events_) {
        const auto pair = std::make_pair(ev.trigger, ev.other);
        if (ev.kind == TriggerEvent::Kind::Enter) {
            overlaps_.push_back(pair);
        } else if (ev.kind == TriggerEvent::Kind::Exit) {
            auto it = std::find(overlaps_.begin(), overlaps_.end(), pair);
            if (it == overlaps_.end()) continue;  // already reported (destroyed inside the volume)
            overlaps_.erase(it);
        }
        Collider* trigger = ColliderOf(ev.trigger);
        Collider* other = ColliderOf(ev.other);
        if (trigger && other) Deliver(ev.kind, trigger, other);
    }
}

void PhysicsSync::Deliver(TriggerEvent::Kind kind, Collider* trigger, Collider* other) {
    auto tell = [kind](Collider* self, Collider* with) {
        GameObject* o = self->gameObject();
        if (!o->activeInHierarchy()) return;
        for (size_t k = 0; k < o->components().size(); ++k) {
            Component* comp = o->components()[k].get();
            if (!comp->IsActiveAndEnabled()) continue;
            switch (kind) {
                case TriggerEvent::Kind::Enter: comp->OnTriggerEnter(*with); break;
                case TriggerEvent::Kind::Stay: comp->OnTriggerStay(*with); break;
                case TriggerEvent::Kind::Exit: comp->OnTriggerExit(*with); break;
            }
        }
    };
    Ref<Collider> t(trigger), o(other);
    tell(trigger, other);
    // The first handlers may have destroyed either side.
    if (t && o) tell(o.Get(), t.Get());
}

}  // namespace hm
