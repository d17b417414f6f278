#pragma once
// The player's pair of hands. A pick-up glides the box looked at into the
// hold point under the camera, where it then travels with the player; it is
// dropped with a throw, handed over to the truck or thrown into the dustbin.
// While a clothing box is carried and the player looks at a shelf that takes
// its goods, one item at a time flies from the box into the shelf's next
// slot, or one comes back from the shelf into the box. The look-at
// dispatcher (trigger) offers the buttons and names the targets; every
// button checks its target again when pressed, so a stale one does nothing.
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/view/animation.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"

namespace hm {

class GameManager;
class ObjectPlaceController;
class StoreInventory;

// The glide and the throw, and what the hands hold.
struct PickupObjects {
    HM_RECORD(PickupObjects)
    float speed = 8.0f;                 // 1/s: each physics step covers speed x step of the way left (at most all)
    float rotateSpeed = 8.0f;           // 1/s: the turn, likewise
    float throwForce = 4.0f;            // N*s, each of a drop's two impulses (forward, then up)
    Ref<Transform> FpsHandPosition;     // the hold point under the player's camera
    Ref<GameObject> PickUpObject;       // the box carried, or when none the last one offered
    bool IsPickUp = false;              // an object is carried, from the pick-up press to drop, hand-over or dustbin

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, speed);
        HM_FIELD(r, rotateSpeed);
        HM_FIELD(r, throwForce);
        HM_FIELD(r, FpsHandPosition);
        HM_FIELD(r, PickUpObject);
        HM_FIELD(r, IsPickUp);
    }
};

// The item in flight and the marker of its slot.
struct ProductPlaceObjects {
    HM_RECORD(ProductPlaceObjects)
    Ref<GameObject> Item;
    Ref<GameObject> PositionB;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Item);
        HM_FIELD(r, PositionB);
    }
};

// On an item template: its animator plays "Open" when the item lands on a shelf.
class ClothAnim final : public Behaviour {
    HM_COMPONENT(ClothAnim)
public:
    Ref<Animator> anim;

    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, anim); }
};

class PickUpHandler final : public Behaviour {
    HM_COMPONENT(PickUpHandler)
public:
    static constexpr float kHoldSnap = 0.5f;  // m from the hold point at which a gliding box snaps into the hand
    static constexpr float kSlotSnap = 0.1f;  // m from its slot at which a flying item lands
    static constexpr int kBoxTakesUpTo = 9;   // a take press needs the box to hold at most this many

    Ref<GameObject> PlaceButton;         // put one item on the shelf; hidden while an item flies
    Ref<GameObject> TakeButton;          // take one item back; shown while the shelf looked at holds goods
    hm::PickupObjects pickupObjects;
    Ref<AudioSource> PlaceSound;         // played when an item lands
    Ref<ProductShelf> shelf;             // the shelf looked at, set by the dispatcher
    Ref<ProductBox> productBox;          // the carried box, set by the dispatcher with shelf
    hm::ProductPlaceObjects placeObjects;

    void Start() override;
    void FixedUpdate() override;
    bool Validate(std::string& error) const override;

    // Buttons.
    void PickUpButton();
    void DropButton();
    void RelaseButton();
    void DestroyPickupObjectButton();
    void ProductPlaceButton();
    void ProductTakeButton();

    // The box in the hands now (carried and still there), or null.
    ProductBox* CarriedBox() const;
    // May this box's goods go onto (or come off) this shelf: a clothing box
    // (Ptype 1 to 4) at a shelf of a kind that takes its type, the shelf empty
    // or holding the same product. The dispatcher and the buttons share it.
    static bool GoodsFit(const ProductBox& box, const ProductShelf& shelf);
    // Would a press move an item: put one on needs one in the box and a free
    // slot on the shelf, take one an item on the shelf and room in the box.
    // The buttons are offered only then, so a press always does something.
    static bool CanPutOne(const ProductBox& box, const ProductShelf& shelf);
    static bool CanTakeOne(const ProductBox& box, const ProductShelf& shelf);
    bool Flying() const { return isProductPlace; }
    bool Placing() const { return IsClick; }
    bool InHand() const { return IsPicked; }

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, PlaceButton);
        HM_FIELD(r, TakeButton);
        HM_FIELD(r, pickupObjects);
        HM_FIELD(r, PlaceSound);
        HM_FIELD(r, shelf);
        HM_FIELD(r, productBox);
        HM_FIELD(r, placeObjects);
        // State, read by the console.
        HM_FIELD(r, IsClick);
        HM_FIELD(r, IsPicked);
        HM_FIELD(r, isProductPlace);

        HM_OP(r, PickUpButton);
        HM_OP(r, DropButton);
        HM_OP(r, RelaseButton);
        HM_OP(r, DestroyPickupObjectButton);
        HM_OP(r, ProductPlaceButton);
        HM_OP(r, ProductTakeButton);
    }

private:
    void Glide();
    void Fly();
    void EndFlight(bool landed);
    // Empties the hands: the button, the previews and the object's parent.
    void LetGo(GameObject* object);
    ObjectPlaceController* Placement();

    bool IsClick = false;         // from a place press until its item has landed
    Ref<StoreInventory> inventory;
    Ref<GameManager> GM;
    Ref<ObjectPlaceController> placeHolder;
    bool IsPicked = true;         // false while a picked-up object still glides to the hold point
    bool isProductPlace = false;  // an item flies to its slot
    // A flight's shelf, box and slot, fixed at the press.
    Ref<ProductShelf> flightShelf_;
    Ref<ProductBox> flightBox_;
    int flightSlot_ = -1;
};

}  // namespace hm
