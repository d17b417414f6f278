#pragma once
// Template copying, behind World::Instantiate: a deep copy of a template (or
// any object tree) built off-scene, every component made by its class's
// factory and every reflected field copied, with references that point into
// the original tree pointed at the copies instead. Copies are named
// "<template>#<n>", n counting from 1 per template and scene.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hm {

class World;
class GameObject;
class Component;

class TemplateCopier {
public:
    struct Copy {
        GameObject* root = nullptr;
        std::vector<std::unique_ptr<GameObject>> objects;  // the whole tree, not yet owned by the World
        std::vector<Component*> components;                // every copied component, for OnCopied
    };
    // The copy of original and its children (those not being destroyed), named,
    // its root at the copied local pose and without a parent.
    Copy Make(World& world, GameObject* original);
    // A new scene counts copies from 1 again.
    void ResetNames() { counters_.clear(); }

private:
    std::map<std::string, int> counters_;
};

}  // namespace hm
