/*
 * Holds one clothing kind in a row of slots filled from the front and emptied from the back, and
 * saves the stock at each change. ShelfSaveId must come first for anything to be saved, as it
 * builds the keys; it also rebuilds the saved items and registers the shelf with the customer
 * controller. From then on PlaceProduct adds an item, while TakeProduct and CustomerPickup share
 * RemoveLast to take one away. ProductCounter and DownCounter must change together: the first
 * gives the next free slot, the second the slot to empty.
 */
#include "stock/product_shelf.h"

#include <string>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "furniture/object_place_controller.h"
#include "stock/product_box.h"
#include "stock/store_inventory.h"

namespace hm {

void ProductShelf::Awake() {
    // Known before ShelfSaveId, which the placement calls before Start.
    MaxQuantity = static_cast<int>(shelf.ProductObject.size());
}

void ProductShelf::Start() { MaxQuantity = static_cast<int>(shelf.ProductObject.size()); }

// ShelfSaveId indexes Parents and PositionA by slot number without a range check, so neither may
// be shorter than ProductObject. Longer lists do no harm.
bool ProductShelf::Validate(std::string& error) const {
    const size_t slots = shelf.ProductObject.size();
    if (shelf.Parents.size() < slots || shelf.PositionA.size() < slots) {
        error = "shelf.Parents has " + std::to_string(shelf.Parents.size()) + " and shelf.PositionA " +
                std::to_string(shelf.PositionA.size()) + " entries; the shelf has " + std::to_string(slots) +
                " item slots (shelf.ProductObject) and each needs both";
        return false;
    }
    return true;
}

StoreInventory* ProductShelf::Store() {
    if (!Inventory) Inventory = StoreInventory::inventory;
    return Inventory.Get();
}

bool ProductShelf::KindTakes(int shelfKind, int clothType) {
    switch (shelfKind) {
        case 0:
        case 1: return clothType == 1;                   // dress rail, dress rack
        case 2: return clothType == 3;                   // hat stand
        case 3: return clothType == 2 || clothType == 4; // shoe and bag shelf
        default: return false;
    }
}

bool ProductShelf::Accepts(int type, int index) const {
    if (!KindTakes(shelfId.Index, type) || ProductCounter >= MaxQuantity) return false;
    // An empty shelf still carries its last kind in shelf.type and shelf.Index, so they are
    // compared only while something is on it.
    return ProductCounter == 0 || (type == shelf.type && index == shelf.Index);
}

void ProductShelf::ShowLabel(int type, int index) {
    const StoreInventory* store = Store();
    const Clothes* c = store ? store->Cloth(type, index) : nullptr;
    if (!c) return;
    adtag.Tag = c->Tag;
    if (Image* picture = adtag.ProductImage.Get()) {
        picture->sprite = c->sprite;
        // ShelfSaveId hides the picture of a shelf that comes back empty; the first item placed
        // brings it up again.
        picture->gameObject()->SetActive(true);
    }
    SetShown(adtag.maleTag, c->Tag != 0);
    SetShown(adtag.FemaleTag, c->Tag == 0);
}

void ProductShelf::Save(const std::string& key, int value) {
    // The keys are empty until ShelfSaveId has run; before that, changes stay in memory.
    if (!key.empty()) world().prefs().SetInt(key, value);
}

void ProductShelf::ShelfSaveId(int type, int index, int FPostypeIndex, int positionIndex) {
    StoreInventory* store = Store();
    MaxQuantity = static_cast<int>(shelf.ProductObject.size());
    shelfId.PositionIndex = positionIndex;
    shelfId.type = type;
    shelfId.Index = index;
    shelfId.PosTypeIndex = FPostypeIndex;
    keyCounter_ = keys::Indexed(keys::ProductCounter, {positionIndex, type, index});
    keyType_ = keys::Indexed(keys::ProductType, {positionIndex, type, index});
    keyIndex_ = keys::Indexed(keys::ProductIndex, {positionIndex, type, index});

    const Prefs& prefs = world().prefs();
    int n = prefs.GetInt(keyCounter_, 0);
    // The count becomes the bound of the slot loop below, so it must fit the shelf: 8 saved on a
    // shelf of 6 slots brings back 6.
    if (n > MaxQuantity) {
        Log::Warning("ProductShelf: saved " + keyCounter_ + " = " + std::to_string(n) + " is more than the " +
                     std::to_string(MaxQuantity) + " slots of the shelf; " + std::to_string(MaxQuantity) +
                     " come back");
        n = MaxQuantity;
    }
    // The saved kind is read only for a stocked shelf. An emptied one has a placeholder there,
    // type 0 after TakeProduct or 1 after CustomerPickup.
    if (n > 0) {
        shelf.type = prefs.GetInt(keyType_, 1);
        shelf.Index = prefs.GetInt(keyIndex_, 0);
        const Clothes* c = store ? store->Cloth(shelf.type, shelf.Index) : nullptr;
        if (!c) {
            Log::Warning("ProductShelf: saved " + keyType_ + " = " + std::to_string(shelf.type) + ", " + keyIndex_ +
                         " = " + std::to_string(shelf.Index) + " names no clothing; the shelf comes back empty");
            n = 0;
        }
    }
    if (n < 0) n = 0;
    ProductCounter = DownCounter = n;
    if (n == 0) {
        if (Image* picture = adtag.ProductImage.Get()) picture->gameObject()->SetActive(false);
    } else {
        ShowLabel(shelf.type, shelf.Index);
        // Neither store nor the garment needs another null check: n stays above 0 only if the
        // lookup above found the clothing.
        GameObject* item = store->Cloth(shelf.type, shelf.Index)->Template.Get();
        for (int i = 0; i < n; ++i) {
            const auto slot = static_cast<size_t>(i);
            const GameObject* marker = shelf.PositionA[slot].Get();
            // A slot without a marker falls back to the shelf's own position and rotation.
            const Vec3 at = marker ? marker->transform().position() : transform().position();
            const Quat turn = marker ? marker->transform().rotation() : transform().rotation();
            // Under the slot's own parent, where a placed item hangs, so packing the shelf takes it along.
            shelf.ProductObject[slot] = world().Instantiate(item, at, turn, shelf.Parents[slot].Get());
        }
        if (GameManager* gm = GameManager::GM.Get())
            if (ObjectPlaceController* place = gm->placeHolder.Get())
                place->PositionEnable(shelfId.PosTypeIndex, shelfId.PositionIndex);
    }
    // In every case the shelf becomes a customers' destination.
    if (GameManager* gm = GameManager::GM.Get())
        if (CustomerController* flow = gm->Npc.Get()) flow->AddPosition(*this);
}

void ProductShelf::AddPosition(int index) { PositionIndex = index; }

// Neither the shelf kind nor the kind already held is tested here, so ask Accepts first: a
// different garment would relabel the whole stock. The test for a negative count protects the
// conversion to a slot number.
bool ProductShelf::PlaceProduct(int type, int index, GameObject* item) {
    const StoreInventory* store = Store();
    if (ProductCounter >= MaxQuantity || ProductCounter < 0 || !store || !store->Cloth(type, index)) return false;
    shelf.type = type;
    shelf.Index = index;
    ShowLabel(type, index);
    shelf.ProductObject[static_cast<size_t>(ProductCounter)] = item;
    ProductCounter += 1;
    DownCounter += 1;
    Save(keyCounter_, ProductCounter);
    Save(keyType_, shelf.type);
    Save(keyIndex_, shelf.Index);
    return true;
}

// Lowers DownCounter before using it, because slots count from 0: with 4 items it becomes 3 and
// slot 3 is emptied. The caller must make sure there is an item and lower ProductCounter itself.
void ProductShelf::RemoveLast() {
    DownCounter -= 1;
    const auto slot = static_cast<size_t>(DownCounter);
    if (slot < shelf.ProductObject.size()) {
        if (GameObject* item = shelf.ProductObject[slot].Get()) world().Destroy(item);
        shelf.ProductObject[slot] = Ref<GameObject>();
    }
}

bool ProductShelf::TakeProduct(ProductBox& box) {
    if (DownCounter <= 0) return false;
    // The box must have room for the unit before the item leaves the shelf.
    if (!box.CanAdd(shelf.type, shelf.Index)) return false;
    RemoveLast();
    // The result can be ignored: CanAdd has just accepted the same kind, and RemoveLast does not
    // touch the box.
    box.Add(shelf.type, shelf.Index);
    ProductCounter -= 1;
    // The last unit is gone, so the label is blanked. shelf.type and shelf.Index keep the old kind
    // in memory, which Accepts ignores at a count of 0.
    if (ProductCounter == 0) {
        Save(keyType_, 0);
        Save(keyIndex_, 0);
        if (Image* picture = adtag.ProductImage.Get()) picture->sprite.clear();
        SetShown(adtag.maleTag, false);
        SetShown(adtag.FemaleTag, false);
    }
    Save(keyCounter_, ProductCounter);
    return true;
}

// The item object is destroyed and the stock falls by one; unlike TakeProduct, no box receives the
// unit. On an empty shelf nothing happens, so the count cannot drop below 0.
void ProductShelf::CustomerPickup() {
    if (DownCounter <= 0) return;
    RemoveLast();
    ProductCounter -= 1;
    if (ProductCounter == 0) {
        // The label keeps showing the last kind.
        Save(keyType_, 1);
        Save(keyIndex_, 0);
    }
    Save(keyCounter_, ProductCounter);
}

}  // namespace hm
