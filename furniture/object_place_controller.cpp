/*
 * Lets the player set carried furniture on marked places, pack shelves back into a box, and find
 * the pieces standing again at the next start. A place is addressed by group and position, and a
 * lock flag for it, mirrored in the saved preferences, says whether it is taken. Showing previews
 * also fixes the group to place in; the place button then starts a bar that Update fills, and only
 * once it is full are the conditions checked again and the piece built, locked and saved.
 * Restoring and placing build pieces through the same function, so both register them alike.
 */
#include "furniture/object_place_controller.h"

#include <string>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/player/first_person.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm {

namespace {

// Null when the manager, the player or its controller is absent, so callers need just one test.
FirstPersonController* Walker(GameManager* gm) {
    GameObject* player = gm ? gm->FPSPlayer.Get() : nullptr;
    return player ? player->GetComponent<FirstPersonController>() : nullptr;
}

}  // namespace

bool ObjectPlaceController::Validate(std::string& error) const {
    // The negated comparison refuses NaN along with zero and negative speeds.
    if (!(Speed > 0.0f)) {
        error = "Speed is " + std::to_string(Speed) + "; the placement bar would never fill (it must be above 0)";
        return false;
    }
    for (size_t g = 0; g < FurniturePosition.size(); ++g) {
        const hm::FurniturePosition& group = FurniturePosition[g];
        const std::string where = "FurniturePosition[" + std::to_string(g) + "]";
        // The three lists are parallel: one index p addresses the marker, its lock and its active
        // flag. Code such as DummyActive walks Position and reads PositionLock at the same index
        // without a bounds check, so it relies on the equal sizes enforced here.
        if (group.PositionLock.size() != group.Position.size() ||
            group.IsActivefurniture.size() != group.Position.size()) {
            error = where + ": Position has " + std::to_string(group.Position.size()) + " places, PositionLock " +
                    std::to_string(group.PositionLock.size()) + " and IsActivefurniture " +
                    std::to_string(group.IsActivefurniture.size()) + "; each place needs one of each";
            return false;
        }
        for (size_t p = 0; p < group.Position.size(); ++p)
            if (!group.Position[p]) {
                error = where + ".Position[" + std::to_string(p) + "] names no marker";
                return false;
            }
    }
    // Group 1 holds the machines. Without a panel, or with fewer than two groups, there is nothing
    // to compare and the check is skipped. The panel's list may be longer than the group but not
    // shorter, since MakePiece stores a machine at its place index.
    if (const CammondController* panel = cammondController.Get(); panel && FurniturePosition.size() > 1) {
        const size_t places = FurniturePosition[1].Position.size();
        if (panel->stichingMachine.size() < places) {
            error = "cammondController.stichingMachine has " + std::to_string(panel->stichingMachine.size()) +
                    " entries; the machine group has " + std::to_string(places) + " places and each needs one";
            return false;
        }
    }
    return true;
}

// ---- start

void ObjectPlaceController::Start() {
    // The references come first because GetValuePref rebuilds the saved pieces through MakePiece,
    // which finds the catalogue through inventory.
    GM = GameManager::GM;
    inventory = StoreInventory::inventory;
    if (GameManager* gm = GM.Get()) pickUpController = gm->pickUpController;
    GetValuePref();
}

// An index outside the lists counts as not free, so callers can pass a preview's stored index
// without checking its range first.
bool ObjectPlaceController::Free(int g, int p) const {
    if (g < 0 || g >= static_cast<int>(FurniturePosition.size())) return false;
    const auto& lock = FurniturePosition[static_cast<size_t>(g)].PositionLock;
    return p >= 0 && p < static_cast<int>(lock.size()) && lock[static_cast<size_t>(p)] == 0;
}

void ObjectPlaceController::SavePlace(int g, int p, int kind, int occupied) {
    // The kind first: a crash between the two writes leaves a free place, never one without its kind.
    world().prefs().SetInt(keys::Indexed(keys::FurnitureSaveIndex, {g, p}), kind);
    world().prefs().SetInt(keys::Indexed(keys::FurnitureSavePosition, {g, p}), occupied);
}

