#pragma once
// A shelf of the shop floor: one clothing kind at a time in a fixed row of
// item slots, a label with the kind's picture and the male or female sign,
// and a count saved under the shelf's floor place and its own furniture kind
// ("ProductCounter", "Product_Type", "Product_Index" + place + type + kind),
// so the stock belongs to the place and the kind, not to one shelf object.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class StoreInventory;
class ProductBox;

// The shelf's own identity: what it is and where it stands.
struct ShelfId {
    HM_RECORD(ShelfId)
    int type = 0;           // order-catalogue type of the shelf itself (furniture: 0)
    int Index = 0;          // its furniture index, the shelf kind
    int PosTypeIndex = 0;   // floor-place group
    int PositionIndex = 0;  // floor place within the group

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, type);
        HM_FIELD(r, Index);
        HM_FIELD(r, PosTypeIndex);
        HM_FIELD(r, PositionIndex);
    }
};

// The goods on the shelf and its item slots.
struct Product_Id {
    HM_RECORD(Product_Id)
    int type = 1;                               // clothing type held (1 to 4)
    int Index = 0;                              // clothing index held
    std::vector<Ref<GameObject>> ProductObject; // the item in each slot; its length is the number of slots
    std::vector<Ref<Transform>> Parents;        // per slot, the parent an item hangs under
    std::vector<Ref<GameObject>> PositionA;     // per slot, the marker an item stands at

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, type);
        HM_FIELD(r, Index);
        HM_FIELD(r, ProductObject);
        HM_FIELD(r, Parents);
        HM_FIELD(r, PositionA);
    }
};

// The shelf's label.
struct AddTag {
    HM_RECORD(AddTag)
    int Tag = 0;                    // the held clothing's Tag: 0 female, else male
    Ref<Image> ProductImage;        // the held clothing's picture
    Ref<GameObject> maleTag;        // at most one of the two signs is shown
    Ref<GameObject> FemaleTag;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Tag);
        HM_FIELD(r, ProductImage);
        HM_FIELD(r, maleTag);
        HM_FIELD(r, FemaleTag);
    }
};

class ProductShelf final : public Behaviour {
    HM_COMPONENT(ProductShelf)
public:
    Ref<GameObject> highlightEffect;  // outlined while the player looks at the shelf
    hm::ShelfId shelfId;
    int PositionIndex = -1;           // the shelf's place among the customers' destinations; -1 until it has one
    hm::AddTag adtag;
    hm::Product_Id shelf;
    int ProductCounter = 0;           // items on the shelf
    int DownCounter = 0;              // equals ProductCounter; a removal takes slot DownCounter - 1
    int MaxQuantity = 0;              // item slots: the length of shelf.ProductObject

    void Awake() override;
    void Start() override;
    bool Validate(std::string& error) const override;

    // Gives a just-made shelf its identity and brings back the stock saved for it.
    void ShelfSaveId(int type, int index, int FPostypeIndex, int positionIndex);
    void AddPosition(int index);
    // A landed item into the next slot; false (nothing changes) when the shelf
    // is full or the kind is no clothing.
    bool PlaceProduct(int type, int index, GameObject* item);
    // The last item back into the box; false when the shelf is empty or the box has no room for it.
    bool TakeProduct(ProductBox& box);
    void CustomerPickup();

    // Which clothing types a shelf kind takes: 0 and 1 dresses, 2 hats, 3 shoes and bags.
    static bool KindTakes(int shelfKind, int clothType);
    // May an item of this kind go onto this shelf now? (Empty: any of its
    // types; stocked: only the kind it holds; never when full.)
    bool Accepts(int type, int index) const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, highlightEffect);
        HM_FIELD(r, shelfId);
        HM_FIELD(r, PositionIndex);
        HM_FIELD(r, adtag);
        HM_FIELD(r, shelf);
        HM_FIELD(r, ProductCounter);
        HM_FIELD(r, DownCounter);
        HM_FIELD(r, MaxQuantity);

        HM_OP(r, AddPosition);
        HM_OP(r, CustomerPickup);
    }

private:
    StoreInventory* Store();
    void ShowLabel(int type, int index);
    void Save(const std::string& key, int value);
    void RemoveLast();

    Ref<StoreInventory> Inventory;  // taken by ShelfSaveId
    std::string keyCounter_, keyType_, keyIndex_;  // composed once, at ShelfSaveId
};

}  // namespace hm
