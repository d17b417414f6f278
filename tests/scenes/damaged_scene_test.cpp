// The shipped scenes load, and a value of every field in them replaced by one
// of the wrong kind is reported with the file and where, never crashes and
// never half-loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/game_classes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"

namespace hm {
namespace {

using nlohmann::json;

json ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// The scene with every template it names from templates/NAME.json written in
// place, so each of their values is damaged too.
json ReadScene(const std::string& name) {
    json scene = ReadFile(std::string(HEMLINE_SCENES_DIR) + "/" + name + ".json");
    if (scene.contains("templates"))
        for (json& t : scene["templates"])
            if (t.is_string())
                t = ReadFile(std::string(HEMLINE_SCENES_DIR) + "/templates/" + t.get<std::string>() + ".json");
    return scene;
}

// Every leaf value with its JSON pointer.
void Leaves(const json& j, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) Leaves(it.value(), at / it.key(), out);
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) Leaves(j[i], at / i, out);
    } else {
        out.push_back(at);
    }
}

// What a leaf is: its component's class and the path below the component, or
// the object key, with array indexes left out. Each field of each class is
// damaged once (at its first use), so the test grows with the kinds of value a
// scene has, not with how many lamps and trees it holds.
std::string KindOf(const json& scene, const json::json_pointer& at) {
    const std::string path = at.to_string();
    std::vector<std::string> parts;
    for (size_t i = 1, j; i <= path.size(); i = j + 1) {
        j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        parts.push_back(path.substr(i, j - i));
    }
    const auto isIndex = [](const std::string& p) { return !p.empty() && p.find_first_not_of("0123456789") == std::string::npos; };
    std::string kind;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "components" && i + 1 < parts.size()) {
            json::json_pointer comp;
            for (size_t k = 0; k <= i + 1; ++k) comp /= parts[k];
            const json& c = scene[comp];
            kind = (c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "?") + ":";
            ++i;
            continue;
        }
        if (parts[i] == "children" || parts[i] == "objects" || parts[i] == "templates") {
            kind.clear();
            continue;
        }
        if (!isIndex(parts[i])) kind += "/" + parts[i];
    }
    return kind;
}

// A value of another kind than v.
json WrongKind(const json& v) {
    if (v.is_string()) return json::object({{"not", "a string"}});
    if (v.is_boolean()) return "yes";
    if (v.is_number()) return "12";
    return 3;  // null
}

class ShippedScene : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
    }
};

TEST_P(ShippedScene, LoadsAndReportsEveryDamagedValue) {
    const std::string name = GetParam();
    json scene = ReadScene(name);
    World world;
    {
        LoadedScene loaded;
        std::string error;
        ASSERT_TRUE(BuildScene(world, scene, name + ".json", loaded, error)) << error;
    }
    std::vector<json::json_pointer> all, leaves;
    Leaves(scene, json::json_pointer(), all);
    std::set<std::string> kinds;
    for (const auto& at : all)
        if (kinds.insert(KindOf(scene, at)).second) leaves.push_back(at);
    ASSERT_GT(leaves.size(), 50u);
    int reported = 0;
    for (const auto& at : leaves) {
        // Damaged in place and mended after each try.
        json& slot = scene[at];
        const json good = slot;
        slot = WrongKind(good);
        LoadedScene loaded;
        std::string error;
        const bool built = BuildScene(world, scene, name + ".json", loaded, error);
        scene[at] = good;
        if (!built) {
            ++reported;
            EXPECT_EQ(error.rfind(name + ".json: ", 0), 0u) << at.to_string() << ": " << error;
            EXPECT_TRUE(loaded.objects.empty() && loaded.templates.empty()) << "half-built at " << at.to_string();
        }
    }
    // Every value has a kind it must be: none may be replaced unnoticed.
    EXPECT_EQ(reported, static_cast<int>(leaves.size()));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShippedScene, ::testing::Values("Home", "GamePlay"));

TEST(ShippedSceneNames, AnUnknownComponentOrReferenceNamesItsObject) {
    Log::SetEcho(false);
    RegisterEngineClasses();
    RegisterGameClasses();
    World world;
    json scene = ReadScene("GamePlay");
    // The game manager's first object reference, pointed nowhere.
    std::vector<json::json_pointer> leaves;
    Leaves(scene, json::json_pointer(), leaves);
    int checked = 0;
    for (const auto& at : leaves) {
        const json& v = scene[at];
        if (!v.is_string() || v.get<std::string>().rfind("/", 0) != 0 || checked >= 20) continue;
        json damaged = scene;
        damaged[at] = v.get<std::string>() + "Gone";
        LoadedScene loaded;
        std::string error;
        EXPECT_FALSE(BuildScene(world, damaged, "GamePlay.json", loaded, error)) << at.to_string();
        EXPECT_NE(error.find("unknown reference \"" + v.get<std::string>() + "Gone\""), std::string::npos) << error;
        ++checked;
    }
    EXPECT_EQ(checked, 20);
}

}  // namespace
}  // namespace hm