// Builds the piece and gives it its identity, but touches neither the lock nor the saved values:
// the callers do that according to the result. Null means that the kind has no template or that
// nothing was instantiated.
GameObject* ObjectPlaceController::MakePiece(int k, int g, int p, const Transform& at) {
    const StoreInventory* store = Live(inventory);
    const Shop_Product* product = store ? store->Furniture(k) : nullptr;
    if (!product || !product->Template) {
        Log::Warning("ObjectPlaceController: furniture kind " + std::to_string(k) + " at place " + std::to_string(p) +
                     " of group " + std::to_string(g) + " names no piece of the catalogue; the place is left free");
        return nullptr;
    }
    GameObject* piece = world().Instantiate(product->Template.Get(), at.position(), at.rotation());
    if (!piece) return nullptr;
    // A shelf carries its type, kind, group and place in its save id, which TakeButton reads to
    // free the right place. Another piece with an ObjectId gets its place index and is entered in
    // the panel's list at that index.
    if (auto* shelf = piece->GetComponent<ProductShelf>()) {
        shelf->ShelfSaveId(StoreInventory::kFurnitureType, k, g, p);
    } else if (auto* id = piece->GetComponent<ObjectId>()) {
        id->PositionIndex = p;
        if (CammondController* panel = Live(cammondController);
            panel && p >= 0 && p < static_cast<int>(panel->stichingMachine.size()))
            panel->stichingMachine[static_cast<size_t>(p)] = piece;
    }
    return piece;
}

void ObjectPlaceController::GetValuePref() {
    const Prefs& prefs = world().prefs();
    for (size_t gi = 0; gi < FurniturePosition.size(); ++gi) {
        hm::FurniturePosition& group = FurniturePosition[gi];
        const int g = static_cast<int>(gi);
        for (size_t pi = 0; pi < group.PositionLock.size(); ++pi) {
            const int p = static_cast<int>(pi);
            const std::string key = keys::Indexed(keys::FurnitureSavePosition, {g, p});
            // A place that was never saved reads as 0, free.
            const int lock = prefs.GetInt(key, 0);
            if (lock != 0 && lock != 1)
                Log::Warning("ObjectPlaceController: saved " + key + " = " + std::to_string(lock) +
                             " is no place flag (0 or 1); the place is taken as free");
            // Normalised to 0 or 1, so a damaged value such as 7 is held as 0 after the warning.
            group.PositionLock[pi] = lock == 1 ? 1 : 0;
            if (lock != 1) continue;
            const int k = prefs.GetInt(keys::Indexed(keys::FurnitureSaveIndex, {g, p}), 0);
            const GameObject* marker = group.Position[pi].Get();
            // The lock is already set here and is taken back when no piece can stand, so a place
            // is not blocked by furniture that isn't there. Only the flag in memory changes; the
            // saved values stay.
            if (!marker || !MakePiece(k, g, p, marker->transform())) group.PositionLock[pi] = 0;
        }
    }
}

// ---- previews

void ObjectPlaceController::DummyActive(int type, int index) {
    // Falls back to the global inventory when this object's own reference is not live, for
    // instance before Start has run.
    const StoreInventory* store = Live(inventory) ? inventory.Get() : StoreInventory::inventory.Get();
    const Shop_Product* product = store && type == StoreInventory::kFurnitureType ? store->Furniture(index) : nullptr;
    Log::Info("ObjectPlaceController.DummyActive: type " + std::to_string(type) + ", preview " +
              (product && product->Dummy ? product->Dummy->name() : std::string("none")));
    // One set of previews at a time: a second call replaces the first.
    DummyHide();
    // Set even when no preview can be shown. PlaceButton and ObjectPlaced use this group later, so
    // it has to match the kind last previewed.
    FtypeIndex = GroupOf(index);
    if (!product || !product->Dummy) return;
    // All previews hang under one container, so DummyHide can remove the set by destroying a
    // single object.
    GameObject* container = ParentTemplate ? world().Instantiate(ParentTemplate.Get()) : world().CreateObject("Previews");
    parent = container;
    if (FtypeIndex >= static_cast<int>(FurniturePosition.size())) return;
    const hm::FurniturePosition& group = FurniturePosition[static_cast<size_t>(FtypeIndex)];
    for (size_t d = 0; d < group.Position.size(); ++d) {
        // Taken places get no preview: locks 1, 0, 0 give two previews, with PositionIndex 1 and
        // 2.
        if (group.PositionLock[d] != 0) continue;
        const GameObject* marker = group.Position[d].Get();
        if (!marker) continue;
        GameObject* preview = world().Instantiate(product->Dummy.Get(), marker->transform().position(),
                                                  marker->transform().rotation(), &container->transform());
        if (auto* id = preview ? preview->GetComponent<ObjectId>() : nullptr) {
            // This index is how a preview tells PlaceButton and ObjectPlaced which place it stands
            // for.
            id->PositionIndex = static_cast<int>(d);
            id->TypeIndex = type;
        }
    }
}

