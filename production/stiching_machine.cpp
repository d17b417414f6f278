/*
 * Turns one garment order into one box through a chain of timed steps. produce checks the order,
 * sets up the garment model and the box, and runs the first step itself; StartInvoke then re-arms
 * its own timer until the box is released or has vanished. Both endings, and a box that could not
 * be made, go through Finish. After a normal end Box still refers to the finished box, and produce
 * takes no order while it is live, so readiness depends on Box, not on working.
 */
#include "production/stiching_machine.h"

#include <string>

#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "interaction/object_id.h"
#include "production/cammond_controller.h"
#include "stock/product_box.h"
#include "stock/store_inventory.h"

namespace hm {

// Looked up again when the cached reference is not live, so the machine also works if the register
// was not there yet at Awake.
StoreInventory* StichingMachine::Inventory() {
    if (!Live(inventory)) inventory = StoreInventory::inventory;
    return Live(inventory);
}

void StichingMachine::Awake() { inventory = StoreInventory::inventory; }

void StichingMachine::Start() { Inventory(); }

bool StichingMachine::Validate(std::string& error) const {
    // Written as a negated comparison so that NaN is refused too; a test for time <= 0 would let
    // it pass.
    if (!(time > 0.0f)) {
        error = "time is " + std::to_string(time) + " s; the steps of a box need an interval above 0";
        return false;
    }
    return true;
}

ProductBox* StichingMachine::CurrentBox() const { return Live(productBox); }

GameObject* StichingMachine::GarmentModel() const { return Live(garmentModel); }

void StichingMachine::Warn(const std::string& message) {
    GameManager* gm = GameManager::GM.Get();
    if (!gm) return;
    if (Text* t = gm->WarringText.Get()) t->text = message;
    SetShown(gm->WarringImage, true);
}

void StichingMachine::produce(int Types, int Index) {
    if (Live(Box)) {
        Warn(kPickUpFirst);
        return;
    }
    StoreInventory* store = Inventory();
    const Clothes* garment = store ? store->Cloth(Types, Index) : nullptr;
    const CammondController* panel = store ? Live(store->cammondController) : nullptr;
    int a = 0, b = 0;
    if (!garment || !panel || !panel->Recipe(Types, Index, a, b)) {
        Log::Info("StichingMachine.produce(" + std::to_string(Types) + ", " + std::to_string(Index) +
                  "): no such garment or recipe; nothing is made");
        return;
    }
    // The slot first: without one nothing starts, nothing is shown and nothing is used.
    if (store->FreeSlots() == 0) {
        Warn(kNoBoxSlot);
        return;
    }
    type = Types;
    index = Index;
    counter = 0;
    if (const Transform* at = Position.Get(); at && garment->Template) {
        GameObject* model = world().Instantiate(garment->Template.Get(), at->position(), at->rotation());
        if (model) {
            // Shelf-sized garments shrink to the needle's scale (its scene value) to fit on the bed.
            Transform& t = model->transform();
            t.SetLocalScale(t.localScale() * at->lossyScale());
            t.SetParent(at->parent(), true);
        }
        garmentModel = model;
    }
    const Transform& boxAt = BoxPosition ? *BoxPosition.Get() : transform();
    // The box starts at 0 garments. If none can be made, Finish removes the model shown just above
    // and the machine stays free for another order.
    if (!BoxActive(type, index, 0, boxAt)) {
        Finish();
        return;
    }
    working = true;
    StartInvoke();
    SetEnabled(Collider, false);
    if (AudioSource* s = sound.Get()) {
        s->loop = true;
        s->Play();
    }
}

bool StichingMachine::BoxActive(int Ptype, int Pindex, int Quantity, const Transform& at) {
    StoreInventory* store = Inventory();
    // The register's own delivery: lowest free slot, kind and quantity saved, and
    // the slot's spawn flag written, so the box and its garments survive a restart.
    ProductBox* made = store ? store->BoxActive(Ptype, Pindex, Quantity, at.position()) : nullptr;
    if (!made) return false;
    Box = made->gameObject();
    productBox = made;
    made->IsFullBox = true;
    made->StichingMachine = this;
    return true;
}

// Box, productBox and counter are left as they are: a finished box keeps produce closed until it
// is picked up, and the next order resets counter.
void StichingMachine::Finish() {
    working = false;
    CancelInvoke("StartInvoke");
    SetEnabled(Collider, true);
    if (Animator* a = anim.Get()) {
        a->Play("Idle");
        a->SetEnabled(false);
    }
    if (AudioSource* s = sound.Get()) s->Stop();
    if (GameObject* model = Live(garmentModel)) world().Destroy(model);
    garmentModel = Ref<GameObject>();
}

void StichingMachine::StartInvoke() {
    ProductBox* box = Live(productBox);
    if (!box) {
        // The box went (thrown away, say) while it was being filled: the order ends here.
        Finish();
        Box = Ref<GameObject>();
        productBox = Ref<ProductBox>();
        return;
    }
    // counter is the step about to run. With time at 1 s, step 0 runs with the order, step 10 ten
    // seconds later, and at 11 s this branch finds counter at 11 and releases the box.
    if (counter > kLastStep) {
        box->IsFullBox = false;
        Finish();
        return;
    }
    if (Animator* a = anim.Get()) {
        a->SetEnabled(true);
        if (a->currentState() != "Play") a->Play("Play");
    }
    box->QuantityIncrease(counter);
    counter += 1;
    // The name must match the one in Finish's CancelInvoke, or a pending step could outlive the
    // work.
    Invoke("StartInvoke", time);
    StoreInventory* store = Inventory();
    CammondController* panel = store ? Live(store->cammondController) : nullptr;
    int a = 0, b = 0;
    // Both calls are made even when a and b name the same material; a full box then uses up to 22
    // units of it, two in each of 11 steps.
    if (panel && panel->Recipe(type, index, a, b)) {
        panel->RawMaterial(a);
        panel->RawMaterial(b);
    }
}

}  // namespace hm
