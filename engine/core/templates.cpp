/*
 * Copies an object tree in two passes. The first creates the objects and components and records
 * each original with its copy; the second copies the reflected fields, looking up each reference
 * in that record. The caller receives the objects along with a plain list of the new components.
 */
#include "engine/core/templates.h"

#include <functional>

#include "engine/core/values.h"
#include "engine/core/world.h"

namespace hm {

TemplateCopier::Copy TemplateCopier::Make(World& world, GameObject* original) {
    // First the objects and their components, then the fields, so that
    // references anywhere in the tree can be pointed at the copies.
    Copy out;
    std::map<const Object*, Object*> remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    std::function<GameObject*(GameObject*, GameObject*)> copyTree = [&](GameObject* src, GameObject* dstParent) {
        auto dst = world.NewDetached(src->name());
        GameObject* d = dst.get();
        out.objects.push_back(std::move(dst));
        d->tag = src->tag;
        d->activeSelf_ = src->activeSelf_;
        d->transform_->SetLocalPosition(src->transform_->localPosition());
        d->transform_->SetLocalRotation(src->transform_->localRotation());
        d->transform_->SetLocalScale(src->transform_->localScale());
        remap[src] = d;
        // The new object already has a transform, so the original's is mapped to it here and
        // skipped in the loop below, which would otherwise add a second.
        remap[src->transform_] = d->transform_;
        for (auto& c : src->components_) {
            if (c.get() == src->transform_ || c->destroyPending_) continue;
            const ClassInfo& cls = c->Class();
            // A component whose class has no factory is left out, and references to it still point
            // at the original.
            if (!cls.create) continue;
            auto copy = cls.create();
            copy->owner_ = d;
            copy->enabled_ = c->enabled_;
            remap[c.get()] = copy.get();
            pairs.emplace_back(c.get(), copy.get());
            out.components.push_back(copy.get());
            d->components_.push_back(std::move(copy));
        }
        if (dstParent) {
            d->parent_ = dstParent;
            dstParent->children_.push_back(d);
        }
        for (auto* child : src->children_)
            if (!child->destroyPending_) copyTree(child, d);
        return d;
    };
    out.root = copyTree(original, nullptr);
    // A reference that leads out of the tree, or to nothing, is not in the map and stays as it is.
    auto mapRef = [&](Object* o) -> Object* {
        auto it = remap.find(o);
        return it == remap.end() ? o : it->second;
    };
    for (auto& [src, dst] : pairs) {
        const ClassInfo& cls = src->Class();
        // The field accessors take the owner as its own class, so the Component pointers go
        // through cast first.
        void* s = cls.cast(src);
        void* d = cls.cast(dst);
        for (const auto& f : cls.fields) CopyValue(*f.type, f.access(d), f.access(s), mapRef);
    }
    // Copying "Crate#1", itself a copy of "Crate", counts on under "Crate" and gives "Crate#2",
    // not "Crate#1#1".
    const std::string base = original->templateName_.empty() ? original->name() : original->templateName_;
    out.root->templateName_ = base;
    out.root->SetName(base + "#" + std::to_string(++counters_[base]));
    return out;
}

}  // namespace hm
