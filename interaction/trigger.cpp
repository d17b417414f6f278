/*
 * Turns one camera ray per physics step into visible buttons, an outlined object and the targets
 * those buttons work on. FixedUpdate calls Dispatch, which sends the hit object to LookAtTrigger
 * or LookAtShelf by its tag, and to Reset for any other result. Once a look-at method has found
 * the component it needs, it calls NewTarget to drop what the previous object showed, then
 * switches on its own outline and buttons. The flag isDetact links the two sides: looking at
 * something clears it, and Reset sets it so that its work is not repeated at every step.
 */
#include "interaction/trigger.h"

#include "core/game_manager.h"
#include "engine/core/world.h"
#include "engine/player/vehicle.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"

namespace hm {

// Since range is an int, the smallest accepted value is 1; 0 and negative values are refused with
// a message in error.
bool trigger::Validate(std::string& error) const {
    if (range <= 0) {
        error = "range is " + std::to_string(range) + " m; nothing could ever be looked at (it must be above 0)";
        return false;
    }
    return true;
}

void trigger::Awake() {
    GM = GameManager::GM;
    if (GameManager* gm = GM.Get()) placeHolder = gm->placeHolder;
}

void trigger::Start() {
    // The game manager may wake after the dispatcher.
    if (!GM) Awake();
}

void trigger::FixedUpdate() { Dispatch(); }

void trigger::Dispatch() {
    const Camera* cam = FpsCamera.Get();
    const Transform* eye = cam ? &cam->transform() : nullptr;
    // A missing camera takes the same way out as a ray that hits nothing. Rayhit is read below
    // only after Raycast has returned true.
    if (!eye || !Raycast(world(), eye->position(), eye->forward(), static_cast<float>(range), Rayhit)) {
        Reset();
        return;
    }
    GameObject* hit = Rayhit.gameObject();
    if (hit->tag == object_names::TriggerTag) LookAtTrigger(hit);
    else if (hit->tag == object_names::FurnitureTag) LookAtShelf(hit);
    else Reset();
}

// Returns at once while the same object stays in view, so its buttons are not hidden and shown
// again at each step. After Reset lastTarget_ is empty, and the new object is simply stored
// because the buttons are already hidden.
void trigger::NewTarget(GameObject* hit) {
    if (lastTarget_.Get() == hit) return;
    if (lastTarget_) {
        if (GameObject* old = Live(OutLine)) SetOutline(old, false);
        OutLine = Ref<GameObject>();
        HideButtons();
    }
    lastTarget_ = hit;
}

void trigger::Highlight(GameObject* o) {
    if (!o) return;
    SetOutline(o, true);
    OutLine = o;
}

void trigger::LookAtTrigger(GameObject* hit) {
    isDetact = false;
    auto* id = hit->GetComponent<ObjectId>();
    if (!id) return;  // nothing shown, no reset
    NewTarget(hit);
    if (hit->GetComponentInChildren<Outline>(true)) Highlight(hit);
    GameManager* gm = GM.Get();
    PickUpHandler* hands = PickUpController.Get();
    if (!gm || !hands) return;
    UIButtons& b = gm->UIButtons;
    PickupObjects& held = hands->pickupObjects;
    const std::string& name = id->ObjectName;
    namespace n = object_names;
    if (name == n::Box) {
        const auto* box = hit->GetComponent<ProductBox>();
        if (!box || held.IsPickUp) return;
        // A box with Ptype 0 can be picked up whatever IsFullBox says; with Ptype 2, for example,
        // it is offered only while IsFullBox is false. A negative Ptype offers nothing.
        if (box->Ptype == 0 || (box->Ptype >= 1 && !box->IsFullBox)) {
            SetShown(b.PickUpBtn, true);
            held.PickUpObject = hit;
        }
    } else if (name == n::ShopOpenClose) {
        SetShown(b.ShopOpenCloseBtn, true);
    } else if (name == n::BuildingName) {
        SetShown(b.BuyBuilding, true);
    } else if (name == n::Computer) {
        SetShown(b.ComputerBtn, true);
    } else if (name == n::DustBin) {
        // Only what is carried can be thrown away.
        if (!hands->CarriedBox()) return;
        SetShown(b.DustBinBtn, true);
        // Drop gives way to this button while the bin is in view; HideButtons brings it back if
        // something is still carried.
        SetShown(b.DropBtn, false);
    } else if (name == n::Dummy) {
        if (!hands->CarriedBox()) return;
        if (ObjectPlaceController* place = Live(placeHolder)) place->DummyObject = hit;
        SetShown(b.PlaceBtn, true);
        SetShown(b.DropBtn, false);
    } else if (name == n::Vehicle) {
        SetShown(b.VehicleEnterButton, true);
    } else if (name == n::Machine) {
        if (CammondController* panel = Live(cammondController)) {
            SetShown(panel->button, true);
            panel->MachineIndex = id->PositionIndex;
        }
    } else if (name == n::LoadTruck) {
        // Both decided at every step: a box dropped or picked up while the
        // truck stays in view changes which one E presses.
        const ProductBox* box = hands->CarriedBox();
        SetShown(b.LoadButton, box && box->Quantity == ProductBox::kFullBox);
        // The truck is also the vehicle: with empty hands it offers the drive.
        SetShown(b.VehicleEnterButton, !held.IsPickUp && hit->GetComponent<VehicleController>());
    }
}

void trigger::LookAtShelf(GameObject* hit) {
    isDetact = false;
    auto* s = hit->GetComponent<ProductShelf>();
    if (!s) return;  // the scene guarantees one; a shelf without it is nothing to look at
    NewTarget(hit);
    if (GameObject* outlined = Live(s->highlightEffect)) Highlight(outlined);
    GameManager* gm = GM.Get();
    PickUpHandler* hands = PickUpController.Get();
    if (!gm || !hands) return;
    ProductBox* box = hands->CarriedBox();
    if (!box || !hands->pickupObjects.IsPickUp) return;
    const int T = box->Ptype, N = box->Pindex, Q = box->Quantity, K = s->shelfId.Index;
    // Ptype 0 is handled here by the furniture placement, 1 to 4 by the carrying hands; other
    // values get no button.
    if (T < 0 || T > 4) return;
    if (T == 0) {
        // An empty box matches any shelf. With Q = 5 and N = 3 only a shelf whose index K is 3 is
        // offered, and a negative Q matches none.
        if (Q == 0 || (Q > 0 && N == K)) {
            if (ObjectPlaceController* place = Live(placeHolder)) place->OriObject = hit;
            SetShown(gm->UIButtons.TakeButton, true);
        }
        return;
    }
    if (!PickUpHandler::GoodsFit(*box, *s)) return;
    // The hands receive the box and the shelf only after GoodsFit has accepted them as a pair,
    // even if both buttons then stay hidden.
    hands->productBox = box;
    hands->shelf = s;
    // Hidden while an item flies, whichever of the two steps runs first.
    SetShown(hands->PlaceButton, !hands->Flying() && PickUpHandler::CanPutOne(*box, *s));
    SetShown(hands->TakeButton, PickUpHandler::CanTakeOne(*box, *s));
}

void trigger::HideButtons() {
    GameManager* gm = GM.Get();
    PickUpHandler* hands = PickUpController.Get();
    if (gm) {
        UIButtons& b = gm->UIButtons;
        if (CammondController* panel = Live(cammondController)) SetShown(panel->button, false);
        SetShown(b.PlaceBtn, false);
        SetShown(b.ShopOpenCloseBtn, false);
        SetShown(b.VehicleEnterButton, false);
        SetShown(b.ComputerBtn, false);
        SetShown(b.DustBinBtn, false);
        SetShown(b.BuyBuilding, false);
        SetShown(b.PickUpBtn, false);
        SetShown(b.ProductPlaceBtn, false);
        SetShown(b.TakeButton, false);
    }
    if (hands) {
        SetShown(hands->TakeButton, false);
        SetShown(hands->PlaceButton, false);
    }
    if (gm) {
        SetShown(gm->UIButtons.LoadButton, false);
        if (hands && hands->pickupObjects.IsPickUp) SetShown(gm->UIButtons.DropBtn, true);
    }
}

void trigger::Reset() {
    // Runs once per look away: LookAtTrigger and LookAtShelf clear the flag again. Clearing
    // lastTarget_ below makes the same object count as new when the view returns to it.
    if (isDetact) return;
    isDetact = true;
    if (GameObject* o = Live(OutLine)) SetOutline(o, false);
    OutLine = Ref<GameObject>();
    lastTarget_ = Ref<GameObject>();
    HideButtons();
}

}  // namespace hm
