// Wholesale contracts on the shipped shop: drawing, selecting and approving
// offers on the computer, loading full boxes onto the truck, driving it to the
// depot's unloading point and unloading, the payment at the full count, and
// the approved offer across a restart. Real Bullet volumes, headless.
#include <cmath>
#include <limits>

#include "engine/player/vehicle.h"
#include "engine/ui/widgets.h"
#include "interaction/hands_world.h"
#include "wholesale/load_truck.h"
#include "wholesale/whole_sale_system.h"

namespace hm::test {
namespace {

// Fixture for the scene's wholesale objects. A test calls Start, then mostly Approve, LoadBox,
// ToDepot and UnloadButton, and reads the outcome from the components, the saved keys and the
// warning label. The pointers are plain ones into the loaded world, so after a reload Find must
// run before they are used again.
class Wholesale : public HandsWorld {
protected:
    // `saved` holds the saved values the shop starts from, such as {"Yourcash", 1000}; without it
    // the shop starts with none from the test.
    void Start(const std::vector<std::pair<std::string, int>>& saved = {}) {
        StartShop(saved);
        Find();
    }
    // The scene's wholesale objects, found again after every load.
    void Find() {
        sale = world->FindComponent<WholeSaleSystem>();
        truck = world->FindComponent<LoadTruck>();
        truckRoot = world->FindPath("/Truck");
        unloadPoint = world->FindPath("/Depot/UnloadPoint");
        // An ASSERT in a helper returns from the helper alone, so the calling test still runs on
        // after a failure here.
        ASSERT_TRUE(sale && truck && truckRoot && unloadPoint);
        // The park is wherever the truck stands when Find runs, so ToPark leads back to the place
        // of the latest load.
        park = truckRoot->transform().position();
    }
    // Offer `index` (0..3) with this many boxes, selected and approved.
    void Approve(int index, int boxes) {
        // Writing the quantity straight into the table replaces the random draw. It has to come
        // before OfferButton, which takes the count and works out the price from it: Approve(1, 4)
        // selects type 2 with 4 boxes.
        sale->offer.quantity[static_cast<size_t>(index)] = boxes;
        sale->OfferButton(index);
        sale->ApprovelButton();
        ASSERT_EQ(sale->ApprovelOffer, 1);
    }
    // A full box of the approved garment (or of another kind), carried and loaded.
    ProductBox* CarryBox(int type, int index, int quantity = ProductBox::kFullBox) {
        // Boxes appear in a row 0.7 m apart, from x = -2.0 to x = 1.5, and the seventh starts at
        // -2.0 again. This keeps a new box clear of the ones made just before it.
        ProductBox* b = Box(type, index, quantity, Vec3(-2.0f + 0.7f * static_cast<float>(made_++ % 6), 0.02f, 3.0f));
        Carry(b);
        return b;
    }
    // Does not check that the truck took the box. A refused box stays in the hands, so a test that
    // depends on the loading looks at truck->quantity or BoxObject.
    ProductBox* LoadBox(int type, int index) {
        ProductBox* b = CarryBox(type, index);
        truck->LoadButton();
        return b;
    }
    // Types count from 1, so offer index 0 is type 1, while the garment index inside a type counts
    // from 0.
    int OfferType() const { return sale->Selected(); }
    int OfferGarment() const { return sale->SelectedGarment(); }
    // Drives the truck (by moving it) onto the depot's unloading point, or back to its park.
    void ToDepot() {
        // Only the position is set; the truck keeps whatever heading it had. The unload button
        // comes up when the truck enters the point, so a second visit needs a ToPark in between.
        truckRoot->transform().SetPosition(unloadPoint->transform().position() - Vec3(0.0f, 1.5f, 0.0f));
        Step();
        Step();
    }
    void ToPark() {
        truckRoot->transform().SetPosition(park);
        Step();
        Step();
    }
    // The label must be visible and its whole text must match. An earlier message with the same
    // text would also satisfy this, which is why tests call ClearWarning before the action they
    // examine.
    bool Warned(const std::string& text) {
        return Shown(gm().WarringImage) && gm().WarringText && gm().WarringText->text == text;
    }
    void ClearWarning() {
        // Hiding and blanking together make sure that a later match comes from a new message.
        SetShown(gm().WarringImage, false);
        SetText(gm().WarringText, "");
    }
    // Shown by its own switch, whether or not the computer's tab holding it is open.
    static bool Up(const Ref<GameObject>& o) { return o && o->activeSelf(); }

