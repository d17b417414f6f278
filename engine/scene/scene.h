#pragma once
// Scene files: scenes/NAME.json, looked up in a list of folders (the shipped
// scenes last, --scenes folders first). A file is parsed, validated and built
// off-scene in full before the World swaps it in, so a bad file never
// half-loads; every fault names the file, the object path and the field.
//
//   { "objects": [ OBJECT... ], "templates": [ OBJECT or "NAME"... ] }
//   OBJECT = { "name": "Door", "tag": "Trigger", "active": true,
//              "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees),
//              "scale": [x, y, z],
//              "components": [ { "type": "Animator", "field": value, ... } ],
//              "children": [ OBJECT... ] }
//
// A template given as "NAME" is read from templates/NAME.json in the scene
// folders (same order), which holds one OBJECT named NAME; its faults name
// that file.
//
// References are paths: "/Root/Child" into the scene, "template:Box/Lid" into a
// template, with ":Class" to pick one component of several; null is empty.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/scene_source.h"

namespace hm {

class World;
class GameObject;

class SceneLibrary final : public SceneSource {
public:
    void AddFolder(const std::string& folder);  // searched before the ones added earlier
    const std::vector<std::string>& Folders() const { return folders_; }
    // The file of a scene, or "" when no folder has it. Names are plain file
    // names: no folders, no "..".
    std::string Locate(const std::string& name, std::string& error) const override;
    bool Build(World& world, const std::string& name, LoadedScene& out, std::string& error) const override;
    // What Build does before building: the scene's file read, its named
    // templates read and put in place; `file` is the scene's file and
    // templateFiles maps "template:NAME" to each template's. BuildScene then
    // builds from them (as often as wanted: the autoplay's reload check
    // builds the same scene every minute).
    bool Parse(const std::string& name, nlohmann::json& doc, std::string& file,
               std::map<std::string, std::string>& templateFiles, std::string& error) const;

private:
    // FOLDER/SUB/NAME.json in the first folder that has it, or "" with a message.
    std::string Find(const std::string& sub, const std::string& name, const char* what, std::string& error) const;
    std::vector<std::string> folders_;
};

// Builds from already-parsed JSON; `file` names the source in messages.
// templateFiles maps "template:NAME" to the file a template came from.
bool BuildScene(World& world, const nlohmann::json& doc, const std::string& file, LoadedScene& out,
                std::string& error, const std::map<std::string, std::string>* templateFiles = nullptr);

}  // namespace hm
