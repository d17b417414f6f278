#pragma once
// Where the World gets its scenes from, so that the World knows no scene
// file: engine/scene's SceneLibrary (scene files in a list of folders) is the
// one the game uses. A scene is built off-scene in full and only then swapped
// in, so a bad one changes nothing.
#include <memory>
#include <string>
#include <vector>

namespace hm {

class World;
class GameObject;

struct LoadedScene {
    std::vector<std::unique_ptr<GameObject>> objects;    // every object, roots have no parent
    std::vector<std::unique_ptr<GameObject>> templates;  // every template object
};

class SceneSource {
public:
    virtual ~SceneSource() = default;
    // The file of a scene, or "" with the reason in error when there is none.
    virtual std::string Locate(const std::string& name, std::string& error) const = 0;
    // False with the reason in error; out is then empty.
    virtual bool Build(World& world, const std::string& name, LoadedScene& out, std::string& error) const = 0;
};

}  // namespace hm
