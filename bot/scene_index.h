#pragma once
// The scene's live components by exact class, in wake order, for the bot's
// look at the game before every frame and the checks every second. A walk
// of every component for each look cost more than the game's own frames, so
// the lists are kept while the World's structure stays as it was (the same
// World::Serial and StructureVersion: nothing joined or left the scene, was
// switched on or off or moved to another parent), which is most frames; the
// next look after a change walks the components once to build them again.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace hm::bot {

class SceneIndex {
public:
    // The index of `world`, brought up to date with its structure. One is kept
    // for the process: a look at another World (the reload check's fresh
    // scene) builds it anew, and so does the next look at the first.
    static SceneIndex& Of(const World& world);

    // Each live component of exactly class T (final), in wake order.
    template <class T, class F>
    void Each(F&& f) const {
        static_assert(std::is_final_v<T>);
        if (const std::vector<Component*>* list = Find(ClassOf<T>()))
            for (Component* c : *list) f(static_cast<T*>(c));
    }
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> out;
        Each<T>([&](T* t) { out.push_back(t); });
        return out;
    }
    template <class T>
    size_t Count() const {
        const std::vector<Component*>* list = Find(ClassOf<T>());
        return list ? list->size() : 0;
    }
    // The scene's one T: the first live one in wake order, else
    // World::FindComponent<T>() (inactive objects' too), the latter
    // remembered until the structure moves. The two agree for the game's
    // single controllers (one each, awoken with the scene).
    template <class T>
    T* First(const World& world) {
        static_assert(std::is_final_v<T>);
        if (const std::vector<Component*>* list = Find(ClassOf<T>()); list && !list->empty())
            return static_cast<T*>(list->front());
        auto [it, added] = first_.try_emplace(&ClassOf<T>(), nullptr);
        if (added) it->second = world.FindComponent<T>();
        return static_cast<T*>(it->second);
    }
    // How often the lists were built, for the bench and tests.
    uint64_t Builds() const { return builds_; }

private:
    void Refresh(const World& world);
    const std::vector<Component*>* Find(const ClassInfo& cls) const {
        auto it = byClass_.find(&cls);
        return it == byClass_.end() ? nullptr : &it->second;
    }

    bool known_ = false;
    uint64_t serial_ = 0, version_ = 0, builds_ = 0;
    // Emptied, not erased, on a rebuild: a class's list keeps its room.
    std::unordered_map<const ClassInfo*, std::vector<Component*>> byClass_;
    std::unordered_map<const ClassInfo*, Component*> first_;
};

}  // namespace hm::bot
