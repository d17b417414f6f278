#pragma once
// Wholesale contracts on the computer's Wholesale tab: four offers, one per
// clothing type (a garment drawn from its type and a number of boxes drawn
// between the scene's bounds), a detail panel for the offer selected, and
// an approve button. While an offer is approved no other can be drawn or
// taken; its indicator on the HUD and the shipment display show what is
// left to deliver, the depot is marked, and the whole price is paid once the
// truck (LoadTruck) has delivered the offer's number of boxes. The approved
// offer and what is left of it are saved and come back after a restart.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class StoreInventory;

// The offer screen's widgets and the four offers' numbers of boxes.
struct SaleOffer {
    HM_RECORD(SaleOffer)
    Ref<hm::Image> image;              // the selected offer's garment
    Ref<Text> OfferText;               // "Offer 1" .. "Offer 4"
    Ref<Text> PriceText;               // price, a plain number
    Ref<Text> CostText;                // Cost, a plain number (negative with its sign)
    Ref<Text> QuantityText;            // the selected number of boxes
    Ref<GameObject> ApprovelButton;    // the approve button; hidden while an offer is approved
    int Cost = 0;                      // price - kCostMargin, shown only
    int price = 0;                     // currency units: boxes x the garment's BoxPrice
    std::vector<int> quantity;         // boxes of offers 1..4 (index 0..3); the scene gives the first values
    std::vector<int> MaxQuantity;      // each offer's draw, upper bound excluded
    std::vector<int> MiniQuantity;     // each offer's draw, lower bound included (at least 1)

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, image);
        HM_FIELD(r, OfferText);
        HM_FIELD(r, PriceText);
        HM_FIELD(r, CostText);
        HM_FIELD(r, QuantityText);
        HM_FIELD(r, ApprovelButton);
        HM_FIELD(r, Cost);
        HM_FIELD(r, price);
        HM_FIELD(r, quantity);
        HM_FIELD(r, MaxQuantity);
        HM_FIELD(r, MiniQuantity);
    }
};

// The shipment display of the approved offer.
struct shipmentOffer {
    HM_RECORD(shipmentOffer)
    Ref<GameObject> Canvas;       // the display itself (over the truck)
    Ref<GameObject> GreenObject;  // the green pad at the unloading point, shown with it
    Ref<hm::Image> image;         // the garment
    Ref<Text> quantityText;       // quantity, a plain number
    int quantity = 0;             // boxes shown: the offer's number at approval, or what was left at a restart
    Ref<GameObject> Indication;   // the navigation marker's target at the depot, shown with it

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Canvas);
        HM_FIELD(r, GreenObject);
        HM_FIELD(r, image);
        HM_FIELD(r, quantityText);
        HM_FIELD(r, quantity);
        HM_FIELD(r, Indication);
    }
};

class WholeSaleSystem final : public Behaviour {
    HM_COMPONENT(WholeSaleSystem)
public:
    static constexpr int kOffers = 4;        // one per clothing type 1..4
    static constexpr int kCostMargin = 300;  // currency units the shown cost lies below the price

    Ref<StoreInventory> inventory;    // the clothes catalogue: pictures and BoxPrice
    Ref<GameObject> offerPanel;       // the detail panel of the selected offer
    SaleOffer offer;
    Ref<GameObject> SideImage;        // the HUD indicator of the approved offer
    Ref<hm::Image> Image;             // its garment
    Ref<Text> QuantityText;           // its boxes still to deliver
    int Quantity = 0;                 // the selected offer's boxes
    int ApprovelQuantity = 0;         // boxes still to deliver on the approved offer
    int ApprovelOffer = 0;            // 1 while an offer is approved, else 0
    Ref<GameObject> OfferApprovedIamge;  // shown while an offer is approved
    Ref<GameObject> TutorialPanel;    // the hint shown on approval until a loaded truck first reached the depot
    shipmentOffer ship;

    void Awake() override;
    bool Validate(std::string& error) const override;

    // Buttons.
    void wholeSaleButton();
    void OfferButton(int index);
    void ApprovelButton();

    void processing(int index);
    void ShipOffer(int type, int index);
    void GetValue();
    // The truck unloaded this many boxes; the whole price is paid when the count is reached.
    void Offercompleted(int quantity);

    int Selected() const { return SelectOffer; }
    int SelectedGarment() const { return TypeIndex; }
    int Drawn(int type) const;  // the garment drawn for clothing type 1..4

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, inventory);
        HM_FIELD(r, offerPanel);
        HM_FIELD(r, offer);
        HM_FIELD(r, SideImage);
        HM_FIELD(r, Image);
        HM_FIELD(r, QuantityText);
        HM_FIELD(r, Quantity);
        HM_FIELD(r, ApprovelQuantity);
        HM_FIELD(r, ApprovelOffer);
        HM_FIELD(r, OfferApprovedIamge);
        HM_FIELD(r, TutorialPanel);
        HM_FIELD(r, ship);
        // State, read by the console.
        HM_FIELD(r, SelectOffer);
        HM_FIELD(r, TypeIndex);
        HM_FIELD(r, clothIndex);
        HM_FIELD(r, shoesIndex);
        HM_FIELD(r, HatIndex);
        HM_FIELD(r, BagIndex);

        HM_OP(r, wholeSaleButton);
        HM_OP(r, OfferButton);
        HM_OP(r, ApprovelButton);
        HM_OP(r, processing);
        HM_OP(r, GetValue);
        HM_OP(r, Offercompleted);
    }

private:
    StoreInventory* Inventory() const;
    std::string Picture(int type, int index) const;
    int GarmentsOf(int type) const;
    void Warn(std::string_view message);

    int SelectOffer = 0;  // the selected offer, 1..4 (its clothing type); 0 before any selection
    int TypeIndex = 0;    // the selected offer's garment within its type
    int clothIndex = 0, shoesIndex = 0, HatIndex = 0, BagIndex = 0;  // drawn garments of types 1..4
};

}  // namespace hm
