#pragma once
// A headless World with the local ads service for the bridge and facade
// tests: frames of 1/60 s, the service updated before each frame as the
// game's runtime does, the shipped scenes and the fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ads/ads_bridge.h"
#include "ads/reward_button_guard.h"
#include "ads/universal_ads.h"
#include "core/game_classes.h"
#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "platform/ads/local_ads.h"

namespace hm::test {

class AdsWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        RegisterEngineClasses();
        RegisterGameClasses();
        scenes.AddFolder(HEMLINE_SCENES_DIR);
        scenes.AddFolder(HEMLINE_FIXTURES_DIR);
    }
    void TearDown() override {
        if (world) world->Shutdown();
        world.reset();
        ads.reset();
    }
    // A new run: a fresh service in this mode and a World on it.
    void Start(AdsMode mode, const std::string& scene) {
        if (world) world->Shutdown();
        world.reset();
        ads = CreateLocalAds(mode, /*headless=*/true);
        Services s;
        s.ads = ads.get();
        world = std::make_unique<World>(s);
        world->SetSceneLibrary(&scenes);
        Load(scene);
    }
    void Load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(world->LoadSceneNow(scene, error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ads->Update(1.0f / 60.0f);
            world->Frame(1.0f / 60.0f);
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60.0))); }

    UniversalAds& bridge() { return *UniversalAds::Instance; }
    AdsBridge& facade() { return *AdsBridge::Instance; }
    bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    static int Lines(const std::string& text) { return Log::CountContaining(text); }

    SceneLibrary scenes;
    std::unique_ptr<AdsService> ads;
    std::unique_ptr<World> world;
};

}  // namespace hm::test
