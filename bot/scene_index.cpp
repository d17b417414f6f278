/*
 * Rebuilds the per-class lists in one walk over the components, leaving out those of destroyed
 * objects, whenever the world's serial or structure version has changed.
 */
#include "bot/scene_index.h"

namespace hm::bot {

SceneIndex& SceneIndex::Of(const World& world) {
    static SceneIndex index;
    index.Refresh(world);
    return index;
}

void SceneIndex::Refresh(const World& world) {
    if (known_ && serial_ == world.Serial() && version_ == world.StructureVersion()) return;
    known_ = true;
    serial_ = world.Serial();
    version_ = world.StructureVersion();
    ++builds_;
    for (auto& [cls, list] : byClass_) list.clear();
    // Remembered search results, nulls included, belong to the old structure and must go too.
    first_.clear();
    world.ForEachComponent([&](Component* c) {
        const GameObject* o = c->gameObject();
        if (o && !o->destroyed()) byClass_[&c->Class()].push_back(c);
    });
}

}  // namespace hm::bot
