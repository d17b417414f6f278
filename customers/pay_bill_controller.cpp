/*
 * Runs one checkout at a time at the counter. TakeProduct fills in the bill and lays out the
 * items, ScanButton uses them up one press at a time, and Update glides a scanned item to the
 * scanner and destroys it. ScanQuantity ties these together: it is the number of laid-out items
 * left and, once lowered, the index of the next one to scan. Customer stays set from TakeProduct
 * until the paying press, and IsCompleteCircle blocks presses while an item glides.
 */
#include "customers/pay_bill_controller.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/game_manager.h"
#include "customers/customer_controller.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "interaction/object_id.h"
#include "stock/store_inventory.h"

namespace hm {

namespace {
constexpr std::string_view kPlayerTag = "Player";

// a + b held within the 32-bit range.
int SaturatingAdd(int a, int b) {
    // Widened to 64 bits before adding, so 2147483647 + 1 is clamped to 2147483647 instead of
    // overflowing.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
int SaturatingProduct(int a, int b) {
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int>(std::clamp<int64_t>(p, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

bool PayBillController::Validate(std::string& error) const {
    // Written as a negated comparison so that a NaN speed is refused too.
    if (!(speed > 0.0f)) {
        error = "speed is " + std::to_string(speed) + "; a scanned item glides only with a speed above 0";
        return false;
    }
    return true;
}

const char* PayBillController::TypeName(int type) {
    switch (type) {
        case 1: return "Dress";
        case 2: return "Shoes";
        case 3: return "Hats";
        case 4: return "Bags";
        default: return nullptr;
    }
}

bool PayBillController::Serving() const { return Live(Customer) != nullptr; }

bool PayBillController::TakeProduct(int type, int index, int Quantity, customer& c) {
    if (Serving()) return false;
    SetShown(computer, true);
    Customer = &c;
    ScanQuantity = 0;
    SetShown(BagActive, true);
    if (const char* name = TypeName(type)) SetText(buyDetail.ProductNameText, name);
    SetText(buyDetail.quantityText, "x" + std::to_string(Quantity));
    // A checkout of nothing reads no catalogue entry: no picture, no item, a bill of 0.
    const StoreInventory* store = inventory ? inventory.Get() : StoreInventory::inventory.Get();
    // Null also when there is no catalogue; the lines below then fall back to an empty picture, an
    // empty template and a bill of 0.
    const Clothes* cloth = Quantity > 0 && store ? store->Cloth(type, index) : nullptr;
    if (Image* picture = buyDetail.productImage.Get()) picture->sprite = cloth ? cloth->sprite : std::string();
    Template = cloth ? cloth->Template : Ref<GameObject>();
    // A SellPrice of 250 and a Quantity of 3 make a bill of 750. The whole Quantity is billed
    // here, however many items get laid out.
    buyDetail.TotalBill = cloth ? SaturatingProduct(cloth->SellPrice, Quantity) : 0;
    SetText(buyDetail.TotalBillText, std::to_string(buyDetail.TotalBill));
    SetShown(c.Bag, false);
    ActiveProduct(type, Quantity);
    return true;
}

// Needs Template set and ScanQuantity at 0, as TakeProduct leaves them. ScanQuantity counts the
// items really laid out: 5 items on 3 points give 3 scans. Without a template nothing is laid out
// and the first press of ScanButton pays.
void PayBillController::ActiveProduct(int Type, int quantity) {
    GameObject* item = Template.Get();
    const std::vector<Ref<Transform>>& points = Type == 1 ? ClothPosition : OtherPosition;
    for (int i = 0; i < quantity && item; ++i) {
        const auto k = static_cast<size_t>(i);
        // More items than lay-out points or slots: the rest are billed but not laid out.
        if (k >= points.size() || k >= AddObject.size() || !points[k]) break;
        const Transform& at = *points[k];
        AddObject[k] = world().Instantiate(item, at.position(), at.rotation());
        ScanQuantity += 1;
    }
}

void PayBillController::ScanButton() {
    customer* c = Live(Customer);
    if (IsCompleteCircle || !c) return;
    // Lowering the count first turns it into an index: with 3 items laid out the presses take
    // slots 2, 1 and 0, and the fourth reaches -1 and pays.
    ScanQuantity -= 1;
    Log::Info(std::to_string(ScanQuantity));
    if (ScanQuantity >= 0) {
        const auto k = static_cast<size_t>(ScanQuantity);
        GameObject* item = k < AddObject.size() ? Live(AddObject[k]) : nullptr;
        if (!item) return;
        if (AudioSource* s = ScanSound.Get()) s->Play();
        OriObject = item;
        p1 = &item->transform();
        IsCompleteCircle = true;
        Log::Info("working...");
        return;
    }
    // Every item is scanned: this press pays.
    SetShown(computer, false);
    SetShown(BagActive, false);
    SetShown(c->Bag, true);
    if (GameManager* gm = GameManager::GM.Get()) {
        gm->YourCash = SaturatingAdd(gm->YourCash, buyDetail.TotalBill);
        gm->CashUpdate(gm->YourCash);
        if (CustomerController* flow = Live(gm->Npc)) flow->PayBillDone();
    }
    c->PayBillDone();
    // Cleared last, so a TakeProduct call made from within either PayBillDone above would still be
    // refused.
    Customer = Ref<customer>();
}

void PayBillController::Update() {
    if (!IsCompleteCircle) return;
    GameObject* item = Live(OriObject);
    const Transform* to = p2.Get();
    if (!item || !to) {
        // The item or the scanner went: nothing left to glide.
        IsCompleteCircle = false;
        return;
    }
    Transform& t = item->transform();
    const Vec3 a = t.position(), b = to->position();
    // At speed 5 a frame of 0.02 s covers a tenth of the remaining way. A frame of 0.25 s would
    // give 1.25, and the clamp keeps the item from overshooting the scanner.
    const float f = std::clamp(speed * world().time().deltaTime, 0.0f, 1.0f);
    t.SetPosition(a + (b - a) * f);
    // The distance is the one before this frame's move, so the item goes on the frame after it
    // came within kArrived.
    if (Distance(a, b) < kArrived) {
        IsCompleteCircle = false;
        world().Destroy(item);
        OriObject = Ref<GameObject>();
        Log::Info(std::to_string(ScanQuantity));
    }
}

// Tested while the player stays, not just on entry, so the button also appears when a checkout
// starts with the player already inside.
void PlayerTrigger::OnTriggerStay(Collider& other) {
    const GameObject* o = other.gameObject();
    if (!o || o->tag != kPlayerTag) return;
    const hm::PayBillController* counter = Live(PayBillController);
    GameManager* gm = GameManager::GM.Get();
    if (counter && gm && counter->Serving()) SetShown(gm->UIButtons.ScanButton, true);
}

void PlayerTrigger::OnTriggerExit(Collider& other) {
    const GameObject* o = other.gameObject();
    if (!o || o->tag != kPlayerTag) return;
    if (GameManager* gm = GameManager::GM.Get()) SetShown(gm->UIButtons.ScanButton, false);
}

}  // namespace hm
