#pragma once
// The shop computer's catalogue and order cart, the two product catalogues
// every other behaviour looks products up in, and the register of box slots
// by which every box in the world is numbered, saved and restored. One
// StoreInventory lives in the shop scene; the others reach it through
// StoreInventory::inventory. Catalogues, rows and slots are scene data
// (scenes/GamePlay.json); the cart lives in memory only, the register in the
// saved keys "BoxCount" and "IsBoxSpwan" + slot.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "production/cammond_controller.h"

namespace hm {

class CammondController;
class GameManager;
class ProductBox;

// One product of the order catalogue: a piece of furniture, or a raw material.
struct Shop_Product {
    HM_RECORD(Shop_Product)
    std::string Name;            // a label for the scene's authors and the product button
    Ref<GameObject> Template;    // furniture only: the placed piece
    Ref<GameObject> Dummy;       // furniture only: its placement preview
    std::string sprite;          // picture in cart rows and on boxes (a sprite id)
    int Price = 0;               // currency units per pack

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Name);
        HM_FIELD(r, Template);
        HM_FIELD(r, Dummy);
        HM_FIELD(r, sprite);
        HM_FIELD(r, Price);
    }
};

// One catalogue type (one tab of the shop screen): 0 furniture, others raw material.
struct Product_Type {
    HM_RECORD(Product_Type)
    std::string TypeName;                 // a label
    int Quantity = 1;                     // units one step adds to a cart row (the pack size)
    std::vector<Shop_Product> _Products;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, TypeName);
        HM_FIELD(r, Quantity);
        HM_FIELD(r, _Products);
    }
};

// The cart's rows; every array has one entry per row (the length of BarImage).
struct Cart {
    HM_RECORD(Cart)
    std::vector<Ref<GameObject>> BarImage;  // the rows, shown while in use
    std::vector<Ref<Image>> ProductSprite;  // each row's product picture
    std::vector<int> Lock;                  // 1 while the row is in use
    std::vector<int> TypeIndex;             // catalogue type of the row; -1 when freed
    std::vector<int> ProductIndex;          // product of the row; -1 when freed
    std::vector<int> Quantity;              // units in the row
    std::vector<int> Price;                 // currency units for the row
    std::vector<Ref<Text>> QuantityText;
    std::vector<Ref<Text>> PriceText;       // "$" + Price
    std::vector<Ref<Text>> NameText;        // each row's product name (Shop_Product.Name); empty: rows show no name
    int Counter = 0;                        // rows in use
    int TotalProducts = 0;                  // rows filled since the cart was last cleared
    Ref<GameObject> OrderButton;            // shown while a row is in use
    Ref<GameObject> ClearButton;            // with it
    Ref<GameObject> CartImage;              // with it

    int Rows() const { return static_cast<int>(BarImage.size()); }

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, BarImage);
        HM_FIELD(r, ProductSprite);
        HM_FIELD(r, Lock);
        HM_FIELD(r, TypeIndex);
        HM_FIELD(r, ProductIndex);
        HM_FIELD(r, Quantity);
        HM_FIELD(r, Price);
        HM_FIELD(r, QuantityText);
        HM_FIELD(r, PriceText);
        HM_FIELD(r, NameText);
        HM_FIELD(r, Counter);
        HM_FIELD(r, TotalProducts);
        HM_FIELD(r, OrderButton);
        HM_FIELD(r, ClearButton);
        HM_FIELD(r, CartImage);
    }
};

// The box template, the delivery point and the register of box slots.
struct BoxObject {
    HM_RECORD(BoxObject)
    Ref<GameObject> Template;           // carries a ProductBox
    Ref<Transform> SpwanPosition;       // the delivery point
    std::vector<int> IsBoxActive;       // one flag per slot, 1 while a box holds it; its length is the most boxes at once
    int Count = 0;                      // boxes that exist: the number of set flags
    Vec3 Spacing{0.0f, 0.0f, 0.0f};     // m, in the delivery point's frame, from one box of an order to the next

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Template);
        HM_FIELD(r, SpwanPosition);
        HM_FIELD(r, IsBoxActive);
        HM_FIELD(r, Count);
        HM_FIELD(r, Spacing);
    }
};

