/*
 * Runs one wholesale contract at a time, from random draw to payment. wholeSaleButton draws the
 * garments and box counts, OfferButton picks one and has processing price it, ApprovelButton
 * stores that choice in the prefs, and Offercompleted counts deliveries down until the price is
 * paid. ApprovelOffer is the shared gate: drawing, selecting and approving need it at 0, counting
 * deliveries needs it at 1. GetValue rebuilds an open contract from the prefs, so whatever must
 * outlive a restart has to be written there as well as to the fields.
 */
#include "wholesale/whole_sale_system.h"

#include <cstdint>
#include <limits>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "interaction/object_id.h"
#include "stock/store_inventory.h"

namespace hm {

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// Clamps a 64-bit result into int range, so callers widen before they calculate: 2,000,000,000 +
// 500,000,000 becomes 2,147,483,647 instead of overflowing.
int Saturate(int64_t v) { return static_cast<int>(v < kIntMin ? kIntMin : v > kIntMax ? kIntMax : v); }

constexpr const char* kOfferTitles[WholeSaleSystem::kOffers] = {"Offer 1", "Offer 2", "Offer 3", "Offer 4"};
constexpr std::string_view kFirstComplete = "First Complete contract offer";
constexpr std::string_view kApproved = "Your Offer has approved";
constexpr std::string_view kCompleted = "Your Offer Completed";

}  // namespace

bool WholeSaleSystem::Validate(std::string& error) const {
    const auto four = [&](const std::vector<int>& v, const char* name) {
        if (v.size() == kOffers) return true;
        error = std::string("offer.") + name + " has " + std::to_string(v.size()) +
                " entries; it needs one per offer (4)";
        return false;
    };
    // The sizes are checked before the loop below, which indexes both bound lists without a check
    // of its own.
    if (!four(offer.quantity, "quantity") || !four(offer.MiniQuantity, "MiniQuantity") ||
        !four(offer.MaxQuantity, "MaxQuantity"))
        return false;
    for (int k = 0; k < kOffers; ++k) {
        const int lo = offer.MiniQuantity[static_cast<size_t>(k)], hi = offer.MaxQuantity[static_cast<size_t>(k)];
        const std::string at = "[" + std::to_string(k) + "]";
        if (lo < 1) {
            error = "offer.MiniQuantity" + at + " is " + std::to_string(lo) + "; an offer is at least 1 box";
            return false;
        }
        // The upper bound is excluded from the draw, so 2 and 3 always give 2 boxes, while 3 and 3
        // would leave no number to draw.
        if (lo >= hi) {
            error = "offer.MiniQuantity" + at + " is " + std::to_string(lo) + ", not below offer.MaxQuantity" + at +
                    " (" + std::to_string(hi) + "); the upper bound is never drawn";
            return false;
        }
    }
    return true;
}

// The restore runs at creation, on an object that is always active, so an
// approved offer is known before any unload whether or not the tab was opened.
void WholeSaleSystem::Awake() { GetValue(); }

// Prefers the scene's own reference and falls back on the global one. The result can still be
// null, so each caller tests it.
StoreInventory* WholeSaleSystem::Inventory() const {
    if (StoreInventory* s = Live(inventory)) return s;
    return StoreInventory::inventory.Get();
}

std::string WholeSaleSystem::Picture(int type, int index) const {
    const StoreInventory* s = Inventory();
    const Clothes* c = s ? s->Cloth(type, index) : nullptr;
    return c ? c->sprite : std::string();
}

// The type number indexes ClothType directly, with no shift by one: type 4 needs at least five
// entries. An unknown type or an absent catalogue counts as 0 garments.
int WholeSaleSystem::GarmentsOf(int type) const {
    const StoreInventory* s = Inventory();
    if (!s || type < 0 || type >= static_cast<int>(s->ClothType.size())) return 0;
    return static_cast<int>(s->ClothType[static_cast<size_t>(type)].Cloth.size());
}

// Outside 1..4 the answer is 0, which is also a real garment index, so callers must check the type
// themselves.
int WholeSaleSystem::Drawn(int type) const {
    switch (type) {
        case 1: return clothIndex;
        case 2: return shoesIndex;
        case 3: return HatIndex;
        case 4: return BagIndex;
        default: return 0;
    }
}

