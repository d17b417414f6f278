#include "interaction/pick_up_handler.h"

#include <algorithm>

#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm {

namespace {

// The fraction of the way left that one step covers: rate x step, 0 to 1.
float StepFraction(float rate, float step) { return std::clamp(rate * step, 0.0f, 1.0f); }

// Moves and turns toward the target by the step's fractions; true when the
// object started this step closer than `snap` (measured before the move).
bool StepToward(Transform& t, const Transform& target, float move, float turn, float snap) {
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    const Vec3 h = target.position();
    const Quat r = target.rotation();
    const bool arrived = Distance(p, h) < snap;
    // A normalised linear blend, along the short way round.
    const Quat to = glm::dot(q, r) < 0.0f ? -r : r;
    t.SetPositionAndRotation(p + (h - p) * move, glm::normalize(glm::lerp(q, to, turn)));
    return arrived;
}

void SetBodyHeld(GameObject* o, bool held) {
    if (auto* c = o->GetComponent<Collider>()) c->SetEnabled(!held);
    if (auto* body = o->GetComponent<Rigidbody>()) body->SetKinematic(held);
}

}  // namespace

bool PickUpHandler::Validate(std::string& error) const {
    if (!(pickupObjects.speed > 0.0f)) {
        error = "pickupObjects.speed is " + std::to_string(pickupObjects.speed) +
                "; a picked-up box would never reach the hand (it must be above 0)";
        return false;
    }
    if (!(pickupObjects.rotateSpeed >= 0.0f)) {
        error = "pickupObjects.rotateSpeed is " + std::to_string(pickupObjects.rotateSpeed) + "; it must be 0 or more";
        return false;
    }
    return true;
}

void PickUpHandler::Start() {
    GM = GameManager::GM;
    if (GameManager* gm = GM.Get()) placeHolder = gm->placeHolder;
    inventory = StoreInventory::inventory;
}

ObjectPlaceController* PickUpHandler::Placement() {
    if (!placeHolder && GM) placeHolder = GM->placeHolder;
    return Live(placeHolder);
}

ProductBox* PickUpHandler::CarriedBox() const {
    if (!pickupObjects.IsPickUp) return nullptr;
    GameObject* o = Live(pickupObjects.PickUpObject);
    return o ? o->GetComponent<ProductBox>() : nullptr;
}

bool PickUpHandler::GoodsFit(const ProductBox& box, const ProductShelf& s) {
    const int T = box.Ptype;
    if (T < 1 || T > 4) return false;
    if (!ProductShelf::KindTakes(s.shelfId.Index, T)) return false;
    if (s.ProductCounter < 0) return false;
    return s.ProductCounter == 0 || (s.shelf.type == T && s.shelf.Index == box.Pindex);
}

bool PickUpHandler::CanPutOne(const ProductBox& box, const ProductShelf& s) {
    return GoodsFit(box, s) && box.Quantity > 0 && s.ProductCounter < s.MaxQuantity;
}

bool PickUpHandler::CanTakeOne(const ProductBox& box, const ProductShelf& s) {
    return GoodsFit(box, s) && s.ProductCounter >= 1 && box.Quantity <= kBoxTakesUpTo;
}

// ---- each physics step

void PickUpHandler::FixedUpdate() {
    if (!IsPicked) Glide();
    else if (isProductPlace) Fly();
}

void PickUpHandler::Glide() {
    GameObject* o = Live(pickupObjects.PickUpObject);
    const Transform* hold = pickupObjects.FpsHandPosition.Get();
    if (!o || !hold || !pickupObjects.IsPickUp) return;  // dropped, handed over or destroyed on its way
    const float step = world().time().fixedDeltaTime;
    if (!StepToward(o->transform(), *hold, StepFraction(pickupObjects.speed, step),
                    StepFraction(pickupObjects.rotateSpeed, step), kHoldSnap))
        return;
    IsPicked = true;
    if (GameManager* gm = GM.Get()) SetShown(gm->UIButtons.DropBtn, true);
    o->transform().SetPositionAndRotation(hold->position(), hold->rotation());
    o->transform().SetParent(pickupObjects.FpsHandPosition.Get(), true);
    // A box a stitching machine made frees that machine as it reaches the hand.
    if (auto* box = o->GetComponent<ProductBox>()) {
        if (StichingMachine* machine = Live(box->StichingMachine)) machine->Box = Ref<GameObject>();
        box->StichingMachine = Ref<StichingMachine>();
    }
    if (GameManager* gm = GM.Get())
        if (TutorialController* t = gm->tutorial.Get()) t->Tutorial(5);
}

void PickUpHandler::Fly() {
    SetShown(PlaceButton, false);
    GameObject* item = Live(placeObjects.Item);
    ProductShelf* s = Live(flightShelf_);
    ProductBox* box = Live(flightBox_);
    GameObject* marker = Live(placeObjects.PositionB);
    // Everything the landing needs was fixed at the press; anything gone ends
    // the flight with nothing counted.
    if (!item || !s || !box || !marker) {
        EndFlight(false);
        return;
    }
    const float step = world().time().fixedDeltaTime;
    if (!StepToward(item->transform(), marker->transform(), StepFraction(pickupObjects.speed, step),
                    StepFraction(pickupObjects.rotateSpeed, step), kSlotSnap))
        return;
    if (auto* cloth = item->GetComponent<ClothAnim>())
        if (Animator* a = cloth->anim.Get()) a->Play("Open");
    if (AudioSource* sound = PlaceSound.Get(); sound && !sound->isPlaying()) sound->Play();
    isProductPlace = false;
    item->transform().SetPositionAndRotation(marker->transform().position(), marker->transform().rotation());
    // The slot of the press is still the next one unless the shelf changed
    // meanwhile; then the item has no slot to stand in.
    const bool landed = s->ProductCounter == flightSlot_ && s->PlaceProduct(box->Ptype, box->Pindex, item);
    if (landed) box->Place();
    EndFlight(landed);
}

