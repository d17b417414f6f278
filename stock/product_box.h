#pragma once
// A cardboard box of goods: one product kind (Ptype 0 furniture, 1 to 4
// clothing) and a count, shown on the box's label as "x" + count with the
// kind's picture. Its slot in the box register (BoxIndex) is the suffix of
// all its saved keys: kind and count are saved at every change, its place
// whenever it comes to rest and when it is switched off, so a restart
// brings it back where it lay.
#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "production/stiching_machine.h"

namespace hm {

class StichingMachine;
class StoreInventory;

class ProductBox final : public Behaviour {
    HM_COMPONENT(ProductBox)
public:
    static constexpr int kFullBox = 10;           // units a box takes one by one, at most
    static constexpr float kRestDistance = 0.001f; // m a box may drift in one physics step and still be at rest

    bool IsFullBox = false;        // true while a stitching machine still fills the box
    Ref<Text> QuantityText;        // "x" + Quantity
    Ref<hm::Image> Image;          // the kind's picture
    int BoxIndex = -1;             // slot in the box register; -1 before it has one
    int Ptype = 0;                 // 0 furniture, 1 to 4 clothing
    int Pindex = 0;                // product within the type
    int Quantity = 0;              // units in the box
    Ref<hm::StichingMachine> StichingMachine;  // the machine that made the box, until the hands take it; else empty

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

    void SetValue(int Boxindex, int Ptype, int Pindex, int quantity);
    void QuantityIncrease(int quantity);
    // One unit of a kind; false (nothing changes) when the box holds ten, holds
    // another kind, or the kind names no product.
    bool Add(int Ptype, int Pindex);
    bool CanAdd(int Ptype, int Pindex) const;
    void Place();
    void Destroy();
    void GetValuePref(int boxIndex);
    // Saves the world position and heading under the box's slot.
    void SavePlace();

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, IsFullBox);
        HM_FIELD(r, QuantityText);
        HM_FIELD(r, Image);
        HM_FIELD(r, BoxIndex);
        HM_FIELD(r, Ptype);
        HM_FIELD(r, Pindex);
        HM_FIELD(r, Quantity);
        HM_FIELD(r, StichingMachine);

        HM_OP(r, QuantityIncrease);
        HM_OP(r, Place);
        HM_OP(r, Destroy);
        HM_OP(r, GetValuePref);
        HM_OP(r, SavePlace);
    }

private:
    StoreInventory* Inventory();
    void TakeSlot(int slot);
    void ShowLabel();
    void SaveKind();
    void SaveQuantity();

    Ref<StoreInventory> inventory;  // taken at start, or by SetValue and GetValuePref before it
    // The slot's keys, composed once when the box takes its slot so that saving allocates nothing.
    std::string keyPtype_, keyPindex_, keyQuantity_, keyX_, keyY_, keyZ_, keyR_;
    Vec3 lastStep_{0.0f};     // position at the previous physics step
    Vec3 savedPlace_{0.0f};   // position last saved
    float savedHeading_ = 0.0f;
    bool placeSaved_ = false;
};

// The y component of a rotation taken as the unit quaternion with w >= 0: the
// one number a box's heading is saved as, and the yaw it is restored to.
float HeadingKey(const Quat& rotation);
Quat HeadingFromKey(float y);

}  // namespace hm
