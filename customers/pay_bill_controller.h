#pragma once
// The checkout counter. When the customer at the head of the queue reaches
// stand 0 the counter shows the bill (picture, type name, "x" + count,
// total), lays the customer's items out on the counter and lets the player
// scan them, last laid out first, with the Scan button: each scanned item
// glides to the scanner by a fixed fraction of the remaining way per frame
// and vanishes. One more press takes the bill into the cash, gives the
// customer its bag, moves the queue up and sends the customer out. The
// Scan button is offered by PlayerTrigger, the volume in front of the counter.
#include <string>
#include <vector>

#include "customers/customer.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class Collider;
class StoreInventory;

// The widgets of the bill display, and the bill.
struct ProductBuyDetail {
    HM_RECORD(ProductBuyDetail)
    Ref<Image> productImage;     // picture of the product
    Ref<Text> ProductNameText;   // "Dress", "Shoes", "Hats" or "Bags"
    Ref<Text> quantityText;      // "x" + the count
    Ref<Text> TotalBillText;     // the bill in decimal
    int TotalBill = 0;           // what the customer pays, whole units

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, productImage);
        HM_FIELD(r, ProductNameText);
        HM_FIELD(r, quantityText);
        HM_FIELD(r, TotalBillText);
        HM_FIELD(r, TotalBill);
    }
};

class PayBillController final : public Behaviour {
    HM_COMPONENT(PayBillController)
public:
    static constexpr float kArrived = 0.1f;  // m from the scanner at which a gliding item vanishes

    Ref<StoreInventory> inventory;           // the catalogue: price, picture and template per clothing kind
    Ref<GameObject> BagActive;               // the bag on the counter during a checkout
    Ref<GameObject> computer;                // the bill display, shown during a checkout
    ProductBuyDetail buyDetail;
    float speed = 5.0f;                      // per s: times a frame's length, the share of the remaining way glided; above 0
    Ref<AudioSource> ScanSound;              // played at each scan
    int ScanQuantity = 0;                    // items of this checkout not scanned yet; -1 once paid
    Ref<customer> Customer;                  // being served; empty between checkouts
    Ref<GameObject> Template;                // one item of this checkout
    Ref<Transform> p1;                       // the gliding item's transform
    Ref<Transform> p2;                       // the scanner point items glide to
    std::vector<Ref<Transform>> ClothPosition;  // lay-out points for dresses (type 1), at least 3
    std::vector<Ref<Transform>> OtherPosition;  // lay-out points for the other types, at least 3
    std::vector<Ref<GameObject>> AddObject;     // the laid-out items by lay-out index, at least 3 long
    Ref<GameObject> OriObject;               // the item now gliding
    bool IsCompleteCircle = false;           // an item glides to the scanner

    bool Validate(std::string& error) const override;
    void Update() override;

    // Starts a checkout; false (nothing changes) while another customer is being served.
    bool TakeProduct(int type, int index, int Quantity, customer& c);
    void ActiveProduct(int Type, int quantity);
    void ScanButton();

    bool Serving() const;
    // The name shown for a product type; null for a type without one.
    static const char* TypeName(int type);

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, inventory);
        HM_FIELD(r, BagActive);
        HM_FIELD(r, computer);
        HM_FIELD(r, buyDetail);
        HM_FIELD(r, speed);
        HM_FIELD(r, ScanSound);
        HM_FIELD(r, ScanQuantity);
        HM_FIELD(r, Customer);
        HM_FIELD(r, Template);
        HM_FIELD(r, p1);
        HM_FIELD(r, p2);
        HM_FIELD(r, ClothPosition).MinLength(3);
        HM_FIELD(r, OtherPosition).MinLength(3);
        HM_FIELD(r, AddObject).MinLength(3);
        HM_FIELD(r, OriObject);
        HM_FIELD(r, IsCompleteCircle);

        HM_OP(r, ScanButton);
    }
};

// The volume in front of the counter: offers the Scan button while the
// player stands in it and a customer is being served.
class PlayerTrigger final : public Behaviour {
    HM_COMPONENT(PlayerTrigger)
public:
    Ref<hm::PayBillController> PayBillController;  // the counter it serves

    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, PayBillController); }
};

}  // namespace hm
