/*
 * Keeps a box's contents and place in step with its label and its saved values. SetValue starts a
 * new box and GetValuePref brings a saved one back; both go through TakeSlot first, because the
 * saved keys are built from the slot number and a box without a slot saves nothing. After that
 * each change of contents updates the fields, then the label, then the preferences. The place is
 * saved separately, by FixedUpdate once the box lies still and by OnDisable.
 */
#include "stock/product_box.h"

#include <cmath>
#include <string>

#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "stock/store_inventory.h"

namespace hm {

// For a pure yaw the y component is the sine of half the angle: 90 degrees gives about 0.707, and
// 270 degrees, the same as -90, gives about -0.707.
float HeadingKey(const Quat& rotation) {
    const Quat q = glm::normalize(rotation);
    // q and -q are the same turn; the one with w >= 0 makes the saved number unique.
    return q.w < 0.0f ? -q.y : q.y;
}

// Rebuilds w from the unit length, so 0.707 gives w of about 0.707 and a yaw of 90 degrees. Tilt
// is not restored, as x and z are 0. The clamp keeps the root's argument from going negative on a
// bad saved number.
Quat HeadingFromKey(float y) {
    const float s = std::clamp(std::isfinite(y) ? y : 0.0f, -1.0f, 1.0f);
    return Quat(std::sqrt(std::max(0.0f, 1.0f - s * s)), 0.0f, s, 0.0f);
}

StoreInventory* ProductBox::Inventory() {
    if (!inventory) inventory = StoreInventory::inventory;
    return inventory.Get();
}

void ProductBox::Start() { Inventory(); }

void ProductBox::TakeSlot(int slot) {
    BoxIndex = slot;
    keyPtype_ = keys::Indexed(keys::BoxPtype, {slot});
    keyPindex_ = keys::Indexed(keys::BoxPindex, {slot});
    keyQuantity_ = keys::Indexed(keys::BoxInQuantity, {slot});
    keyX_ = keys::Indexed(keys::BoxXP, {slot});
    keyY_ = keys::Indexed(keys::BoxYP, {slot});
    keyZ_ = keys::Indexed(keys::BoxZP, {slot});
    keyR_ = keys::Indexed(keys::BoxRP, {slot});
    lastStep_ = transform().position();
    // A place saved under an earlier slot does not count for this one, so the next rest writes it
    // under the new keys.
    placeSaved_ = false;
}

void ProductBox::ShowLabel() {
    if (Text* t = QuantityText.Get()) t->text = "x" + std::to_string(Quantity);
    if (hm::Image* picture = Image.Get()) {
        const StoreInventory* store = Inventory();
        picture->sprite = store ? store->KindSprite(Ptype, Pindex) : std::string();
    }
}

void ProductBox::SaveKind() {
    if (BoxIndex < 0) return;
    world().prefs().SetInt(keyPtype_, Ptype);
    world().prefs().SetInt(keyPindex_, Pindex);
}

void ProductBox::SaveQuantity() {
    if (BoxIndex < 0) return;
    world().prefs().SetInt(keyQuantity_, Quantity);
}

void ProductBox::SetValue(int Boxindex, int ptype, int pindex, int quantity) {
    Inventory();
    TakeSlot(Boxindex);
    Ptype = ptype;
    Pindex = pindex;
    Quantity = quantity;
    ShowLabel();
    SaveKind();
    SaveQuantity();
    SavePlace();  // a box that never moves still comes back where it was delivered
}

// Sets the count, it does not add to it: the stitching machine passes its step number, so a call
// with 3 leaves 3 units in the box.
void ProductBox::QuantityIncrease(int quantity) {
    Quantity = quantity;
    ShowLabel();
    SaveQuantity();
}

bool ProductBox::CanAdd(int ptype, int pindex) const {
    // At or above the limit, not just equal: SetValue and QuantityIncrease accept any count, so a
    // box may hold more than ten.
    if (Quantity >= kFullBox) return false;
    // A box holds one kind: an empty one takes any, a filled one only its own.
    if (Quantity > 0 && (ptype != Ptype || pindex != Pindex)) return false;
    const StoreInventory* store = inventory.Get() ? inventory.Get() : StoreInventory::inventory.Get();
    return store && store->KindExists(ptype, pindex);
}

bool ProductBox::Add(int ptype, int pindex) {
    if (!CanAdd(ptype, pindex)) return false;
    // The kind is written on each unit because an empty box may still carry its last product's
    // kind, which the new one replaces.
    Ptype = ptype;
    Pindex = pindex;
    Quantity += 1;
    ShowLabel();
    SaveKind();
    SaveQuantity();
    return true;
}

void ProductBox::Place() {
    if (Quantity <= 0) return;
    Quantity -= 1;
    ShowLabel();  // the kind stays: an emptied box shows its last product with x0
    SaveQuantity();
}

void ProductBox::Destroy() {
    if (StoreInventory* store = Inventory()) store->DestroyBox(BoxIndex);
}

void ProductBox::GetValuePref(int boxIndex) {
    StoreInventory* store = Inventory();
    TakeSlot(boxIndex);
    const Prefs& prefs = world().prefs();
    Ptype = prefs.GetInt(keyPtype_, 0);
    Pindex = prefs.GetInt(keyPindex_, 0);
    Quantity = prefs.GetInt(keyQuantity_, 0);
    const bool known = store && store->KindExists(Ptype, Pindex);
    // With no register to ask, the kind counts as unknown as well. The corrections are made in
    // memory; the saved contents stay until the next save.
    if (!known) {
        Log::Warning("ProductBox: saved " + keyPtype_ + " = " + std::to_string(Ptype) + ", " + keyPindex_ + " = " +
                     std::to_string(Pindex) + " names no product; the box comes back empty");
        Ptype = 0;
        Pindex = 0;
        Quantity = 0;
    } else if (Quantity < 0) {
        Log::Warning("ProductBox: saved " + keyQuantity_ + " = " + std::to_string(Quantity) +
                     " is below 0; the box comes back empty");
        Quantity = 0;
    }
    ShowLabel();
    // ShowLabel has just looked up the substitute kind 0, 0, which may be a real piece of
    // furniture, so its picture is taken off again.
    if (!known)
        if (hm::Image* picture = Image.Get()) picture->sprite.clear();
    Vec3 place(prefs.GetFloat(keyX_), prefs.GetFloat(keyY_), prefs.GetFloat(keyZ_));
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.z)) {
        Log::Warning("ProductBox: the saved place of box " + std::to_string(boxIndex) +
                     " is not a number; it comes back at the origin");
        place = Vec3(0.0f);
    }
    transform().SetPositionAndRotation(place, HeadingFromKey(prefs.GetFloat(keyR_)));
    lastStep_ = place;
    savedPlace_ = place;
    // The saved number is kept uncorrected: if HeadingFromKey had to change it, it differs from
    // the box's real heading and FixedUpdate writes it anew.
    savedHeading_ = prefs.GetFloat(keyR_);
    placeSaved_ = true;
}