void ObjectPlaceController::DummyHide() {
    if (GameObject* container = Live(parent)) world().Destroy(container);
    parent = Ref<GameObject>();
}

// ---- placing

ProductBox* ObjectPlaceController::CarriedFurnitureBox() const {
    // Prefers the reference taken at Start and turns to the manager's current one when that is no
    // longer live. A carried box of another product type counts as no box.
    const PickUpHandler* hands = Live(pickUpController) ? pickUpController.Get()
                                                        : (GM ? Live(GM->pickUpController) : nullptr);
    ProductBox* box = hands ? hands->CarriedBox() : nullptr;
    return box && box->Ptype == StoreInventory::kFurnitureType ? box : nullptr;
}

// Calls must alternate, freeze then release: the look sensitivity is stored when freezing and
// written back when releasing. The progress bar is visible just while the controls are frozen.
void ObjectPlaceController::FreezeControls(bool frozen) {
    GameManager* gm = GM.Get();
    if (Image* bar = slider.Get()) bar->gameObject()->SetActive(frozen);
    if (gm) SetShown(gm->JoyStick, !frozen);
    if (FirstPersonController* walker = Walker(gm)) {
        if (frozen) {
            savedLookX_ = walker->lookSensitivityX;
            savedLookY_ = walker->lookSensitivityY;
            walker->SetSensitivity(0.0f, 0.0f);
        } else {
            walker->SetSensitivity(savedLookX_, savedLookY_);
        }
    }
}

void ObjectPlaceController::PlaceButton() {
    // A second press while the bar fills would keep the frozen view as the player's own.
    if (Isslider) return;
    // Pressing only starts the bar. The box, the lock and the saved values stay as they are until
    // ObjectPlaced.
    const ProductBox* box = CarriedFurnitureBox();
    if (!box || box->Quantity < 1) return;
    const GameObject* preview = Live(DummyObject);
    const ObjectId* id = preview ? preview->GetComponent<ObjectId>() : nullptr;
    if (!id || !Free(FtypeIndex, id->PositionIndex)) return;
    targetValue = 0.0f;
    Isslider = true;
    if (Image* bar = slider.Get()) bar->fillAmount = 0.0f;
    FreezeControls(true);
}

void ObjectPlaceController::Update() {
    if (Isslider) ObjectPlaceInProgress();
}

void ObjectPlaceController::ObjectPlaceInProgress() {
    if (!Isslider) return;
    // Speed is the share of the bar filled per second: at 0.5 with frames of 0.02 s each step adds
    // 0.01, about two seconds in all. The frame that reaches 1 still only draws the full bar; the
    // next one places the piece.
    if (targetValue < 1.0f) {
        const Time& t = world().time();
        // The smoothed frame time lags behind a pause; at time scale 0 the bar stands still.
        targetValue += t.timeScale > 0.0f ? Speed * t.smoothDeltaTime : 0.0f;
        if (Image* bar = slider.Get()) bar->fillAmount = std::min(targetValue, 1.0f);
        return;
    }
    // Cleared and unfrozen before placing, so the player regains control even when ObjectPlaced
    // cancels.
    Isslider = false;
    FreezeControls(false);
    ObjectPlaced();
}

