/*
 * Runs the shop computer's cart and the register of box slots. Addcart fills a row or passes a
 * repeat to PlusButton, and each step moves the row's Price and TotalBill by the same amount, so
 * the bill stays the sum of the rows. OrderButton checks cash and free slots before it changes
 * anything, then turns raw-material rows into stock and furniture rows into boxes through
 * BoxActive, and empties the cart with ClearData. BoxActive and DestroyBox write each slot change
 * to the saved keys, from which Start rebuilds the boxes through GetValueBox. Rows are indexed in
 * many parallel arrays without size checks, which relies on the lengths Validate demands.
 */
#include "stock/store_inventory.h"

#include <cstdint>
#include <limits>
#include <string>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "stock/product_box.h"

namespace hm {

Ref<StoreInventory> StoreInventory::inventory;

namespace {

// Held as 64 bits so that comparisons with a widened sum stay in 64 bits; CreditRawMaterial also
// uses it as the ceiling for saved stock.
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// a + b when it stays a 32-bit int; a step past the range is refused, never wrapped.
bool AddFits(int a, int b, int& out) {
    // One operand is widened before the addition, so the sum itself can't overflow: 2147483647 + 1
    // gives 2147483648, which fails the test below. On refusal out is left untouched.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > kIntMax || sum < std::numeric_limits<int32_t>::min()) return false;
    out = static_cast<int>(sum);
    return true;
}

// The tutorial, through the live game manager; null when there is none.
TutorialController* Tutorial() {
    GameManager* gm = GameManager::GM.Get();
    return gm ? gm->tutorial.Get() : nullptr;
}

void AskTutorial(int step) {
    if (TutorialController* t = Tutorial()) t->Tutorial(step);
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

// Bounds-checked element access: a negative index, such as the -1 of a freed row, or one past the
// end gives null. The pointer refers into the vector and is valid only until that vector is
// resized or replaced.
template <class T>
const T* At(const std::vector<T>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

// ---- creation

void StoreInventory::Awake() {
    // The first instance to wake keeps the place; a second one leaves it alone.
    if (!inventory) inventory = this;
}

void StoreInventory::Start() {
    GM = GameManager::GM;
    GetValueBox();
}

void StoreInventory::OnDestroy() {
    // Only the registered instance clears the reference, so destroying a duplicate doesn't take
    // the live inventory away from its users.
    if (inventory.Get() == this) inventory = Ref<StoreInventory>();
}

// Stops at the first broken rule and describes it in error. The order matters: array lengths are
// compared before later loops index by them.
bool StoreInventory::Validate(std::string& error) const {
    const size_t rows = cart.BarImage.size();
    const auto same = [&](size_t n, const char* name) {
        if (n == rows) return true;
        error = std::string("cart.") + name + " has " + std::to_string(n) + " entries; cart.BarImage has " +
                std::to_string(rows) + " rows and every cart array needs one per row";
        return false;
    };
    // NameText alone may be empty, and Addcart tests for that before writing a name. Every other
    // cart array is indexed by row with no further check.
    if (!same(cart.ProductSprite.size(), "ProductSprite") || !same(cart.Lock.size(), "Lock") ||
        !same(cart.TypeIndex.size(), "TypeIndex") || !same(cart.ProductIndex.size(), "ProductIndex") ||
        !same(cart.Quantity.size(), "Quantity") || !same(cart.Price.size(), "Price") ||
        !same(cart.QuantityText.size(), "QuantityText") || !same(cart.PriceText.size(), "PriceText") ||
        (!cart.NameText.empty() && !same(cart.NameText.size(), "NameText")))
        return false;
    const size_t types = product_Types.size();
    // PanelButton checks its index against product_Types only and then uses it on both of these
    // arrays, so the three lengths must agree.
    if (ProductPanel.size() != types || GlowButton.size() != types) {
        error = "ProductPanel and GlowButton need one entry per catalogue type (product_Types has " +
                std::to_string(types) + ")";
        return false;
    }
    for (size_t t = 0; t < types; ++t) {
        // A pack of zero or less would make PlusButton raise the price without adding units, and
        // would break SubtructButton's test for the last pack.
        if (product_Types[t].Quantity <= 0) {
            error = "product_Types[" + std::to_string(t) + "].Quantity is " +
                    std::to_string(product_Types[t].Quantity) + "; a pack holds at least one unit";
            return false;
        }
        for (size_t p = 0; p < product_Types[t]._Products.size(); ++p)
            if (product_Types[t]._Products[p].Price < 0) {
                error = "product_Types[" + std::to_string(t) + "]._Products[" + std::to_string(p) +
                        "].Price is negative";
                return false;
            }
    }
    // An entry with no sprite id passes; any other id must match one in SpriteIds() exactly.
    const auto knownSprite = [](const std::string& id) {
        if (id.empty()) return true;
        for (const auto& known : SpriteIds())
            if (known == id) return true;
        return false;
    };
    for (size_t t = 0; t < types; ++t)
        for (size_t p = 0; p < product_Types[t]._Products.size(); ++p)
            if (!knownSprite(product_Types[t]._Products[p].sprite)) {
                error = "product_Types[" + std::to_string(t) + "]._Products[" + std::to_string(p) +
                        "].sprite: unknown sprite \"" + product_Types[t]._Products[p].sprite + "\"";
                return false;
            }
    for (size_t t = 0; t < ClothType.size(); ++t)
        for (size_t c = 0; c < ClothType[t].Cloth.size(); ++c)
            if (!knownSprite(ClothType[t].Cloth[c].sprite)) {
                error = "ClothType[" + std::to_string(t) + "].Cloth[" + std::to_string(c) +
                        "].sprite: unknown sprite \"" + ClothType[t].Cloth[c].sprite + "\"";
                return false;
            }
    // A template that isn't set passes here; only one that is set but lacks the component is
    // refused. BoxActive and GetValueBox therefore test the spawned box again.
    if (const GameObject* box = boxObject.Template.Get(); box && !box->GetComponent<ProductBox>()) {
        error = "boxObject.Template " + box->name() + " carries no ProductBox";
        return false;
    }
    if (const CammondController* panel = cammondController.Get()) {
        // The panel's recipes follow the clothes catalogue, and every raw material has a counter.
        if (panel->rawMaterial.size() != ClothType.size()) {
            error = "cammondController.rawMaterial has " + std::to_string(panel->rawMaterial.size()) +
                    " recipe records; ClothType has " + std::to_string(ClothType.size()) + " types";
            return false;
        }
        for (size_t t = 0; t < ClothType.size(); ++t)
            if (panel->rawMaterial[t].RawIndex0.size() != ClothType[t].Cloth.size()) {
                error = "cammondController.rawMaterial[" + std::to_string(t) + "].RawIndex0 has " +
                        std::to_string(panel->rawMaterial[t].RawIndex0.size()) + " recipes; ClothType[" +
                        std::to_string(t) + "] has " + std::to_string(ClothType[t].Cloth.size()) + " garments";
                return false;
            }
        // Starts at 1 because type 0 is furniture, which has no counter. Each other type is
        // compared with the same counter array, since a raw material is credited by its product
        // index alone.
        for (size_t t = 1; t < types; ++t)
            if (product_Types[t]._Products.size() > panel->RawMaterialQuantity.size()) {
                error = "product_Types[" + std::to_string(t) + "] has " +
                        std::to_string(product_Types[t]._Products.size()) +
                        " raw materials; cammondController.RawMaterialQuantity counts only " +
                        std::to_string(panel->RawMaterialQuantity.size());
                return false;
            }
    }
    // This also rejects an empty catalogue, because no ProductType is in range when there are zero
    // types.
    if (ProductType < 0 || ProductType >= static_cast<int>(types)) {
        error = "ProductType " + std::to_string(ProductType) + " is no catalogue type";
        return false;
    }
    return true;
}

// ---- look-ups

const Product_Type* StoreInventory::CatalogueType(int type) const { return At(product_Types, type); }

const Shop_Product* StoreInventory::Furniture(int index) const {
    const Product_Type* t = CatalogueType(kFurnitureType);
    return t ? At(t->_Products, index) : nullptr;
}

const Clothes* StoreInventory::Cloth(int type, int index) const {
    // Type 0 is refused before the look-up, so garments entered under ClothType[0] are never
    // returned.
    if (type == kFurnitureType) return nullptr;
    // The hm:: prefix is needed because the member vector ClothType hides the struct of the same
    // name inside this class.
    const hm::ClothType* t = At(ClothType, type);
    return t ? At(t->Cloth, index) : nullptr;
}

bool StoreInventory::KindExists(int Ptype, int Pindex) const {
    // Type 0 is looked up in the order catalogue and other types in the clothes catalogue. That
    // differs from a cart row, where type 1 and up means a raw material in product_Types; the two
    // numberings must not be mixed.
    return Ptype == kFurnitureType ? Furniture(Pindex) != nullptr : Cloth(Ptype, Pindex) != nullptr;
}

std::string StoreInventory::KindSprite(int Ptype, int Pindex) const {
    if (Ptype == kFurnitureType) {
        const Shop_Product* p = Furniture(Pindex);
        return p ? p->sprite : std::string();
    }
    const Clothes* c = Cloth(Ptype, Pindex);
    return c ? c->sprite : std::string();
}

int StoreInventory::FreeSlots() const {
    int free = 0;
    // Counts from the flags rather than from Count: flags 1, 0, 1, 0 give 2 free slots.
    for (int flag : boxObject.IsBoxActive) free += flag == 0 ? 1 : 0;
    return free;
}

// ---- the shop screen

void StoreInventory::PanelButton(int index) {
    const int types = static_cast<int>(product_Types.size());
    if (index < 0 || index >= types) {
        Log::Warning("StoreInventory.PanelButton(" + std::to_string(index) + "): the catalogue has " +
                     std::to_string(types) + " types; nothing changes");
        return;
    }
    // The old tab is hidden before the new one is shown, so pressing the current tab again leaves
    // it visible. With the steps swapped it would vanish.
    if (ProductType >= 0 && ProductType < types) {
        SetShown(GlowButton[static_cast<size_t>(ProductType)], false);
        SetShown(ProductPanel[static_cast<size_t>(ProductType)], false);
    }
    ProductType = index;
    SetShown(GlowButton[static_cast<size_t>(index)], true);
    SetShown(ProductPanel[static_cast<size_t>(index)], true);
    if (index == 1) AskTutorial(9);
}

// The index counts within the tab on show, so the product it names depends on the last PanelButton
// call.
void StoreInventory::AddToCartButton(int index) { Addcart(ProductType, index); }

void StoreInventory::ShowBill() { SetText(TotalBillText, std::to_string(TotalBill)); }

void StoreInventory::ShowRowLabels(int i) {
    // Callers must have checked the row; nothing here guards the index.
    const auto row = static_cast<size_t>(i);
    SetText(cart.QuantityText[row], std::to_string(cart.Quantity[row]));
    SetText(cart.PriceText[row], "$" + std::to_string(cart.Price[row]));
}

void StoreInventory::Addcart(int PType, int PIndex) {
    const Product_Type* type = CatalogueType(PType);
    const Shop_Product* product = type ? At(type->_Products, PIndex) : nullptr;
    if (!product) {
        Log::Warning("StoreInventory.Addcart(" + std::to_string(PType) + ", " + std::to_string(PIndex) +
                     "): no such product in the catalogue; nothing changes");
        return;
    }
    const int pack = type->Quantity;
    const int price = product->Price;
    const int rows = cart.Rows();
    // A full cart takes nothing, not even more of a product it holds.
    if (cart.Counter >= 0 && cart.Counter < rows) {
        // With Counter rows in use, the first free row can lie no further than index Counter, so
        // the walk ends there. With rows 0 and 1 taken, Counter is 2 and row 2 is the last one
        // looked at.
        for (int i = 0; i < rows && i <= cart.Counter; ++i) {
            const auto row = static_cast<size_t>(i);
            SetShown(GM ? GM->UIPanels.NotificationImage : Ref<GameObject>(), true);
            if (cart.Lock[row] == 0) {
                // The new bill is worked out before any field is written, so a refusal leaves the
                // row free and the counters unchanged.
                int bill = 0;
                if (!AddFits(TotalBill, price, bill)) break;  // the bill would pass the int range
                cart.Lock[row] = 1;
                cart.TypeIndex[row] = PType;
                cart.ProductIndex[row] = PIndex;
                cart.Quantity[row] = pack;
                cart.Counter += 1;
                // Goes up with each filled row and isn't lowered by DeleteButton, because
                // OrderButton uses it as the limit of its walk. Only ClearData resets it.
                cart.TotalProducts += 1;
                SetShown(cart.BarImage[row], true);
                if (Image* picture = cart.ProductSprite[row].Get()) picture->sprite = product->sprite;
                if (!cart.NameText.empty()) SetText(cart.NameText[row], product->Name);
                cart.Price[row] = price;
                ShowRowLabels(i);
                TotalBill = bill;
                ShowBill();
                SetShown(cart.OrderButton, true);
                SetShown(cart.ClearButton, true);
                SetShown(cart.CartImage, true);
                if (PType == 1)
                    if (TutorialController* t = Tutorial()) t->AdToCartTutorial();
                break;
            }
            if (cart.TypeIndex[row] == PType && cart.ProductIndex[row] == PIndex) {
                // Adds one more pack and its price to the row, with the range checks done there.
                PlusButton(i);
                break;
            }
        }
    }
    AskTutorial(2);
}

bool StoreInventory::RowInUse(int i) const {
    if (i < 0 || i >= cart.Rows()) return false;
    const auto row = static_cast<size_t>(i);
    // The type is tested before product_Types is indexed with it; && keeps a freed row's -1 from
    // reaching the subscript. Callers may index both catalogue levels directly once this returns
    // true.
    return cart.Lock[row] == 1 && CatalogueType(cart.TypeIndex[row]) &&
           At(product_Types[static_cast<size_t>(cart.TypeIndex[row])]._Products, cart.ProductIndex[row]);
}

void StoreInventory::PlusButton(int i) {
    if (!RowInUse(i)) return;  // a freed row, or no row at all
    const auto row = static_cast<size_t>(i);
    const Product_Type& type = product_Types[static_cast<size_t>(cart.TypeIndex[row])];
    const int price = type._Products[static_cast<size_t>(cart.ProductIndex[row])].Price;
    // The three sums go into locals first, so row and bill change together or not at all. With a
    // pack of 10 at 50, a row of 10 units at 50 becomes 20 units at 100, and the bill rises by 50.
    int quantity = 0, rowPrice = 0, bill = 0;
    // A step that would pass the int range is refused whole.
    if (!AddFits(cart.Quantity[row], type.Quantity, quantity) || !AddFits(cart.Price[row], price, rowPrice) ||
        !AddFits(TotalBill, price, bill)) {
        Log::Info("StoreInventory: row " + std::to_string(i) + " is at its largest; nothing is added");
        return;
    }
    cart.Quantity[row] = quantity;
    cart.Price[row] = rowPrice;
    TotalBill = bill;
    ShowRowLabels(i);
    ShowBill();
}

void StoreInventory::SubtructButton(int i) {
    if (!RowInUse(i)) return;
    const auto row = static_cast<size_t>(i);
    const Product_Type& type = product_Types[static_cast<size_t>(cart.TypeIndex[row])];
    const int price = type._Products[static_cast<size_t>(cart.ProductIndex[row])].Price;
    // With a pack of 10, a row of 20 drops to 10, and the next press is refused because 10 - 10 is
    // 0. Removing the last pack is DeleteButton's work.
    if (static_cast<int64_t>(cart.Quantity[row]) - type.Quantity <= 0) return;  // one pack is the least
    cart.Quantity[row] -= type.Quantity;
    cart.Price[row] -= price;
    TotalBill -= price;
    ShowRowLabels(i);
    ShowBill();
}

void StoreInventory::DeleteButton(int i) {
    // Tests Lock alone instead of RowInUse, so a locked row can be removed even if its indexes
    // name no product. Since Lock is cleared below, a second press can't take the price off the
    // bill twice.
    if (i < 0 || i >= cart.Rows() || cart.Lock[static_cast<size_t>(i)] != 1) return;
    const auto row = static_cast<size_t>(i);
    SetShown(cart.BarImage[row], false);
    TotalBill -= cart.Price[row];
    ShowBill();
    cart.TypeIndex[row] = -1;
    cart.ProductIndex[row] = -1;
    cart.Lock[row] = 0;
    // Quantity and Price keep their values until the row is filled again.
    cart.Counter -= 1;
    if (cart.Counter == 0) {
        SetShown(cart.ClearButton, false);
        SetShown(cart.OrderButton, false);
        SetShown(cart.CartImage, false);
    }
}

void StoreInventory::Warn(const std::string& message) {
    if (!GM) return;
    SetText(GM->WarringText, message);
    SetShown(GM->WarringImage, true);
}

void StoreInventory::CreditRawMaterial(int index, int quantity) {
    // The panel's stock, label and saved key; without a panel (or for an index
    // it has no counter for) the saved key alone, so an order never loses its material.
    if (CammondController* panel = cammondController.Get(); panel && panel->IsRawMaterial(index)) {
        panel->AddRawMaterial(index, quantity);
        return;
    }
    Log::Warning("StoreInventory: raw material " + std::to_string(index) +
                 " has no counter on the production panel; only its saved stock is raised");
    const std::string key = keys::Indexed(keys::RawMaterial, {index});
    int stock = 0;
    // Unlike a cart step, stock that would overflow is capped, since the order is already paid:
    // 2147483640 saved plus 10 is stored as 2147483647.
    if (!AddFits(world().prefs().GetInt(key, 0), quantity, stock)) stock = static_cast<int>(kIntMax);
    world().prefs().SetInt(key, stock);
}

void StoreInventory::OrderButton() {
    const int rows = cart.Rows();
    // TotalProducts, not Counter, limits the walk, because deletions leave gaps. Fill rows 0, 1
    // and 2, then delete row 0: Counter is 2, but TotalProducts is still 3, so row 2 is reached.
    const int walked = cart.TotalProducts < rows ? cart.TotalProducts : rows;
    int furnitureRows = 0, usedRows = 0;
    for (int i = 0; i < walked; ++i) {
        if (!RowInUse(i)) continue;
        ++usedRows;
        if (cart.TypeIndex[static_cast<size_t>(i)] == kFurnitureType) ++furnitureRows;
    }
    if (usedRows == 0) return;  // an empty cart orders nothing and counts toward no advertisement
    if (!GM) {
        Log::Warning("StoreInventory.OrderButton: no game manager holds the cash; nothing is ordered");
        return;
    }
    // Cash equal to the bill is enough. This check and the one for room come before the first
    // change, so a refused order leaves cart and cash as they were.
    if (GM->YourCash < TotalBill) {
        SetShown(GM->UIPanels.NotCashPanel, true);
        return;
    }
    // Each furniture row becomes one box whatever its quantity, so rows are compared with free
    // slots. Raw materials need no slot.
    const int free = FreeSlots();
    if (furnitureRows > free) {
        Warn("No room for " + std::to_string(furnitureRows) + " more boxes: throw some away first");
        return;
    }
    // Must come before ClearData, which sets TotalBill to 0.
    GM->YourCash -= TotalBill;
    GM->CashUpdate(GM->YourCash);

    // The boxes of one order stand side by side (Spacing apart) from the delivery point.
    const Transform* point = boxObject.SpwanPosition.Get();
    // Without a delivery point, boxes are laid out from the world origin with no rotation.
    const Vec3 origin = point ? point->position() : Vec3(0.0f);
    const Quat frame = point ? point->rotation() : QuatIdentity();
    int delivered = 0;
    for (int i = 0; i < walked; ++i) {
        if (!RowInUse(i)) continue;
        const auto row = static_cast<size_t>(i);
        if (cart.TypeIndex[row] != kFurnitureType) {
            CreditRawMaterial(cart.ProductIndex[row], cart.Quantity[row]);
        } else {
            cart.Lock[row] = 0;
            SetShown(cart.BarImage[row], false);
            // delivered counts boxes, not rows, so raw-material rows leave no gap. With a Spacing
            // of (1, 0, 0) the first box stands at the point and the third 2 m along the point's
            // own x axis. The rotation turns the offset only; BoxActive spawns the box unturned.
            const Vec3 at = origin + frame * (boxObject.Spacing * static_cast<float>(delivered));
            BoxActive(kFurnitureType, cart.ProductIndex[row], cart.Quantity[row], at);
            ++delivered;
        }
    }
    // The two notes share one place: the order's replaces a fading "added" note.
    SetShown(GM->UIPanels.NotificationImage, false);
    SetShown(GM->UIPanels.BuySuccessfully, true);
    ClearData();
    AskTutorial(3);
    AskTutorial(11);
    // With kFirstAdOrder at 3, the first two completed orders raise Cartcounter to 1 and then 2.
    // The third finds 2 >= 2 and shows the advertisement, and since the counter then stays at 2,
    // so does each later order. Refused orders return earlier and don't count.
    if (Cartcounter >= kFirstAdOrder - 1) GM->ShowGamePlayAd();
    else Cartcounter += 1;
}

// Serves both the clear button and the end of an order. No cash is given back, because only
// OrderButton takes any. All rows are reset, whether in use or not.
void StoreInventory::ClearData() {
    SetShown(cart.OrderButton, false);
    SetShown(cart.ClearButton, false);
    SetShown(cart.CartImage, false);
    TotalBill = 0;
    cart.Counter = 0;
    cart.TotalProducts = 0;
    ShowBill();
    for (int i = 0; i < cart.Rows(); ++i) {
        const auto row = static_cast<size_t>(i);
        cart.Lock[row] = 0;
        cart.Price[row] = 0;
        cart.Quantity[row] = 0;
        cart.TypeIndex[row] = -1;
        cart.ProductIndex[row] = -1;
        SetShown(cart.BarImage[row], false);
    }
}

// ---- box slots

ProductBox* StoreInventory::BoxActive(int Ptype, int Pindex, int Quantity, const Vec3& Position) {
    auto& flags = boxObject.IsBoxActive;
    for (size_t i = 0; i < flags.size(); ++i) {
        // Taking the first clear flag means slots freed by DestroyBox are used again, lowest
        // first.
        if (flags[i] != 0) continue;
        GameObject* box = world().Instantiate(boxObject.Template.Get(), Position, QuatIdentity());
        ProductBox* contents = box ? box->GetComponent<ProductBox>() : nullptr;
        if (!contents) {
            Log::Warning("StoreInventory.BoxActive: boxObject.Template carries no ProductBox; no box is delivered");
            if (box) world().Destroy(box);
            return nullptr;
        }
        // The slot is claimed only once the box is known to hold a ProductBox, so a failed spawn
        // leaves the flags, Count and saved keys unchanged.
        flags[i] = 1;
        boxObject.Count += 1;
        const int slot = static_cast<int>(i);
        // The slot number links the box, its flag and its saved key, and it is the number
        // DestroyBox needs to release them.
        contents->SetValue(slot, Ptype, Pindex, Quantity);
        world().prefs().SetInt(keys::Indexed(keys::IsBoxSpwan, {slot}), 1);
        world().prefs().SetInt(std::string(keys::BoxCount), boxObject.Count);
        return contents;
    }
    Log::Warning("StoreInventory.BoxActive: all " + std::to_string(flags.size()) +
                 " box slots are taken; no box is made");
    return nullptr;
}

// Meant to run once on a fresh scene: it spawns a box for each saved flag without looking for
// boxes already standing.
void StoreInventory::GetValueBox() {
    World& w = world();
    const std::string countKey(keys::BoxCount);
    const int saved = w.prefs().GetInt(countKey, 0);
    int count = 0;
    auto& flags = boxObject.IsBoxActive;
    for (size_t i = 0; i < flags.size(); ++i) {
        const int slot = static_cast<int>(i);
        const std::string key = keys::Indexed(keys::IsBoxSpwan, {slot});
        // A slot that was never saved reads as 0 and so is free.
        const int flag = w.prefs().GetInt(key, 0);
        if (flag != 0 && flag != 1)
            Log::Warning("StoreInventory: saved " + key + " = " + std::to_string(flag) +
                         " is no slot flag (0 or 1); the slot is taken as free");
        flags[i] = flag == 1 ? 1 : 0;
        if (flags[i] == 0) continue;
        GameObject* box = w.Instantiate(boxObject.Template.Get());
        ProductBox* contents = box ? box->GetComponent<ProductBox>() : nullptr;
        if (!contents) {
            if (box) w.Destroy(box);
            // Only the flag in memory is cleared. The saved slot key stays 1, so a later load
            // tries this slot again unless the key is rewritten first.
            flags[i] = 0;
            continue;
        }
        contents->GetValuePref(slot);
        ++count;
    }
    // The flags are the truth: Count is the number of boxes that came back.
    if (count != saved)
        Log::Warning("StoreInventory: saved " + countKey + " = " + std::to_string(saved) + " but " +
                     std::to_string(count) + " box slots are taken; " + countKey + " is saved as " +
                     std::to_string(count));
    boxObject.Count = count;
    w.prefs().SetInt(countKey, count);
}

// Releases the slot only; no GameObject is destroyed here, so removing the box itself is up to the
// caller.
void StoreInventory::DestroyBox(int i) {
    auto& flags = boxObject.IsBoxActive;
    if (i < 0 || i >= static_cast<int>(flags.size())) return;
    // Count drops only if the flag was set, so a repeated call for the same slot doesn't lower it
    // twice.
    if (flags[static_cast<size_t>(i)] != 0) {
        flags[static_cast<size_t>(i)] = 0;
        boxObject.Count -= 1;
        world().prefs().SetInt(std::string(keys::BoxCount), boxObject.Count);
    }
    // Written even when the flag was already clear, which also resets a saved 1 left by a box that
    // failed to come back in GetValueBox.
    world().prefs().SetInt(keys::Indexed(keys::IsBoxSpwan, {i}), 0);
}

}  // namespace hm