void ProductBox::SavePlace() {
    if (BoxIndex < 0) return;
    const Vec3 p = transform().position();
    const float heading = HeadingKey(transform().rotation());
    Prefs& prefs = world().prefs();
    prefs.SetFloat(keyX_, p.x);
    prefs.SetFloat(keyY_, p.y);
    prefs.SetFloat(keyZ_, p.z);
    prefs.SetFloat(keyR_, heading);
    savedPlace_ = p;
    savedHeading_ = heading;
    placeSaved_ = true;
}

void ProductBox::FixedUpdate() {
    // Saved again each time it comes to rest somewhere new, so a crash never
    // loses more than the move in progress.
    const Vec3 p = transform().position();
    const bool still = Distance(p, lastStep_) < kRestDistance;
    lastStep_ = p;
    if (!still || BoxIndex < 0) return;
    // Measured from the last saved place, not the last step, so slow drift adds up: at 0.0004 m a
    // step each step counts as still, yet the third, 0.0012 m away, saves.
    if (placeSaved_ && Distance(p, savedPlace_) < kRestDistance &&
        std::abs(HeadingKey(transform().rotation()) - savedHeading_) < 1e-4f)
        return;
    SavePlace();
}

// A box switched off in mid-move gets no further physics step to save it at rest, so its place is
// taken here.
void ProductBox::OnDisable() { SavePlace(); }

}  // namespace hm