// One garment of the clothes catalogue.
struct Clothes {
    HM_RECORD(Clothes)
    std::string Name;            // a label
    int BoxPrice = 0;            // currency units for a box of ten in a wholesale offer
    int SellPrice = 0;           // currency units for one item at the checkout
    int Tag = 0;                 // 0: the shelf label shows the female sign, else the male sign
    std::string sprite;          // picture on boxes, shelf labels, the checkout and offers
    Ref<GameObject> Template;    // one item as it hangs on a shelf

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Name);
        HM_FIELD(r, BoxPrice);
        HM_FIELD(r, SellPrice);
        HM_FIELD(r, Tag);
        HM_FIELD(r, sprite);
        HM_FIELD(r, Template);
    }
};

// One clothing type: 1 dresses, 2 shoes, 3 hats, 4 bags; entry 0 is never clothing.
struct ClothType {
    HM_RECORD(ClothType)
    std::string TypeName;          // a label
    std::vector<Clothes> Cloth;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, TypeName);
        HM_FIELD(r, Cloth);
    }
};

class StoreInventory final : public Behaviour {
    HM_COMPONENT(StoreInventory)
public:
    // The live inventory of the shop scene; empty outside it.
    static Ref<StoreInventory> inventory;

    static constexpr int kFurnitureType = 0;  // catalogue type and product type of furniture
    static constexpr int kFirstAdOrder = 3;   // the order from which on every order shows an advertisement

    Ref<CammondController> cammondController;  // the production panel, which holds the raw-material stock
    int ProductType = 0;                       // the catalogue type shown; the scene sets the first
    std::vector<Ref<GameObject>> ProductPanel; // one product panel per catalogue type
    std::vector<Ref<GameObject>> GlowButton;   // one tab highlight per catalogue type
    std::vector<Product_Type> product_Types;   // the order catalogue: 0 furniture, others raw material
    hm::Cart cart;
    Ref<Text> TotalBillText;                   // TotalBill as a plain number
    hm::BoxObject boxObject;
    std::vector<hm::ClothType> ClothType;      // the clothes catalogue, types 1 to 4

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    bool Validate(std::string& error) const override;

    // Buttons.
    void PanelButton(int index);
    void AddToCartButton(int index);
    void PlusButton(int i);
    void SubtructButton(int i);
    void DeleteButton(int i);
    void OrderButton();
    void ClearData();

    void Addcart(int PType, int PIndex);
    // A box in the lowest free slot at a world position, unturned; null (and a
    // log line) when every slot is taken.
    ProductBox* BoxActive(int Ptype, int Pindex, int Quantity, const Vec3& Position);
    void GetValueBox();
    void DestroyBox(int i);

    // Look-ups for every behaviour; null when the kind names no product.
    const Shop_Product* Furniture(int index) const;
    const Clothes* Cloth(int type, int index) const;
    // The picture of a box's or shelf's kind (type 0 furniture, 1 to 4 clothing); "" for none.
    std::string KindSprite(int Ptype, int Pindex) const;
    bool KindExists(int Ptype, int Pindex) const;
    int TotalBillNow() const { return TotalBill; }
    int FreeSlots() const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, cammondController);
        HM_FIELD(r, ProductType);
        HM_FIELD(r, ProductPanel);
        HM_FIELD(r, GlowButton);
        HM_FIELD(r, product_Types);
        HM_FIELD(r, cart);
        HM_FIELD(r, TotalBillText);
        HM_FIELD(r, boxObject);
        HM_FIELD(r, ClothType);
        // State, read by the console.
        HM_FIELD(r, Cartcounter);
        HM_FIELD(r, TotalBill);

        HM_OP(r, PanelButton);
        HM_OP(r, AddToCartButton);
        HM_OP(r, PlusButton);
        HM_OP(r, SubtructButton);
        HM_OP(r, DeleteButton);
        HM_OP(r, OrderButton);
        HM_OP(r, ClearData);
        HM_OP(r, GetValueBox);
        HM_OP(r, DestroyBox);
    }

private:
    const Product_Type* CatalogueType(int type) const;
    bool RowInUse(int i) const;
    void ShowRowLabels(int i);
    void ShowBill();
    void Warn(const std::string& message);
    void CreditRawMaterial(int index, int quantity);

    Ref<GameManager> GM;   // taken at start
    int Cartcounter = 0;   // orders so far since the scene loaded
    int TotalBill = 0;     // currency units: the sum of the rows' prices
};

}  // namespace hm