void WholeSaleSystem::Warn(std::string_view message) {
    GameManager* gm = GameManager::GM.Get();
    if (!gm) return;
    SetText(gm->WarringText, message);
    SetShown(gm->WarringImage, true);
}

static void SetSprite(const Ref<Image>& image, const std::string& sprite) {
    if (Image* i = image.Get()) i->sprite = sprite;
}

void WholeSaleSystem::GetValue() {
    Prefs& prefs = world().prefs();
    ApprovelOffer = prefs.GetInt(keys::ApprovelOffer, 0);
    // A damaged flag is reset in the field only; the saved value stays as it was until an approval
    // or a completion writes it.
    if (ApprovelOffer != 1) {
        if (ApprovelOffer != 0)
            Log::Warning("WholeSaleSystem: saved ApprovelOffer = " + std::to_string(ApprovelOffer) +
                         " is neither 0 nor 1; read as 0 (no open offer)");
        ApprovelOffer = 0;
        return;
    }
    const int s = prefs.GetInt(keys::SelectOffer, 0);
    const int i = prefs.GetInt(keys::ClotheTypeIndex, 0);
    const int q = prefs.GetInt(keys::AprrovelQuantity, 0);
    // Restored as saved; a damaged garment or count is named, so the player's report can be read.
    const StoreInventory* store = Inventory();
    if (store && !store->Cloth(s, i))
        Log::Warning("WholeSaleSystem: saved SelectOffer = " + std::to_string(s) + ", clotheTypeIndex = " +
                     std::to_string(i) + " names no garment; no box can fill this offer");
    if (q <= 0)
        Log::Warning("WholeSaleSystem: saved AprrovelQuantity = " + std::to_string(q) +
                     " leaves nothing to deliver; the next unload completes the offer");
    // Set before ShipOffer below, which copies this field into the shipment display. The price is
    // not loaded here: Offercompleted reads it from the prefs when it pays.
    ApprovelQuantity = q;
    SetShown(SideImage, true);
    SetText(QuantityText, std::to_string(q));
    SetSprite(Image, Picture(s, i));
    SetShown(offer.ApprovelButton, false);
    SetShown(OfferApprovedIamge, true);
    ShipOffer(s, i);
}

void WholeSaleSystem::wholeSaleButton() {
    if (ApprovelOffer != 0) return;
    Random& rnd = world().random();
    // With 6 garments in a type, the draw gives an index from 0 to 5.
    clothIndex = rnd.Range(0, GarmentsOf(1));
    shoesIndex = rnd.Range(0, GarmentsOf(2));
    HatIndex = rnd.Range(0, GarmentsOf(3));
    BagIndex = rnd.Range(0, GarmentsOf(4));
    for (size_t k = 0; k < offer.quantity.size(); ++k) {
        // A missing lower bound counts as 1 and a missing upper bound as lo + 1, which leaves lo
        // as the single possible draw.
        const int lo = k < offer.MiniQuantity.size() ? offer.MiniQuantity[k] : 1;
        const int hi = k < offer.MaxQuantity.size() ? offer.MaxQuantity[k] : lo + 1;
        offer.quantity[k] = rnd.Range(lo, hi);
    }
}

void WholeSaleSystem::OfferButton(int index) {
    if (ApprovelOffer != 0) {
        Warn(kFirstComplete);
        return;
    }
    if (index < 0 || index >= kOffers || index >= static_cast<int>(offer.quantity.size())) return;
    // Buttons count from 0 and clothing types from 1: button 2 selects type 3, whose garment is
    // HatIndex.
    SelectOffer = index + 1;
    TypeIndex = Drawn(SelectOffer);
    SetText(offer.OfferText, kOfferTitles[index]);
    // Must follow the two assignments above, because processing takes the garment from SelectOffer
    // and TypeIndex and uses its argument only to find the box count.
    processing(index);
    SetShown(offer.ApprovelButton, true);
}

