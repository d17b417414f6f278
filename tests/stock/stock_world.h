#pragma once
// The shipped shop scene for the stock tests: its catalogue, cart, box
// register and shelf templates, headless, the store in memory.
#include <algorithm>
#include <vector>

#include "core/core_world.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm::test {

// Product indexes of the shipped catalogue.
constexpr int kDressRail = 0, kDressRack = 1, kHatStand = 2, kShoeBagShelf = 3, kMachine = 4, kFastMachine = 5;
constexpr int kRaw = 1;  // the raw-material catalogue type
constexpr int kCotton = 0, kSilk = 1;
constexpr int kDress = 1, kShoes = 2, kHats = 3, kBags = 4;

class StockWorld : public CoreWorld {
protected:
    // Loads the shop with these saved keys, past its first frame (the box
    // register restores at start); the game manager starts 5 s later.
    void StartShop(const std::vector<std::pair<std::string, int>>& saved = {}) {
        for (const auto& [key, value] : saved) world.prefs().SetInt(key, value);
        Load("GamePlay");
        Frames(1);
        ASSERT_NE(StoreInventory::inventory.Get(), nullptr);
        ASSERT_NE(GameManager::GM.Get(), nullptr);
    }
    // A restart of the application: the scene is left (boxes save their
    // places as they go) and loaded again on the same store.
    void Restart() {
        Load("GamePlay");
        Frames(1);
    }
    StoreInventory& inv() { return *StoreInventory::inventory; }
    GameManager& gm() { return *GameManager::GM; }
    Cart& cart() { return inv().cart; }

    // Every box in the scene, by slot.
    std::vector<ProductBox*> Boxes() {
        std::vector<ProductBox*> out;
        for (GameObject* root : world.Roots())
            if (auto* b = root->GetComponent<ProductBox>(); b && !root->destroyed()) out.push_back(b);
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->BoxIndex < b->BoxIndex; });
        return out;
    }
    std::string Label(ProductBox* b) { return b->QuantityText ? b->QuantityText->text : "<no label>"; }
    std::string Picture(ProductBox* b) { return b->Image ? b->Image->sprite : "<no image>"; }
    int Int(const std::string& key) {
        const PrefValue* v = Key(key);
        return v ? v->i : -12345;
    }

    // A shelf of a furniture kind, made and set up as the placement does it.
    ProductShelf* MakeShelf(int kind, int group, int place) {
        const Shop_Product* p = inv().Furniture(kind);
        EXPECT_NE(p, nullptr);
        GameObject* o = world.Instantiate(p->Template.Get(), Vec3(0.0f, 0.0f, 5.0f), QuatIdentity());
        auto* shelf = o ? o->GetComponent<ProductShelf>() : nullptr;
        EXPECT_NE(shelf, nullptr) << "furniture " << kind << " is no shelf";
        if (shelf) shelf->ShelfSaveId(0, kind, group, place);
        return shelf;
    }
    // An item of clothing as the carrying hands land it on the shelf's next slot.
    GameObject* Land(ProductShelf& shelf, int type, int index) {
        const Clothes* c = inv().Cloth(type, index);
        const auto slot = static_cast<size_t>(std::min(shelf.ProductCounter, shelf.MaxQuantity - 1));
        GameObject* marker = shelf.shelf.PositionA[slot].Get();
        return world.Instantiate(c->Template.Get(), marker->transform().position(), marker->transform().rotation(),
                                 shelf.shelf.Parents[slot].Get());
    }
};

}  // namespace hm::test