void ObjectPlaceController::ObjectPlaced() {
    // Checked again at the end of the fill: the box may have gone, the preview
    // with it, or the place been taken meanwhile.
    ProductBox* box = CarriedFurnitureBox();
    GameObject* preview = Live(DummyObject);
    const ObjectId* id = preview ? preview->GetComponent<ObjectId>() : nullptr;
    const int p = id ? id->PositionIndex : -1;
    if (!box || box->Quantity < 1 || !id || !Free(FtypeIndex, p)) {
        Log::Info("ObjectPlaceController: the placement is cancelled (the box, the preview or the free place is gone)");
        return;
    }
    const int k = box->Pindex;
    // The group comes from the last previews but the kind from the box carried now, and the two
    // can differ if the box was changed in between.
    if (GroupOf(k) != FtypeIndex) {
        Log::Warning("ObjectPlaceController: furniture kind " + std::to_string(k) + " does not stand in group " +
                     std::to_string(FtypeIndex) + "; nothing is placed");
        return;
    }
    if (AudioSource* sound = PlaceSound.Get()) sound->Play();
    if (GameManager* gm = GM.Get()) SetShown(gm->UIButtons.PlaceBtn, false);
    const Transform& at = preview->transform();
    // The transform is a reference into the preview, so the preview may be destroyed only after
    // the piece has been built from it.
    GameObject* piece = MakePiece(k, FtypeIndex, p, at);
    // Without a piece the place is neither locked nor saved, and the box keeps its count.
    if (!piece) return;
    world().Destroy(preview);
    if (!piece->GetComponent<ProductShelf>()) {
        if (GameManager* gm = GM.Get())
            if (TutorialController* t = gm->tutorial.Get()) t->Tutorial(6);
    }
    FurniturePosition[static_cast<size_t>(FtypeIndex)].PositionLock[static_cast<size_t>(p)] = 1;
    // Keeps the highest group index placed in so far, and writes it only when it rises: after a
    // piece in group 1, one in group 0 leaves it at 1.
    if (TotalCount < FtypeIndex) {
        TotalCount = FtypeIndex;
        world().prefs().SetInt(keys::TotalCount, FtypeIndex);
    }
    SavePlace(FtypeIndex, p, k, 1);
    box->Place();
    // Quantity is read after Place has run. While the box still holds pieces the other previews
    // stay up for the next placement.
    if (box->Quantity == 0) DummyHide();
}

// ---- packing a shelf back

void ObjectPlaceController::TakeButton() {
    GameObject* o = Live(OriObject);
    ProductShelf* s = o ? o->GetComponent<ProductShelf>() : nullptr;
    ProductBox* box = CarriedFurnitureBox();
    // Only shelves can be packed, and only into a carried furniture box with room for one more by
    // this limit.
    if (!s || !box || box->Quantity > kBoxTakesUpTo) return;
    // A copy, because the id is still needed for the new previews after the shelf has been
    // destroyed.
    const ShelfId id = s->shelfId;
    // The box takes back only its own kind, or anything when empty.
    if (box->Quantity > 0 && box->Pindex != id.Index) return;
    // The first step that changes anything: if the box refuses the shelf, it stays standing and
    // its place stays locked.
    if (!box->Add(id.type, id.Index)) return;
    // A shelf that never got a customer slot (PositionIndex -1) frees none.
    if (GameManager* gm = GameManager::GM.Get())
        if (CustomerController* flow = gm->Npc.Get(); flow && s->PositionIndex >= 0) flow->RemovePosition(s->PositionIndex);
    if (id.PosTypeIndex >= 0 && id.PosTypeIndex < static_cast<int>(FurniturePosition.size())) {
        auto& lock = FurniturePosition[static_cast<size_t>(id.PosTypeIndex)].PositionLock;
        if (id.PositionIndex >= 0 && id.PositionIndex < static_cast<int>(lock.size()))
            lock[static_cast<size_t>(id.PositionIndex)] = 0;
    }
    // The kind -1 stands for none; GetValuePref does not read the kind of a place whose flag is 0.
    SavePlace(id.PosTypeIndex, id.PositionIndex, -1, 0);
    DummyHide();
    world().Destroy(o);
    OriObject = Ref<GameObject>();
    // Runs after the lock is cleared, so the place just vacated gets a preview again along with
    // the other free ones.
    DummyActive(id.type, id.Index);
}

// Sets only the active flag, not the lock, and does not save it. Indices out of range are ignored.
void ObjectPlaceController::PositionEnable(int g, int p) {
    if (g < 0 || g >= static_cast<int>(FurniturePosition.size())) return;
    auto& flags = FurniturePosition[static_cast<size_t>(g)].IsActivefurniture;
    if (p >= 0 && p < static_cast<int>(flags.size())) flags[static_cast<size_t>(p)] = 1;
}

// The counterpart of PositionEnable, with the same bounds; a piece standing on the place is not
// touched.
void ObjectPlaceController::PositionDisable(int g, int p) {
    if (g < 0 || g >= static_cast<int>(FurniturePosition.size())) return;
    auto& flags = FurniturePosition[static_cast<size_t>(g)].IsActivefurniture;
    if (p >= 0 && p < static_cast<int>(flags.size())) flags[static_cast<size_t>(p)] = 0;
}

}  // namespace hm