void WholeSaleSystem::processing(int index) {
    if (index < 0 || index >= static_cast<int>(offer.quantity.size())) return;
    SetShown(offerPanel, true);
    SetSprite(offer.image, Picture(SelectOffer, TypeIndex));
    Quantity = offer.quantity[static_cast<size_t>(index)];
    const StoreInventory* s = Inventory();
    const Clothes* c = s ? s->Cloth(SelectOffer, TypeIndex) : nullptr;
    // Widened before multiplying, so a huge order saturates. 12 boxes at 250 give a price of 3000
    // and a shown Cost of 2700; a garment missing from the catalogue prices the offer at 0.
    offer.price = Saturate(static_cast<int64_t>(Quantity) * (c ? c->BoxPrice : 0));
    SetText(offer.PriceText, std::to_string(offer.price));
    offer.Cost = Saturate(static_cast<int64_t>(offer.price) - kCostMargin);
    SetText(offer.CostText, std::to_string(offer.Cost));
    SetText(offer.QuantityText, std::to_string(Quantity));
}

void WholeSaleSystem::ApprovelButton() {
    // Nothing selected, nothing to deliver, or one approved already: nothing happens.
    if (ApprovelOffer != 0 || SelectOffer < 1 || SelectOffer > kOffers || Quantity <= 0) return;
    ApprovelQuantity = Quantity;
    Prefs& prefs = world().prefs();
    prefs.SetInt(keys::SelectOffer, SelectOffer);
    prefs.SetInt(keys::ClotheTypeIndex, TypeIndex);
    prefs.SetInt(keys::AprrovelQuantity, ApprovelQuantity);
    // Payment uses this saved price, so a contract finished after a restart pays what was agreed,
    // even if BoxPrice has changed since.
    prefs.SetInt(keys::OfferPrice, offer.price);
    ApprovelOffer = 1;
    // Written after the contract's details, since GetValue reads those only when this flag is 1.
    prefs.SetInt(keys::ApprovelOffer, 1);
    SetShown(SideImage, true);
    SetText(QuantityText, std::to_string(ApprovelQuantity));
    SetSprite(Image, Picture(SelectOffer, TypeIndex));
    ShipOffer(SelectOffer, TypeIndex);
    SetShown(offer.ApprovelButton, false);
    SetShown(OfferApprovedIamge, true);
    Warn(kApproved);
    // LoadTruck sets TruckArrived once a loaded truck reaches the unloading point; from then on
    // approvals no longer open the hint panel.
    if (prefs.GetInt(keys::TruckArrived, 0) == 0) {
        SetShown(ship.Indication, true);
        SetShown(TutorialPanel, true);
    }
    if (GameManager* gm = GameManager::GM.Get()) gm->ShowGamePlayAd();
}

// Shows the count held in ApprovelQuantity at the time of the call, so callers set that first.
void WholeSaleSystem::ShipOffer(int type, int index) {
    SetShown(ship.Canvas, true);
    SetShown(ship.Indication, true);
    ship.quantity = ApprovelQuantity;
    SetSprite(ship.image, Picture(type, index));
    SetText(ship.quantityText, std::to_string(ship.quantity));
    SetShown(ship.GreenObject, true);
}

void WholeSaleSystem::Offercompleted(int quantity) {
    // Only an approved offer counts deliveries; an unload after completion,
    // or before any approval, pays nothing.
    if (ApprovelOffer != 1 || quantity <= 0) return;
    // With 10 boxes left, unloading 4 saves 6 and returns below; unloading 7 more gives -1, which
    // completes the offer just as 0 would. Surplus boxes add nothing to the payment.
    ApprovelQuantity = Saturate(static_cast<int64_t>(ApprovelQuantity) - quantity);
    Prefs& prefs = world().prefs();
    if (ApprovelQuantity > 0) {
        SetText(QuantityText, std::to_string(ApprovelQuantity));
        prefs.SetInt(keys::AprrovelQuantity, ApprovelQuantity);
        return;
    }
    if (GameManager* gm = GameManager::GM.Get()) {
        // The saved price is paid once and in full, whatever the number of trips; the cash total
        // saturates at the int limit.
        gm->YourCash = Saturate(static_cast<int64_t>(gm->YourCash) + prefs.GetInt(keys::OfferPrice, 0));
        gm->CashUpdate(gm->YourCash);
    }
    Warn(kCompleted);
    ApprovelOffer = 0;
    // Clearing the flag is enough to close the contract: the saved garment, count and price stay
    // behind, ignored until the next approval overwrites them.
    prefs.SetInt(keys::ApprovelOffer, 0);
    SetShown(ship.Canvas, false);
    SetShown(ship.Indication, false);
    SetShown(OfferApprovedIamge, false);
    SetShown(SideImage, false);
    SetShown(ship.GreenObject, false);
}

}  // namespace hm
