/*
 * Keeps scene transforms and physics bodies in agreement around each fixed step and hands trigger
 * reports to components. Before a step, transforms that code moved are pushed to their bodies;
 * after it, poses of dynamic bodies are written back, characters get their callback, and trigger
 * events are delivered. Add and Remove maintain the entries that link body, collider and
 * transform, and overlaps_ remembers which pairs are inside each other, so that an Exit is
 * reported once even when a body is removed halfway.
 */
#include "engine/physics/physics_sync.h"

#include <algorithm>

#include "engine/physics/colliders.h"

namespace hm {

std::unique_ptr<WorldSystem> PhysicsSync::Make(World& world) {
    if (!world.physics()) return nullptr;
    return std::make_unique<PhysicsSync>(*world.physics());
}

void PhysicsSync::Add(BodyId body, Collider* collider, Motion motion) {
    Transform& t = collider->transform();
    // dynamic_ and toPose_ hold pointers to these entries, so an entry must keep its address for
    // as long as it is in the map.
    Entry& e = bodies_[body];
    e.body = body;
    e.collider = collider;
    e.transform = &t;
    e.motion = motion;
    // A rising serial number gives bodies a fixed order, the order of creation, for all the sorted
    // work below.
    e.made = ++made_;
    // Records the pose the body was created with, so the next step does not send it again.
    e.position = t.position();
    e.rotation = t.rotation();
    // Each Watch is paired with the Unwatch in Remove.
    t.Watch();
    byTransform_.emplace(&t, body);
    ListDynamic(e, motion == Motion::Dynamic);
}

void PhysicsSync::ListDynamic(Entry& e, bool dynamic) {
    // dynamic_ is sorted by serial number: with 2, 5 and 9 listed, an entry numbered 7 goes in
    // before 9. Calling this twice with the same flag changes nothing.
    auto at = std::lower_bound(dynamic_.begin(), dynamic_.end(), e.made,
                               [](const Entry* d, uint64_t made) { return d->made < made; });
    const bool listed = at != dynamic_.end() && *at == &e;
    if (dynamic && !listed) {
        dynamic_.insert(at, &e);
        e.posed = true;  // written back after the next step whatever it reads
    }
    if (!dynamic && listed) dynamic_.erase(at);
}

void PhysicsSync::Remove(BodyId body) {
    // Report the leaving of every volume this body is in, now, while both exist.
    std::vector<std::pair<BodyId, BodyId>> leaving;
    for (auto& pr : overlaps_)
        if (pr.first == body || pr.second == body) leaving.push_back(pr);
    // The pairs are copied out and erased before any handler runs, since a handler may itself
    // remove colliders and so change overlaps_.
    std::erase_if(overlaps_, [body](const auto& pr) { return pr.first == body || pr.second == body; });
    for (auto& [t, o] : leaving) {
        Collider* trigger = ColliderOf(t);
        Collider* other = ColliderOf(o);
        if (trigger && other) Deliver(TriggerEvent::Kind::Exit, trigger, other);
    }
    // Looked up only now, because ColliderOf needed the entry for the reports above and a handler
    // may have removed it already.
    auto it = bodies_.find(body);
    if (it == bodies_.end()) return;
    Entry& e = it->second;
    ListDynamic(e, false);
    // Several bodies can share one transform, so only the pair naming this body is erased. The
    // stored pointer serves just as a key here.
    for (auto [at, end] = byTransform_.equal_range(e.transform); at != end; ++at)
        if (at->second == body) {
            byTransform_.erase(at);
            break;
        }
    if (Collider* c = e.collider.Get()) c->transform().Unwatch();
    bodies_.erase(it);
}

void PhysicsSync::SetMotion(BodyId body, Motion motion) {
    if (auto it = bodies_.find(body); it != bodies_.end()) {
        it->second.motion = motion;
        ListDynamic(it->second, motion == Motion::Dynamic);
    }
}

Collider* PhysicsSync::ColliderOf(BodyId body) const {
    if (auto it = bodies_.find(body); it != bodies_.end()) return it->second.collider.Get();
    // A walking character has no entry in bodies_; its id leads to the collider found on its owner
    // in AddCharacter.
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

void PhysicsSync::BeforePhysicsStep(World& world, float) {
    // Whatever code moved since the last step is put where it now is; for a
    // dynamic body that is a teleport, otherwise the body follows.
    world.TakeMovedTransforms(moved_);
    toPose_.clear();
    for (const Ref<Transform>& r : moved_) {
        const Transform* t = r.Get();
        if (!t) continue;
        for (auto [at, end] = byTransform_.equal_range(t); at != end; ++at)
            if (auto it = bodies_.find(at->second); it != bodies_.end()) toPose_.push_back(&it->second);
    }
    // Poses are sent in order of creation, whatever order the transforms were moved in.
    std::sort(toPose_.begin(), toPose_.end(), [](const Entry* a, const Entry* b) { return a->made < b->made; });
    for (Entry* e : toPose_) {
        Collider* c = e->collider.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;  // looked at again when switched on
        const Vec3 p = c->transform().position();
        const Quat r = c->transform().rotation();
        // Moves written by AfterPhysicsStep itself arrive here too; they equal the recorded pose
        // and are dropped, so the simulation's own result is not sent back as a teleport.
        if (p != e->position || r != e->rotation) {
            physics_.SetPose(e->body, p, r);
            e->position = p;
            e->rotation = r;
            // Forces the next write-back. Say a body was last read at height 1 and code lifts it
            // to 3: if the step then reports 1 again, the pose looks unchanged although the
            // transform still says 3.
            e->posed = true;
        }
    }
}

void PhysicsSync::PhysicsStep(World&, float dt) {
    physics_.Step(dt);
    ++steps_;
}

void PhysicsSync::AfterPhysicsStep(World& world, float) {
    for (Entry* dynamic : dynamic_) {
        Entry& e = *dynamic;
        Collider* c = e.collider.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        Vec3 p;
        Quat r;
        physics_.GetPose(e.body, p, r);
        // A resting body stops here, which saves a transform write and keeps it off the next list
        // of moved transforms.
        if (!e.posed && p == e.readPosition && r == e.readRotation) continue;  // where it was written last
        e.posed = false;
        // Two records are kept: readPosition is what physics said, for the test above, and
        // position is what the transform says, for the test before the next step.
        e.readPosition = e.position = p;
        e.readRotation = e.rotation = r;
        c->transform().SetPosition(e.position);
        c->transform().SetRotation(e.rotation);
        // What we wrote may differ in the last bits; compare against what the transform now says.
        e.position = c->transform().position();
        e.rotation = c->transform().rotation();
    }
    // Goes by index and rereads the size, since a callback may add characters and make the list
    // reallocate.
    for (size_t i = 0; i < characters_.size(); ++i)
        if (Component* owner = characters_[i].owner.Get(); owner && owner->IsActiveAndEnabled())
            characters_[i].afterStep(*owner);

    world.MarkFramePart(FramePart::Sync);

    // A copy, as a handler may create or destroy colliders; kept between steps
    // so that a step with the same overlaps allocates nothing.
    events_.assign(physics_.TriggerEvents().begin(), physics_.TriggerEvents().end());
    for (const TriggerEvent& ev : events_) {
        const auto pair = std::make_pair(ev.trigger, ev.other);
        // Enter adds the pair and Exit takes it away; Stay leaves the list alone and is only
        // passed on.
        if (ev.kind == TriggerEvent::Kind::Enter) {
            overlaps_.push_back(pair);
        } else if (ev.kind == TriggerEvent::Kind::Exit) {
            // If body 7 is removed inside volume 3, Remove has already reported the Exit and
            // erased (3, 7). The service's own Exit for that pair then finds nothing and is
            // skipped.
            auto it = std::find(overlaps_.begin(), overlaps_.end(), pair);
            if (it == overlaps_.end()) continue;  // already reported (destroyed inside the volume)
            overlaps_.erase(it);
        }
        // Resolved anew for each event, as an earlier handler may have destroyed one of the two;
        // the event is then dropped.
        Collider* trigger = ColliderOf(ev.trigger);
        Collider* other = ColliderOf(ev.other);
        if (trigger && other) Deliver(ev.kind, trigger, other);
    }
    world.MarkFramePart(FramePart::TriggerReports);
}

// Tells the trigger's object first and the other's second, each receiving the opposite collider.
void PhysicsSync::Deliver(TriggerEvent::Kind kind, Collider* trigger, Collider* other) {
    auto tell = [kind](Collider* self, Collider* with) {
        GameObject* o = self->gameObject();
        if (!o->activeInHierarchy()) return;
        // Handlers may add components, so the count and the pointer are read afresh each round; an
        // iterator could be left dangling.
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
    // Taken before the first handler runs, because the raw pointers may dangle afterwards.
    Ref<Collider> t(trigger), o(other);
    tell(trigger, other);
    // The first handlers may have destroyed either side.
    if (t && o) tell(o.Get(), t.Get());
}

}  // namespace hm