void PickUpHandler::EndFlight(bool landed) {
    if (!landed)
        if (GameObject* item = Live(placeObjects.Item)) world().Destroy(item);
    // Back only while another press would put one on: not at a full shelf
    // or with the box emptied (the dispatcher decides again each step).
    const ProductShelf* s = Live(flightShelf_);
    const ProductBox* box = Live(flightBox_);
    const bool more = s && box && CanPutOne(*box, *s);
    isProductPlace = false;
    IsClick = false;
    placeObjects.Item = Ref<GameObject>();
    flightShelf_ = Ref<ProductShelf>();
    flightBox_ = Ref<ProductBox>();
    flightSlot_ = -1;
    SetShown(PlaceButton, more);
}

// ---- buttons

void PickUpHandler::PickUpButton() {
    if (pickupObjects.IsPickUp) return;
    GameObject* o = Live(pickupObjects.PickUpObject);
    ProductBox* box = o ? o->GetComponent<ProductBox>() : nullptr;
    // The offer is checked again: still a box, and not one a machine is still filling.
    if (!box || (box->Ptype != StoreInventory::kFurnitureType && box->IsFullBox)) return;
    pickupObjects.IsPickUp = true;
    if (GameManager* gm = GM.Get()) SetShown(gm->UIButtons.PickUpBtn, false);
    SetOutline(o, false);
    SetBodyHeld(o, true);
    IsPicked = false;
    if (box->Quantity >= 1 && box->Ptype == StoreInventory::kFurnitureType)
        if (ObjectPlaceController* place = Placement()) place->DummyActive(0, box->Pindex);
}

void PickUpHandler::LetGo(GameObject* o) {
    pickupObjects.IsPickUp = false;
    if (GameManager* gm = GM.Get()) SetShown(gm->UIButtons.DropBtn, false);
    if (o) o->transform().SetParent(nullptr, true);
    if (ObjectPlaceController* place = Placement()) place->DummyHide();
    pickupObjects.PickUpObject = Ref<GameObject>();
}

void PickUpHandler::DropButton() {
    if (!pickupObjects.IsPickUp) return;
    GameObject* o = Live(pickupObjects.PickUpObject);
    // The impulses follow the hold point as it is now, before the box leaves it.
    const Transform* hold = pickupObjects.FpsHandPosition.Get();
    const Vec3 forward = hold ? hold->forward() : transform().forward();
    const Vec3 up = hold ? hold->up() : kUp;
    LetGo(o);
    if (!o) return;  // the box went while carried: the hands are free again, nothing is thrown
    SetBodyHeld(o, false);
    if (auto* body = o->GetComponent<Rigidbody>()) {
        body->AddImpulse(forward * pickupObjects.throwForce);
        body->AddImpulse(up * pickupObjects.throwForce);
    }
}

void PickUpHandler::RelaseButton() {
    if (!pickupObjects.IsPickUp) return;
    LetGo(Live(pickupObjects.PickUpObject));
}

void PickUpHandler::DestroyPickupObjectButton() {
    GameManager* gm = GM.Get();
    GameObject* o = Live(pickupObjects.PickUpObject);
    // Only a box in the hands goes into the bin, never one lying elsewhere that was looked at last.
    if (o && pickupObjects.IsPickUp) {
        if (auto* box = o->GetComponent<ProductBox>()) box->Destroy();
        LetGo(o);
        world().Destroy(o);
    }
    if (gm) {
        SetShown(gm->UIButtons.DustBinBtn, false);
        if (Text* q = gm->QuantityText.Get()) q->gameObject()->SetActive(false);
    }
    if (gm)
        if (TutorialController* t = gm->tutorial.Get()) t->Tutorial(7);
}

void PickUpHandler::ProductPlaceButton() {
    if (IsClick) return;
    ProductShelf* s = Live(shelf);
    ProductBox* box = Live(productBox);
    // The shelf and the box in the hands, and their kinds, are checked again before anything is read.
    if (!s || !box || CarriedBox() != box || !CanPutOne(*box, *s)) return;
    const StoreInventory* store = Live(inventory) ? inventory.Get() : StoreInventory::inventory.Get();
    const Clothes* cloth = store ? store->Cloth(box->Ptype, box->Pindex) : nullptr;
    const auto n = static_cast<size_t>(s->ProductCounter);
    if (!cloth || !cloth->Template || n >= s->shelf.Parents.size() || n >= s->shelf.PositionA.size()) return;
    const Transform& from = box->transform();
    GameObject* item = world().Instantiate(cloth->Template.Get(), from.position(), from.rotation());
    if (!item) return;
    item->transform().SetParent(s->shelf.Parents[n].Get(), true);
    placeObjects.Item = item;
    placeObjects.PositionB = s->shelf.PositionA[n];
    flightShelf_ = s;
    flightBox_ = box;
    flightSlot_ = s->ProductCounter;
    isProductPlace = true;
    IsClick = true;
}

void PickUpHandler::ProductTakeButton() {
    // While an item flies its slot is spoken for; a take waits for the landing.
    if (IsClick) return;
    ProductShelf* s = Live(shelf);
    ProductBox* box = Live(productBox);
    if (!s || !box || CarriedBox() != box || !CanTakeOne(*box, *s)) return;
    s->TakeProduct(*box);
}

}  // namespace hm
