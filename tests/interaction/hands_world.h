#pragma once
// The shipped shop on the real physics and navigation, headless, the store
// in memory: the look-at ray, the hands and the furniture placement as the
// player meets them, past the loading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/game_classes.h"
#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "engine/player/first_person.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "engine/store/prefs_backend.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "interaction/trigger.h"
#include "platform/platform.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm::test {

constexpr int kDressRail = 0, kDressRack = 1, kHatStand = 2, kShoeBagShelf = 3, kMachine = 4, kFastMachine = 5;
constexpr int kDress = 1, kShoes = 2, kHats = 3, kBags = 4;

// Keeps every write of every commit, in order.
class RecordingStore final : public PrefsBackend {
public:
    bool Load(std::map<std::string, PrefValue>&, std::string&) override { return true; }
    bool Commit(const std::vector<PrefChange>& changes, std::string&) override {
        for (const auto& c : changes) writes.push_back(c.key);
        return true;
    }
    std::vector<std::string> writes;
};

class HandsWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        RegisterEngineClasses();
        RegisterGameClasses();
        physics = CreateBulletPhysics();
        navigation = CreateDetourNavigation();
        world = std::make_unique<World>(hm::Services{physics.get(), navigation.get(), nullptr, {}});
        scenes.AddFolder(HEMLINE_SCENES_DIR);
        world->SetSceneLibrary(&scenes);
        std::string error;
        ASSERT_TRUE(world->prefs().Attach(&store, error)) << error;
    }
    void TearDown() override { world.reset(); }

    // The shop with these saved keys, past its loading screen.
    void StartShop(const std::vector<std::pair<std::string, int>>& saved = {}) {
        for (const auto& [key, value] : saved) world->prefs().SetInt(key, value);
        Load();
    }
    void Load() {
        std::string error;
        ASSERT_TRUE(world->LoadSceneNow("GamePlay", error)) << error;
        Seconds(5.2);
        hands = world->FindComponent<PickUpHandler>();
        look = world->FindComponent<trigger>();
        place = world->FindComponent<ObjectPlaceController>();
        player = world->FindComponent<FirstPersonController>();
        ASSERT_TRUE(hands && look && place && player && GameManager::GM && StoreInventory::inventory);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1.0f / 60.0f);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    GameManager& gm() { return *GameManager::GM; }
    StoreInventory& inv() { return *StoreInventory::inventory; }
    UIButtons& buttons() { return gm().UIButtons; }
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    bool Outlined(GameObject* o) {
        auto* outline = o->GetComponentInChildren<Outline>(true);
        return outline && outline->Enabled();
    }

    // A delivered box of a kind at a place on the shop floor.
    ProductBox* Box(int ptype, int pindex, int quantity, const Vec3& at = Vec3(0.0f, 0.02f, 3.0f)) {
        ProductBox* b = inv().BoxActive(ptype, pindex, quantity, at);
        EXPECT_NE(b, nullptr);
        return b;
    }
    // The player stands 1.6 m in front of the object (on its -z side, facing it)
    // and looks at its collider's centre; one physics step runs the ray.
    void LookAt(GameObject* o, float distance = 1.6f) {
        const Vec3 centre = Centre(o);
        player->Teleport(Vec3(centre.x, 0.0f, centre.z - distance), 0.0f);
        Frames(1);
        player->LookAt(centre);
        Step();
    }
    // Looks at the sky: the ray hits nothing.
    void LookAway() {
        player->LookAt(player->transform().position() + Vec3(0.0f, 50.0f, 0.1f));
        Step();
    }
    // Frames until at least one physics step has run.
    void Step() { Frames(2); }
    static Vec3 Centre(GameObject* o) {
        if (auto* box = o->GetComponent<BoxCollider>()) return o->transform().TransformPoint(box->center);
        return o->transform().position();
    }
    // Picks up the box looked at and lets it glide into the hands.
    void Carry(ProductBox* b) {
        LookAt(b->gameObject());
        ASSERT_TRUE(Shown(buttons().PickUpBtn)) << "no pick-up offered";
        hands->PickUpButton();
        Seconds(0.6);
        ASSERT_TRUE(hands->InHand());
    }
    // A shelf of a kind placed at place p of group 0, as the placement makes it.
    ProductShelf* Shelf(int kind, int p) {
        const Shop_Product* f = inv().Furniture(kind);
        const Transform& at = place->FurniturePosition[0].Position[static_cast<size_t>(p)]->transform();
        GameObject* o = world->Instantiate(f->Template.Get(), at.position(), at.rotation());
        auto* s = o->GetComponent<ProductShelf>();
        s->ShelfSaveId(0, kind, 0, p);
        place->FurniturePosition[0].PositionLock[static_cast<size_t>(p)] = 1;
        Frames(1);
        return s;
    }
    int Count(const std::string& name) {
        int n = 0;
        Walk([&](GameObject* o) {
            const std::string& on = o->name();
            if (!o->destroyed() && (on == name || on.rfind(name + "#", 0) == 0)) ++n;
        });
        return n;
    }
    template <class F>
    void Walk(F f) {
        std::vector<GameObject*> todo(world->Roots().begin(), world->Roots().end());
        while (!todo.empty()) {
            GameObject* o = todo.back();
            todo.pop_back();
            f(o);
            for (GameObject* c : o->children()) todo.push_back(c);
        }
    }
    int Int(const std::string& key, int fallback = -12345) { return world->prefs().GetInt(key, fallback); }
    bool Logged(const std::string& text) {
        for (const auto& line : Log::Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    RecordingStore store;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Navigation> navigation;
    SceneLibrary scenes;
    std::unique_ptr<World> world;
    PickUpHandler* hands = nullptr;
    trigger* look = nullptr;
    ObjectPlaceController* place = nullptr;
    FirstPersonController* player = nullptr;
};

}  // namespace hm::test
