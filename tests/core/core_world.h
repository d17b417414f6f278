/*
 * Lets a test step a World by hand. SetUp registers the classes before it hands over the scene
 * library, then a test calls Load and moves the game on with Frames or Seconds. TextAt and Press
 * go through At, so a wrong path becomes a test failure instead of a null dereference.
 */
#pragma once
// A headless World on the shipped scenes for the game-core tests: no physics,
// navigation or ads, the store in memory, frames of 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/game_classes.h"
#include "core/game_manager.h"
#include "core/main_menu.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"

namespace hm::test {

class CoreWorld : public ::testing::Test {
protected:
    CoreWorld() : world(MakeServices()) {}

    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        RegisterEngineClasses();
        RegisterGameClasses();
        scenes.AddFolder(HEMLINE_SCENES_DIR);
        world.SetSceneLibrary(&scenes);
    }

    Services MakeServices() {
        Services s;
        // The address is recorded before the answer is given, so a refused one is in opened too.
        s.openUrl = [this](const std::string& url, std::string& why) {
            opened.push_back(url);
            if (!openWorks) why = "no browser";
            return openWorks;
        };
        return s;
    }

    void Load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(world.LoadSceneNow(scene, error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(1.0f / 60.0f);
    }
    // Rounded to the nearest frame: 0.95 s is 57 frames, 0.1 s is 6.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60.0))); }

    GameObject* At(const std::string& path) {
        GameObject* o = world.FindPath(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        return o;
    }
    // Shown = active in the hierarchy, as the player sees it.
    bool Shown(const std::string& path) {
        GameObject* o = At(path);
        return o && o->activeInHierarchy();
    }
    // An unset reference counts as not shown, so expecting false passes for it as well.
    bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    std::string TextAt(const std::string& path) {
        GameObject* o = At(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text>";
    }
    bool Press(const std::string& path) {
        GameObject* o = At(path);
        Button* b = o ? o->GetComponent<Button>() : nullptr;
        std::string why;
        const bool ok = b && b->Press(&why);
        EXPECT_TRUE(ok) << path << ": " << why;
        return ok;
    }
    const PrefValue* Key(const std::string& key) { return world.prefs().Find(key); }

    SceneLibrary scenes;
    std::vector<std::string> opened;
    bool openWorks = true;  // what the stand-in browser answers
    // Declared last on purpose: MakeServices runs in its initializer and captures this, and on
    // destruction the world goes before the library and list it uses.
    World world;
};

}  // namespace hm::test