    WholeSaleSystem* sale = nullptr;
    LoadTruck* truck = nullptr;
    GameObject* truckRoot = nullptr;
    GameObject* unloadPoint = nullptr;
    Vec3 park{0.0f};
    // Counts the boxes made by CarryBox during the whole test, restarts included; only its
    // remainder by 6 matters.
    int made_ = 0;
};

TEST_F(Wholesale, DrawsStayWithinTheBoundsTheUpperOneNeverDrawnAndTheGarmentsWithinTheirTypes) {
    Start();
    // The lower bound can be drawn and the upper cannot: {2, 5} gives 2 to 4, {1, 2} gives only 1,
    // {3, 4} only 3, and {5, 9} gives 5 to 8.
    sale->offer.MiniQuantity = {2, 1, 3, 5};
    sale->offer.MaxQuantity = {5, 2, 4, 9};
    std::vector<std::vector<int>> seen(4);
    // Many draws are needed because the test also expects every possible value to turn up. With
    // four equally likely values, one particular value stays out of 300 draws with a chance of
    // 0.75 to the power 300.
    for (int draw = 0; draw < 300; ++draw) {
        sale->wholeSaleButton();
        for (size_t k = 0; k < 4; ++k) {
            const int q = sale->offer.quantity[k];
            EXPECT_GE(q, sale->offer.MiniQuantity[k]) << "offer " << k;
            EXPECT_LT(q, sale->offer.MaxQuantity[k]) << "offer " << k << ": the upper bound is excluded";
            if (std::find(seen[k].begin(), seen[k].end(), q) == seen[k].end()) seen[k].push_back(q);
        }
        // Clothing types 1 to 4 belong to the four offers, so entry 0 of ClothType is not looked
        // at.
        for (int type = 1; type <= 4; ++type) {
            EXPECT_GE(sale->Drawn(type), 0);
            EXPECT_LT(sale->Drawn(type), static_cast<int>(inv().ClothType[static_cast<size_t>(type)].Cloth.size()));
        }
    }
    EXPECT_EQ(seen[0].size(), 3u) << "bounds 2 and 5 draw 2, 3 and 4";
    EXPECT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[3].size(), 4u);
    // While an offer is approved a draw changes nothing.
    Approve(0, 3);
    const std::vector<int> before = sale->offer.quantity;
    const int garment = sale->Drawn(2);
    // Twenty presses, because a single draw could repeat the old numbers by chance and hide a
    // change.
    for (int i = 0; i < 20; ++i) sale->wholeSaleButton();
    EXPECT_EQ(sale->offer.quantity, before);
    EXPECT_EQ(sale->Drawn(2), garment);
}

TEST_F(Wholesale, SelectingShowsTheGarmentTheBoxesThePriceAndTheCostBeforeAnyDraw) {
    Start();
    // Copied before any button is pressed, so the loop compares against the scene's own numbers.
    const std::vector<int> scene = sale->offer.quantity;
    struct Case {
        int index;
        const char* title;
    };
    // Offer index and clothing type differ by one: index 0 selects type 1, index 3 selects type 4.
    for (const Case c : {Case{0, "Offer 1"}, Case{1, "Offer 2"}, Case{2, "Offer 3"}, Case{3, "Offer 4"}}) {
        SCOPED_TRACE(c.title);
        sale->OfferButton(c.index);
        const Clothes* garment = inv().Cloth(c.index + 1, 0);
        ASSERT_TRUE(garment);
        EXPECT_EQ(sale->Selected(), c.index + 1);
        EXPECT_EQ(sale->SelectedGarment(), 0) << "before any draw: garment 0 of the type";
        EXPECT_EQ(sale->Quantity, scene[static_cast<size_t>(c.index)]) << "the scene's first quantity";
        // The price is boxes times the garment's box price, and the cost shown is 300 below it.
        // Both are worked out on selection, without a draw.
        EXPECT_EQ(sale->offer.price, sale->Quantity * garment->BoxPrice);
        EXPECT_EQ(sale->offer.Cost, sale->offer.price - 300);
        EXPECT_EQ(sale->offer.OfferText->text, c.title);
        EXPECT_EQ(sale->offer.PriceText->text, std::to_string(sale->offer.price));
        EXPECT_EQ(sale->offer.CostText->text, std::to_string(sale->offer.Cost));
        EXPECT_EQ(sale->offer.QuantityText->text, std::to_string(sale->Quantity));
        EXPECT_EQ(sale->offer.image->sprite, garment->sprite);
        EXPECT_TRUE(Up(sale->offerPanel));
        EXPECT_TRUE(Up(sale->offer.ApprovelButton));
    }
    // A price below 300 shows a negative cost with its sign.
    inv().ClothType[4].Cloth[0].BoxPrice = 100;
    sale->offer.quantity[3] = 2;
    // The offer is selected again because the price is worked out at that moment: 2 boxes at 100
    // make 200, and 200 - 300 gives -100.
    sale->OfferButton(3);
    EXPECT_EQ(sale->offer.CostText->text, "-100");
}

TEST_F(Wholesale, ApprovingSavesTheOfferShowsItAndRefusesAnotherUntilItIsComplete) {
    Start();
    Approve(1, 4);
    // The saved value is the type, not the button index, so Approve(1, 4) saves 2.
    EXPECT_EQ(Int("SelectOffer"), 2);
    EXPECT_EQ(Int("clotheTypeIndex"), sale->SelectedGarment());
    EXPECT_EQ(Int("AprrovelQuantity"), 4);
    EXPECT_EQ(Int("OfferPrice"), sale->offer.price);
    EXPECT_EQ(Int("ApprovelOffer"), 1);
    EXPECT_TRUE(Warned("Your Offer has approved"));
    EXPECT_TRUE(Shown(sale->SideImage));
    EXPECT_EQ(sale->QuantityText->text, "4");
    EXPECT_TRUE(Shown(sale->ship.Canvas));
    EXPECT_EQ(sale->ship.quantityText->text, "4");
    EXPECT_TRUE(Shown(sale->ship.GreenObject));
    EXPECT_TRUE(Shown(sale->ship.Indication)) << "the depot's marker is up while the offer is open";
    EXPECT_TRUE(Up(sale->OfferApprovedIamge));
    EXPECT_FALSE(Up(sale->offer.ApprovelButton));
    EXPECT_TRUE(Shown(gm().LoadingAdObject)) << "an interstitial is asked for";

    // The approval left its own message on the label; it has to go before the refusal can be told
    // apart from it.
    ClearWarning();
    const int selected = sale->Selected();
    sale->OfferButton(0);
    EXPECT_TRUE(Warned("First Complete contract offer"));
    // A refused press must leave the old selection in place, since the selected type and garment
    // still decide which boxes the truck accepts.
    EXPECT_EQ(sale->Selected(), selected);
    sale->ApprovelButton();  // pressed again by the console: nothing changes
    EXPECT_EQ(Int("AprrovelQuantity"), 4);
}

TEST_F(Wholesale, TheHintShowsOnApprovalOnlyUntilALoadedTruckFirstReachedTheDepot) {
    // "t" is written as 1 when a loaded truck arrives at the depot, so 0 stands for a player who
    // has not been there yet and 1 for one who has.
    for (const int t : {0, 1}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Start({{"t", t}});
        Approve(0, 2);
        EXPECT_EQ(Shown(sale->TutorialPanel), t == 0);
        // It has a way to close.
        if (t == 0) {
            ASSERT_TRUE(world->FindPath("/HUD/WholesaleHint/CloseButton")->GetComponent<Button>()->Press());
            EXPECT_FALSE(Shown(sale->TutorialPanel));
        }
        // The first pass saved an approved offer. Left in the prefs, it would be open again at the
        // second Start and Approve could not select a new one.
        world->prefs().DeleteAll();
    }
}

TEST_F(Wholesale, ApprovingNothingSelectedOrNoBoxesDoesNothing) {
    Start();
    sale->ApprovelButton();
    EXPECT_EQ(sale->ApprovelOffer, 0) << "no offer selected";
    // Set before the selection, so the offer is selected with 0 boxes and the approval has a real
    // selection to turn down.
    sale->offer.quantity[2] = 0;
    sale->OfferButton(2);
    sale->ApprovelButton();
    EXPECT_EQ(sale->ApprovelOffer, 0) << "an offer of 0 boxes";
    EXPECT_EQ(Int("ApprovelOffer", 0), 0);
    // The default of -1 tells a key that was never written from one saved as 0.
    EXPECT_EQ(Int("SelectOffer", -1), -1) << "nothing saved";
    sale->OfferButton(7);  // out of range: no selection
    sale->ApprovelButton();
    EXPECT_EQ(sale->ApprovelOffer, 0);
}

TEST_F(Wholesale, PricesAndThePaymentSaturateInsteadOfWrapping) {
    Start();
    // Half the maximum is 1073741823; five boxes come to 5368709115, far beyond the int limit of
    // 2147483647, so the price must stop at that limit.
    inv().ClothType[1].Cloth[0].BoxPrice = std::numeric_limits<int>::max() / 2;
    sale->offer.quantity[0] = 5;
    sale->OfferButton(0);
    EXPECT_EQ(sale->offer.price, std::numeric_limits<int>::max());
    EXPECT_EQ(sale->offer.Cost, std::numeric_limits<int>::max() - 300);
    sale->ApprovelButton();
    // Ten below the limit, so that adding the offer's price would overflow.
    gm().YourCash = std::numeric_limits<int>::max() - 10;
    // Called directly with the full approved count of 5, which completes the offer without any
    // boxes or driving.
    sale->Offercompleted(5);
    EXPECT_EQ(gm().YourCash, std::numeric_limits<int>::max());
    EXPECT_EQ(Int("Yourcash"), std::numeric_limits<int>::max());
}

// Each case breaks the offer tables in one way, and the error text must contain the name of the
// field at fault.
TEST_F(Wholesale, ABadOfferTableIsRefusedAtLoadNamingTheField) {
    Start();
    struct Case {
        std::vector<int> mini, max, quantity;
        const char* names;
    };
    // In order: a lower bound of 0; equal bounds of 4 and 4, which leave nothing to draw as the
    // upper one is excluded; three entries in all the tables; and only the upper bounds one entry
    // short.
    const Case cases[] = {
        {{0, 2, 2, 2}, {5, 5, 5, 5}, {2, 2, 2, 2}, "offer.MiniQuantity[0]"},
        {{2, 2, 4, 2}, {5, 5, 4, 5}, {2, 2, 2, 2}, "offer.MiniQuantity[2]"},
        {{2, 2, 2}, {5, 5, 5}, {2, 2, 2}, "offer.quantity"},
        {{2, 2, 2, 2}, {5, 5, 5}, {2, 2, 2, 2}, "offer.MaxQuantity"},
    };
    for (const Case& c : cases) {
        // A component that belongs to no world, so the bad tables leave the running scene as it
        // is.
        WholeSaleSystem copy;
        copy.offer.MiniQuantity = c.mini;
        copy.offer.MaxQuantity = c.max;
        copy.offer.quantity = c.quantity;
        std::string error;
        EXPECT_FALSE(copy.Validate(error)) << c.names;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(sale->Validate(error)) << "the shipped scene: " << error;
    // A lower bound of at least 1 keeps a drawn offer from having 0 boxes, which could not be
    // approved.
    for (size_t k = 0; k < 4; ++k) EXPECT_GE(sale->offer.MiniQuantity[k], 1);
}

TEST_F(Wholesale, OnlyAFullBoxOfTheApprovedGarmentIsLoadedTheProductTestBeforeTheRoom) {
    Start();
    // No approved offer: refused with the warning, the box stays in the hands.
    ProductBox* early = CarryBox(1, 0);
    truck->LoadButton();
    EXPECT_TRUE(Warned("Approve a wholesale offer first"));
    EXPECT_EQ(truck->quantity, 0);
    EXPECT_EQ(hands->CarriedBox(), early);
    // The refused box is still held, so it is put down before the next one can be carried.
    hands->DropButton();
    Step();

    // Six boxes are approved for four places, so it is the room on the truck and not the contract
    // that stops the fifth box.
    Approve(0, 6);
    const int T = OfferType(), N = OfferGarment();
    // The next garment of the same type, wrapping at the end: with 3 garments and N = 2 it is 0.
    // The type needs at least two garments for this to differ from N.
    const int other = (N + 1) % static_cast<int>(inv().ClothType[static_cast<size_t>(T)].Cloth.size());
    struct Case {
        int type, index, quantity;
        const char* warning;
    };
    // The right type with another garment, the same garment index in another type, and the right
    // garment one piece short of a full box. Type and index must both match, and the box must be
    // full.
    const Case refused[] = {
        {T, other, 10, "this product is not in Offer"},
        {T + 1, N, 10, "this product is not in Offer"},
        {T, N, 9, "Only full boxes of 10 go on the truck"},
    };
    for (const Case& c : refused) {
        ClearWarning();
        ProductBox* b = CarryBox(c.type, c.index, c.quantity);
        truck->LoadButton();
        EXPECT_TRUE(Warned(c.warning)) << c.type << " " << c.index << " x" << c.quantity;
        EXPECT_EQ(hands->CarriedBox(), b) << "the player keeps the box";
        EXPECT_EQ(truck->quantity, 0);
        hands->DropButton();
        Step();
    }
    // Four places take four boxes.
    for (int i = 0; i < 4; ++i) LoadBox(T, N);
    EXPECT_EQ(truck->quantity, 4);
    // A fifth of the right garment stays in the hands, silently.
    ClearWarning();
    ProductBox* fifth = CarryBox(T, N);
    truck->LoadButton();
    EXPECT_EQ(hands->CarriedBox(), fifth);
    EXPECT_FALSE(Shown(gm().WarringImage)) << "a full truck refuses without a message";
    hands->DropButton();
    Step();
    // A wrong box on the full truck still warns: the product is tested first.
    CarryBox(T, other);
    truck->LoadButton();
    EXPECT_TRUE(Warned("this product is not in Offer"));
    hands->DropButton();
    Step();
    // Empty hands: nothing.
    ClearWarning();
    truck->LoadButton();
    EXPECT_FALSE(Shown(gm().WarringImage));
}

// No offer is approved in this test. The load button depends on the full box in the hands; the
// offer is only checked when the button is pressed.
TEST_F(Wholesale, LookingAtTheTruckOffersLoadWithAFullBoxAndTheDriveWithEmptyHands) {
    Start();
    LookAt(truckRoot);
    EXPECT_TRUE(Shown(buttons().VehicleEnterButton)) << "empty hands: the truck is the vehicle";
    EXPECT_FALSE(Shown(buttons().LoadButton));
    LookAway();
    CarryBox(1, 0, 9);
    LookAt(truckRoot);
    EXPECT_FALSE(Shown(buttons().LoadButton)) << "a box of 9";
    EXPECT_FALSE(Shown(buttons().VehicleEnterButton)) << "no driving off with a box in the hands";
    hands->DropButton();
    Step();
    LookAway();
    CarryBox(1, 0, 10);
    LookAt(truckRoot);
    EXPECT_TRUE(Shown(buttons().LoadButton));
    hands->DropButton();
    Step();
    // E is the primary action of what is looked at: with empty hands, the drive.
    LookAt(truckRoot);
    std::string pressed;
    // PressKey reports the path of the button it pressed, which proves that the key went through
    // the same button a player would click.
    ASSERT_TRUE(PressKey(*world, "E", &pressed));
    EXPECT_EQ(pressed, "/HUD/VehicleEnterButton");
    EXPECT_TRUE(Shown(buttons().VehicleExitButton));
    EXPECT_TRUE(gm().Vehicle->acceptInput);
}

TEST_F(Wholesale, LoadedBoxesRideOnTheTruckInTheirPlacesFromSlotZero) {
    Start();
    Approve(0, 3);
    ProductBox* a = LoadBox(OfferType(), OfferGarment());
    ProductBox* b = LoadBox(OfferType(), OfferGarment());
    // The places are children of the truck and are held by reference, so each distance below is
    // measured against where the place is at that moment.
    const Transform& place0 = world->FindPath("/Truck/BoxPlace0")->transform();
    const Transform& place1 = world->FindPath("/Truck/BoxPlace1")->transform();
    EXPECT_EQ(truck->BoxObject[0].Get(), a->gameObject());
    EXPECT_EQ(truck->BoxObject[1].Get(), b->gameObject());
    EXPECT_EQ(a->gameObject()->parent(), truckRoot);
    EXPECT_LT(Distance(a->transform().position(), place0.position()), 1e-3f);
    EXPECT_LT(Distance(b->transform().position(), place1.position()), 1e-3f);
    EXPECT_FALSE(hands->pickupObjects.IsPickUp);
    // Looking at the loaded truck outlines the truck, not a box riding on it.
    LookAt(truckRoot);
    EXPECT_TRUE(truckRoot->GetComponent<Outline>()->Enabled());
    EXPECT_FALSE(a->gameObject()->GetComponentInChildren<Outline>(true)->Enabled());
    LookAway();
    // Driven 30 m and turned, the boxes are still in their places.
    VehicleController* v = gm().Vehicle.Get();
    // The vehicle is switched on through its fields here, without the enter button.
    v->SetEnabled(true);
    v->acceptInput = v->engineRunning = true;
    world->input().throttle = 1.0f;
    world->input().steer = 0.2f;
    Seconds(4.0);
    // Without throttle or steering for two seconds, the truck slows down before the positions are
    // compared.
    world->input().throttle = world->input().steer = 0.0f;
    Seconds(2.0);
    // Makes sure the truck really moved; for a parked truck the two checks that follow would prove
    // nothing.
    EXPECT_GT(Distance(truckRoot->transform().position(), park), 5.0f);
    EXPECT_LT(Distance(a->transform().position(), place0.position()), 1e-3f);
    EXPECT_LT(Distance(b->transform().position(), place1.position()), 1e-3f);
    ToPark();
    // Unloaded, the truck fills from slot 0 again.
    ToDepot();
    truck->UnloadButton();
    // One frame passes so that the unloading is carried through before the result is read.
    Frames(1);
    ToPark();
    // Three boxes were approved and two delivered, so the offer is still open and accepts this
    // one.
    ProductBox* c = LoadBox(OfferType(), OfferGarment());
    EXPECT_EQ(truck->quantity, 1);
    EXPECT_EQ(truck->BoxObject[0].Get(), c->gameObject());
    EXPECT_LT(Distance(c->transform().position(), place0.position()), 1e-3f);
}

TEST_F(Wholesale, TheWholePriceIsPaidOnceAtTheFullCountNotPerDelivery) {
    Start({{"FisrtInstall", 1}, {"Yourcash", 1000}});
    Approve(0, 5);
    // Kept from the approval, to compare with the cash at the end.
    const int price = sale->offer.price;
    ASSERT_GT(price, 0);
    for (int i = 0; i < 3; ++i) LoadBox(OfferType(), OfferGarment());
    ClearWarning();
    ToDepot();
    EXPECT_TRUE(Shown(truck->Unloadbutton));
    EXPECT_TRUE(Warned("Unload the truck"));
    EXPECT_EQ(Int("t"), 1);
    truck->UnloadButton();
    Frames(1);
    EXPECT_EQ(gm().YourCash, 1000) << "a part delivery pays nothing";
    // 5 approved minus 3 delivered leaves 2. The remainder is held in the component, the side
    // label and the saved key, and the three must agree.
    EXPECT_EQ(sale->ApprovelQuantity, 2);
    EXPECT_EQ(sale->QuantityText->text, "2");
    EXPECT_EQ(Int("AprrovelQuantity"), 2);
    EXPECT_EQ(sale->ship.quantityText->text, "5") << "the shipment display keeps the number of the approval";
    EXPECT_FALSE(Shown(truck->Unloadbutton));
    EXPECT_EQ(Int("BoxCount"), 0) << "the unloaded boxes left the register";
    // Loaded again while the truck still stands at the point: no unload button on stay.
    for (int i = 0; i < 3; ++i) LoadBox(OfferType(), OfferGarment());
    Seconds(0.5);
    EXPECT_FALSE(Shown(truck->Unloadbutton)) << "shown again only when the point enters anew";
    // Away and back: the button and the message again.
    ToPark();
    ClearWarning();
    ToDepot();
    EXPECT_TRUE(Shown(truck->Unloadbutton));
    EXPECT_TRUE(Warned("Unload the truck"));
    truck->UnloadButton();
    Frames(1);
    EXPECT_EQ(gm().YourCash, 1000 + price) << "more boxes than left: exactly the saved price, once";
    EXPECT_EQ(Int("Yourcash"), 1000 + price);
    EXPECT_TRUE(Warned("Your Offer Completed"));
    EXPECT_EQ(sale->ApprovelOffer, 0);
    EXPECT_EQ(Int("ApprovelOffer"), 0);
    // Every sign of an open offer has to go down with it, or the player would see a contract that
    // no longer exists.
    for (const Ref<GameObject>* o : {&sale->ship.Canvas, &sale->ship.Indication, &sale->OfferApprovedIamge,
                                     &sale->SideImage, &sale->ship.GreenObject})
        EXPECT_FALSE(Shown(*o));
    // After the completion, an unload pays nothing (the saved garment still matches, the offer is gone).
    ToPark();
    ProductBox* late = Box(OfferType(), OfferGarment(), 10);  // put on the bed by hand
    // Place and count are filled in by hand, because LoadButton refuses a box when no offer is
    // approved.
    truck->BoxObject[0] = late->gameObject();
    truck->quantity = 1;
    ToDepot();
    truck->UnloadButton();
    Frames(1);
    EXPECT_EQ(gm().YourCash, 1000 + price) << "no approved offer: no payment";
}

TEST_F(Wholesale, AnEmptyTruckAtTheDepotShowsNothingAndLeavesTNotWritten) {
    Start();
    Approve(0, 2);
    // The approval's own message would otherwise be mistaken for one from the depot.
    ClearWarning();
    ToDepot();
    EXPECT_FALSE(Shown(truck->Unloadbutton));
    EXPECT_FALSE(Shown(gm().WarringImage));
    EXPECT_EQ(Int("t", -1), -1) << "\"t\" is not written on an empty visit";
    // The record of writes catches even a write of the default value, which reading the key back
    // could not always show.
    for (const std::string& key : store.writes) EXPECT_NE(key, "t");
}

TEST_F(Wholesale, OnlyTheBoxesReallyRemovedCount) {
    Start();
    Approve(0, 3);
    ProductBox* a = LoadBox(OfferType(), OfferGarment());
    LoadBox(OfferType(), OfferGarment());
    // One of them is gone before the unload (thrown away by the console, say).
    a->Destroy();
    world->Destroy(a->gameObject());
    Frames(1);
    ToDepot();
    truck->UnloadButton();
    Frames(1);
    // 3 approved minus the 1 box actually removed leaves 2, even though two had been loaded.
    EXPECT_EQ(sale->ApprovelQuantity, 2) << "the empty place counted nothing";
    EXPECT_EQ(truck->quantity, 0);
}

TEST_F(Wholesale, BoxesOnTheTruckAtARestartAreOnItAgainAndCountAtTheDepot) {
    Start({{"FisrtInstall", 1}, {"Yourcash", 500}});
    Approve(0, 3);
    const int type = OfferType(), garment = OfferGarment();
    LoadBox(type, garment);
    LoadBox(type, garment);
    ASSERT_EQ(truck->quantity, 2);
    // Driven off and parked again a little short of its place, then the game restarts.
    truckRoot->transform().SetPosition(park + Vec3(0.3f, 0.0f, 0.0f));
    Seconds(1.0);
    // The load replaces the world, so the old sale and truck pointers must not be used until Find
    // has run.
    HandsWorld::Load();
    Find();
    EXPECT_EQ(truck->quantity, 2) << "both boxes back on the bed, not inside the truck";
    for (int k = 0; k < 2; ++k) {
        GameObject* o = truck->BoxObject[static_cast<size_t>(k)].Get();
        ASSERT_NE(o, nullptr) << k;
        EXPECT_EQ(o->parent(), truckRoot) << "it rides with the truck";
        // Measured against the places of the newly loaded truck, not against positions remembered
        // from before the restart.
        EXPECT_LT(Distance(o->transform().position(), truck->Position[static_cast<size_t>(k)]->position()), 0.01f);
    }
    ToDepot();
    truck->UnloadButton();
    Frames(1);
    // 3 approved minus the 2 that came through the restart leaves 1, so nothing is paid yet.
    EXPECT_EQ(sale->ApprovelQuantity, 1);
    EXPECT_EQ(gm().YourCash, 500) << "one box is still to come";
}

TEST_F(Wholesale, AnApprovedOfferAndWhatIsLeftComeBackAfterARestartAndCompleteWithTheSavedPrice) {
    Start({{"FisrtInstall", 1}, {"Yourcash", 500}});
    Approve(2, 3);
    LoadBox(OfferType(), OfferGarment());
    ToDepot();
    truck->UnloadButton();
    Frames(1);
    ASSERT_EQ(Int("AprrovelQuantity"), 2);
    // Read before the restart, since the boxes made afterwards must be of the same garment.
    const int type = OfferType(), garment = OfferGarment();
    // The saved price is what completion pays, whatever the catalogue says now.
    world->prefs().SetInt("OfferPrice", 777);

    HandsWorld::Load();  // a restart; the computer's Wholesale tab is never opened
    Find();
    EXPECT_FALSE(Shown(gm().UIPanels.shopPanel[3]));
    EXPECT_EQ(sale->ApprovelOffer, 1);
    EXPECT_EQ(sale->ApprovelQuantity, 2);
    EXPECT_EQ(sale->QuantityText->text, "2") << "the side label";
    // Within one session this display keeps the approved number; after a restart it is filled from
    // what is left, here 2 of 3.
    EXPECT_EQ(sale->ship.quantityText->text, "2") << "the shipment display";
    EXPECT_TRUE(Shown(sale->SideImage));
    EXPECT_TRUE(Shown(sale->ship.Canvas));
    EXPECT_TRUE(Up(sale->OfferApprovedIamge));
    EXPECT_FALSE(Up(sale->offer.ApprovelButton));
    EXPECT_EQ(sale->Image->sprite, inv().Cloth(type, garment)->sprite);
    EXPECT_EQ(truck->quantity, 0) << "the truck starts empty";
    // One box of two: not paid early.
    LoadBox(type, garment);
    ToDepot();
    truck->UnloadButton();
    Frames(1);
    EXPECT_EQ(gm().YourCash, 500);
    EXPECT_EQ(sale->QuantityText->text, "1");
    ToPark();
    LoadBox(type, garment);
    ToDepot();
    truck->UnloadButton();
    Frames(1);
    // 500 + 777 = 1277, paid once, with the last of the remaining boxes.
    EXPECT_EQ(gm().YourCash, 500 + 777);
}

TEST_F(Wholesale, DamagedSavedOfferKeysAreNamedInTheLogAndNeverCrash) {
    Start({{"ApprovelOffer", 7}});
    // A value other than 0 or 1 counts as no open offer, and the log names it.
    EXPECT_EQ(sale->ApprovelOffer, 0);
    EXPECT_TRUE(Logged("saved ApprovelOffer = 7"));
    sale->wholeSaleButton();  // drawing works: no offer is open
    world->prefs().DeleteAll();
    // The approval flag itself is valid here, so the offer stays open, although its type and
    // garment lead to no entry in the catalogue.
    Start({{"ApprovelOffer", 1}, {"SelectOffer", 9}, {"clotheTypeIndex", -3}, {"AprrovelQuantity", 2}});
    EXPECT_EQ(sale->ApprovelOffer, 1);
    EXPECT_TRUE(Logged("SelectOffer = 9, clotheTypeIndex = -3 names no garment"));
    EXPECT_EQ(sale->Image->sprite, "");
}

TEST_F(Wholesale, SteeringRightTurnsTheTruckToTheDriversRight) {
    Start();
    VehicleController* v = gm().Vehicle.Get();
    ASSERT_EQ(v->gameObject(), truckRoot) << "the truck is the drivable vehicle";
    v->SetEnabled(true);
    v->acceptInput = v->engineRunning = true;
    // Both directions use the same checks: multiplied by steer, a move to the left under steer -1
    // turns positive as well.
    for (const float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE("steer " + std::to_string(steer));
        // Each pass starts from the same place and heading, so the first turn does not carry over
        // into the second.
        truckRoot->transform().SetPosition(Vec3(0.0f, 0.0f, -9.0f));
        truckRoot->transform().SetRotation(AngleAxisDegrees(90.0f, kUp));
        const Vec3 start = truckRoot->transform().position();
        // Taken before driving off, because the truck's own right turns along with it.
        const Vec3 right = truckRoot->transform().right();
        world->input().throttle = 1.0f;
        world->input().steer = steer;
        Seconds(1.5);
        world->input().throttle = world->input().steer = 0.0f;
        Seconds(2.0);
        const Vec3 moved = truckRoot->transform().position() - start;
        // Heading and starting right are perpendicular at first, so their dot product starts at 0
        // and its sign tells which way the truck turned.
        const float side = glm::dot(moved, right), turned = glm::dot(truckRoot->transform().forward(), right);
        EXPECT_GT(side * steer, 0.1f) << "moved " << side << " m to the right";
        EXPECT_GT(turned * steer, 0.05f) << "heading turned " << turned << " towards the right";
    }
}

// A panel drawn behind the top modal cannot be used, so every refusal or confirmation must come
// out above the open computer.
TEST_F(Wholesale, RefusalsAndConfirmationsDrawAboveTheComputersScreen) {
    Start();
    gm().ComputerBtn();
    Panel* computer = gm().UIPanels.ComputerOnScreen->GetComponent<Panel>();
    ASSERT_EQ(TopModal(*world), computer);
    // The warning label over the open computer is drawn after it, not under it.
    SetShown(gm().WarringImage, true);
    EXPECT_FALSE(BehindModal(*gm().WarringText));
    // The not-enough-cash panel is the top dialog; its OK closes it and the computer is live again.
    SetShown(gm().UIPanels.NotCashPanel, true);
    EXPECT_EQ(TopModal(*world), gm().UIPanels.NotCashPanel->GetComponent<Panel>());
    Button* ok = world->FindPath("/HUD/NotCashPanel/CloseButton")->GetComponent<Button>();
    Button* exit = world->FindPath("/ComputerCanvas/ComputerOnScreen/ExitButton")->GetComponent<Button>();
    // Checked while the refusal is up and again after OK, so the computer is seen to be blocked
    // and then released.
    EXPECT_FALSE(exit->Pressable()) << "the computer is behind the refusal";
    ASSERT_TRUE(ok->Press());
    EXPECT_EQ(TopModal(*world), computer);
    EXPECT_TRUE(exit->Pressable());
    // The order confirmations likewise.
    for (const Ref<GameObject>* o : {&gm().UIPanels.BuySuccessfully, &gm().UIPanels.NotificationImage}) {
        SetShown(*o, true);
        EXPECT_FALSE(BehindModal(*(*o)->GetComponent<Panel>())) << (*o)->Path();
    }
    // The wholesale tab's own panels close: the offer panel by its X.
    gm().ShopPanelBtn(3);
    sale->OfferButton(0);
    ASSERT_TRUE(Up(sale->offerPanel));
    ASSERT_TRUE(world->FindPath("/ComputerCanvas/ComputerOnScreen/TabWholesale/OfferPanel/CloseButton")
                    ->GetComponent<Button>()
                    ->Press());
    EXPECT_FALSE(Up(sale->offerPanel));
}

}  // namespace
}  // namespace hm::test
