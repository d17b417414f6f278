// The carrying hands on the shipped shop: the glide into the hand, the throw,
// the dustbin, items flying onto shelves and back, and every button checking
// its target again when pressed.
#include "hands_world.h"

namespace hm::test {
namespace {

// Plays the carrying hands through the buttons a player presses and checks box and shelf counts
// and which buttons are offered. Looking at a shelf with a box in hand sets the shelf and
// productBox fields that the item buttons work on. A put starts a flight and counts only on
// landing, so time must run before the result is read, whereas a take counts at once. Some tests
// set those fields by hand to show that a press checks its targets again. Tests that loop over
// cases share one shop, so each pass has to clear away its own objects and locks.
class Hands : public HandsWorld {
protected:
    // A clothing box carried to a shelf and looked at (from in front of it).
    void AtShelf(ProductShelf* s) { LookAt(s->gameObject(), 1.4f); }
    // Dereferences the hold point without a check, so the shop must have been started first.
    Transform& Hold() { return *hands->pickupObjects.FpsHandPosition; }
};

TEST_F(Hands, ABoxSnapsIntoTheHandOnTheFirstStepItStartsWithinHalfAMetre) {
    StartShop();
    ProductBox* box = Box(kDress, 0, 3);
    LookAt(box->gameObject());
    hands->PickUpButton();
    EXPECT_FALSE(Shown(buttons().PickUpBtn));
    EXPECT_FALSE(hands->InHand());
    // During the glide the box is out of the simulation, with its collider off and its body
    // kinematic, so collisions and gravity do not disturb its way to the hand.
    EXPECT_FALSE(box->gameObject()->GetComponent<Collider>()->Enabled());
    EXPECT_TRUE(box->gameObject()->GetComponent<Rigidbody>()->isKinematic);
    // The distance is measured before the step's move: 0.51 m away does not
    // snap although the step ends well inside 0.5; 0.49 m does.
    hands->pickupObjects.speed = 10.0f;  // 20 % of the way per 0.02 s step
    Transform& t = box->transform();
    t.SetParent(nullptr);
    t.SetPosition(Hold().position() + Vec3(0.0f, 0.51f, 0.0f));
    // Called directly so that exactly one step runs between setting the distance and checking the
    // result.
    hands->FixedUpdate();
    EXPECT_FALSE(hands->InHand());
    // One step covers 20 % of 0.51 m and leaves about 0.41 m. The box is now within reach, yet it
    // was not when the step began, so it is still not in the hand.
    EXPECT_LT(Distance(t.position(), Hold().position()), 0.5f);
    EXPECT_FALSE(Shown(buttons().DropBtn));
    t.SetPosition(Hold().position() + Vec3(0.0f, 0.49f, 0.0f));
    hands->FixedUpdate();
    EXPECT_TRUE(hands->InHand());
    EXPECT_TRUE(Shown(buttons().DropBtn));
    EXPECT_LT(Distance(t.position(), Hold().position()), 1e-4f) << "put exactly at the hold point";
    EXPECT_EQ(t.parent(), &Hold());
    // It now travels with the player.
    player->Teleport(player->transform().position() + Vec3(1.0f, 0.0f, 0.0f), player->yaw());
    Frames(1);
    EXPECT_LT(Distance(t.position(), Hold().position()), 1e-4f);
}

TEST_F(Hands, ADropThrowsTheBoxForwardAndUpWithTwoImpulses) {
    StartShop();
    ProductBox* box = Box(kDress, 0, 3);
    Carry(box);
    // Read before the drop, while the hold point still has the pose the throw is made from.
    const Vec3 forward = Hold().forward(), up = Hold().up();
    hands->DropButton();
    EXPECT_FALSE(hands->pickupObjects.IsPickUp);
    EXPECT_FALSE(hands->pickupObjects.PickUpObject);
    EXPECT_FALSE(Shown(buttons().DropBtn));
    EXPECT_EQ(box->transform().parent(), nullptr);
    EXPECT_TRUE(box->gameObject()->GetComponent<Collider>()->Enabled());
    auto* body = box->gameObject()->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic);
    // Two impulses of throwForce on a body of its mass, before any step.
    const Vec3 expected = (forward + up) * hands->pickupObjects.throwForce / body->mass;
    // An impulse changes velocity by force over mass. With a throwForce of 6 and a mass of 2, for
    // example, the box would leave at 3 m/s forward and 3 m/s up.
    EXPECT_LT(Distance(body->velocity(), expected), 1e-3f);
    // A second drop does nothing.
    hands->DropButton();
    EXPECT_FALSE(hands->pickupObjects.IsPickUp);
}

TEST_F(Hands, TheDustbinTakesOnlyWhatIsCarried) {
    StartShop();
    ProductBox* lying = Box(kDress, 0, 3);
    LookAt(lying->gameObject());  // offered, not picked up
    // Shown by hand, because nothing is carried that would bring it up; otherwise the check that
    // the press hides it would prove nothing.
    SetShown(buttons().DustBinBtn, true);
    hands->DestroyPickupObjectButton();
    Frames(1);
    EXPECT_NE(lying->gameObject(), nullptr);
    EXPECT_EQ(Count("ProductBox"), 1) << "a box lying elsewhere is not thrown away";
    EXPECT_FALSE(Shown(buttons().DustBinBtn)) << "the press with nothing carried still hides its button";
    EXPECT_FALSE(gm().QuantityText->gameObject()->activeSelf());

    Carry(lying);
    // Kept now because the box is gone after the next frame, and its slot number is needed to read
    // the saved key.
    const int slot = lying->BoxIndex;
    hands->DestroyPickupObjectButton();
    Frames(1);
    EXPECT_EQ(Count("ProductBox"), 0);
    EXPECT_FALSE(hands->pickupObjects.IsPickUp);
    EXPECT_EQ(Int("IsBoxSpwan" + std::to_string(slot)), 0);
    EXPECT_EQ(inv().boxObject.Count, 0);
}

TEST_F(Hands, ItemsCountOnlyWhenTheyLandAndOnePressFliesOneItem) {
    StartShop();
    ProductShelf* rail = Shelf(kDressRail, 0);
    ProductBox* box = Box(kDress, 2, 2);
    Carry(box);
    AtShelf(rail);
    ASSERT_EQ(hands->shelf.Get(), rail);
    EXPECT_TRUE(Shown(hands->PlaceButton));
    EXPECT_FALSE(Shown(hands->TakeButton)) << "an empty shelf has nothing to take";
    hands->ProductPlaceButton();
    ASSERT_TRUE(hands->Flying());
    hands->ProductPlaceButton();  // a second press while it flies does nothing
    // Runs the look once more, so the hidden button below is a fresh decision and not what the
    // press left behind.
    Step();
    EXPECT_FALSE(Shown(hands->PlaceButton)) << "hidden while the item flies";
    EXPECT_EQ(box->Quantity, 2);
    EXPECT_EQ(rail->ProductCounter, 0);
    Seconds(1);
    EXPECT_FALSE(hands->Flying());
    // Two presses were made but only one unit has moved. A queued second press would have left 0
    // in the box and 2 on the shelf.
    EXPECT_EQ(box->Quantity, 1);
    EXPECT_EQ(rail->ProductCounter, 1);
    // Summed over the three dress names, so the check does not depend on which one index 2 is.
    EXPECT_EQ(Count("EveningDress") + Count("SummerDress") + Count("PartyDress"), 1);
    EXPECT_TRUE(Shown(hands->PlaceButton)) << "back after the landing";
    EXPECT_TRUE(Shown(hands->TakeButton));
    // The last unit: the box shows 0 and further presses do nothing.
    hands->ProductPlaceButton();
    Seconds(1);
    EXPECT_EQ(box->Quantity, 0);
    EXPECT_EQ(box->QuantityText->text, "x0");
    EXPECT_FALSE(Shown(hands->PlaceButton)) << "an emptied box offers no put";
    hands->ProductPlaceButton();
    // The shelf still has the room it had before, so here it is the empty box that stops the
    // press.
    EXPECT_FALSE(hands->Flying());
    EXPECT_EQ(rail->ProductCounter, 2);
}

TEST_F(Hands, AFlightWhoseShelfOrBoxIsGoneWhenItLandsCountsNothing) {
    StartShop();
    for (const bool shelfGoes : {true, false}) {
        SCOPED_TRACE(shelfGoes ? "the shelf goes" : "the box goes");
        // Each pass uses its own place, so the saved count read in the second pass belongs to the
        // shelf at place 2 and owes nothing to the first.
        ProductShelf* rail = Shelf(kDressRail, shelfGoes ? 1 : 2);
        ProductBox* box = Box(kDress, 0, 3);
        Carry(box);
        AtShelf(rail);
        hands->ProductPlaceButton();
        ASSERT_TRUE(hands->Flying());
        world->Destroy(shelfGoes ? rail->gameObject() : box->gameObject());
        Frames(1);  // gone at the end of the frame
        // A single step is run directly after the object is gone: the flight must end on finding
        // its shelf or box missing, not when it would have landed.
        hands->FixedUpdate();
        EXPECT_FALSE(hands->Flying());
        EXPECT_FALSE(hands->Placing());
        EXPECT_FALSE(Shown(hands->PlaceButton)) << "nothing is left for a press to put on";
        Frames(1);
        EXPECT_EQ(Count("SummerDress"), 0) << "the item in flight is destroyed";
        if (shelfGoes) {
            EXPECT_EQ(box->Quantity, 3) << "nothing is taken from the box";
            // The box survives this pass and is still in the hands, so it is cleared before the
            // next pass carries another.
            hands->DestroyPickupObjectButton();
        } else {
            EXPECT_EQ(rail->ProductCounter, 0) << "nothing is counted on the shelf";
            EXPECT_EQ(Int("ProductCounter200", 0), 0);
            hands->DropButton();  // the hands held a box that went: they are free again
            EXPECT_FALSE(hands->pickupObjects.IsPickUp);
        }
        Frames(1);
    }
}

TEST_F(Hands, ATakeMovesOneItemBackAndIsRefusedAboveNine) {
    StartShop();
    ProductShelf* hats = Shelf(kHatStand, 0);
    for (int i = 0; i < 3; ++i) {
        const Clothes* c = inv().Cloth(kHats, 1);
        // The count before placing is also the index of the next free slot: 0, 1, then 2. It has
        // to be read before PlaceProduct raises it.
        const auto n = static_cast<size_t>(hats->ProductCounter);
        hats->PlaceProduct(kHats, 1, world->Instantiate(c->Template.Get(), hats->shelf.Parents[n].Get()));
    }
    ProductBox* box = Box(kHats, 1, 9);
    Carry(box);
    AtShelf(hats);
    EXPECT_TRUE(Shown(hands->TakeButton));
    hands->ProductTakeButton();
    // No time has run since the press, because a take counts straight away, unlike a put. Going
    // from 9 to 10 is still allowed.
    EXPECT_EQ(box->Quantity, 10);
    EXPECT_EQ(hats->ProductCounter, 2);
    hands->ProductTakeButton();
    EXPECT_EQ(box->Quantity, 10) << "a box of ten takes no more";
    EXPECT_EQ(hats->ProductCounter, 2);
}

TEST_F(Hands, PutAndTakeAreOfferedOnlyWhenAPressWouldMoveAnItem) {
    StartShop();
    struct Case {
        const char* name;
        int onShelf, inBox;  // onShelf -1: as many as the shelf holds
        bool put, take;
    };
    // A put needs a unit in the box and room on the shelf; a take needs an item on the shelf and
    // fewer than ten in the box. With 3 on the shelf and 10 in the box, only the put is offered.
    const Case cases[] = {
        {"an empty shelf and a box with some", 0, 5, true, false},
        {"a stocked shelf and a box with some", 3, 5, true, true},
        {"a full shelf", -1, 5, false, true},
        {"an emptied box", 3, 0, false, true},
        {"a full box", 3, 10, true, false},
    };
    int spot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductShelf* rail = Shelf(kDressRail, spot++ % 6);
        // The full shelf is measured by its own MaxQuantity, so this case holds whatever the
        // capacity of the rail.
        const int items = c.onShelf < 0 ? rail->MaxQuantity : c.onShelf;
        for (int i = 0; i < items; ++i) {
            const Clothes* cloth = inv().Cloth(kDress, 0);
            const auto n = static_cast<size_t>(rail->ProductCounter);
            rail->PlaceProduct(kDress, 0, world->Instantiate(cloth->Template.Get(), rail->shelf.Parents[n].Get()));
        }
        ProductBox* box = Box(kDress, 0, c.inBox);
        Carry(box);
        AtShelf(rail);
        EXPECT_EQ(Shown(hands->PlaceButton), c.put);
        EXPECT_EQ(Shown(hands->TakeButton), c.take);
        hands->DestroyPickupObjectButton();
        world->Destroy(rail->gameObject());
        // The shelf was destroyed directly and not packed back into a box, so its place is freed
        // here by hand.
        place->FurniturePosition[0].PositionLock.assign(6, 0);
        LookAway();
        // Lets the destroyed objects really go before the next pass puts down its own.
        Frames(1);
    }
    // The last free slot filled: the button does not come back after the landing.
    ProductShelf* rail = Shelf(kDressRail, 0);
    const int full = rail->MaxQuantity;
    // Leaves exactly one slot free, so a single press fills the shelf.
    for (int i = 0; i < full - 1; ++i) {
        const Clothes* cloth = inv().Cloth(kDress, 0);
        const auto n = static_cast<size_t>(rail->ProductCounter);
        rail->PlaceProduct(kDress, 0, world->Instantiate(cloth->Template.Get(), rail->shelf.Parents[n].Get()));
    }
    ProductBox* box = Box(kDress, 0, 5);
    Carry(box);
    AtShelf(rail);
    ASSERT_TRUE(Shown(hands->PlaceButton));
    hands->ProductPlaceButton();
    Seconds(1);
    EXPECT_EQ(rail->ProductCounter, full);
    // The box still holds 4 of its 5 units, so only the full shelf can be the reason for the
    // missing button.
    EXPECT_FALSE(Shown(hands->PlaceButton)) << "offered at a full shelf";
}

TEST_F(Hands, ShelvesOfferTheirButtonsOnlyForGoodsOfTheirKind) {
    StartShop();
    struct Case {
        int shelfKind, boxType;
        bool offered;
    };
    // A shoe and bag shelf takes two types of goods, and dresses go on two kinds of shelf, so the
    // match is not one to one.
    const Case cases[] = {
        {kHatStand, kHats, true},      {kHatStand, kShoes, false},    {kShoeBagShelf, kShoes, true},
        {kShoeBagShelf, kBags, true},  {kShoeBagShelf, kHats, false}, {kDressRail, kDress, true},
        {kDressRack, kDress, true},    {kDressRail, kBags, false},
    };
    int spot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("shelf kind " + std::to_string(c.shelfKind) + ", box type " + std::to_string(c.boxType));
        // There are eight cases and six places, so the last two wrap round to places 0 and 1. That
        // works because each pass frees the places again.
        ProductShelf* s = Shelf(c.shelfKind, spot++ % 6);
        ProductBox* box = Box(c.boxType, 0, 5);
        Carry(box);
        AtShelf(s);
        EXPECT_EQ(Shown(hands->PlaceButton), c.offered);
        // Holds for matching goods too, since these shelves are empty and there is nothing to
        // take.
        EXPECT_FALSE(Shown(hands->TakeButton));
        hands->DestroyPickupObjectButton();
        world->Destroy(s->gameObject());
        place->FurniturePosition[0].PositionLock.assign(6, 0);
        LookAway();
        Frames(1);
    }
}

TEST_F(Hands, StaleItemButtonsDoNothing) {
    StartShop();
    ProductShelf* rail = Shelf(kDressRail, 0);
    ProductBox* box = Box(kDress, 0, 4);
    Carry(box);
    AtShelf(rail);
    ASSERT_EQ(hands->productBox.Get(), box);
    // The box is dropped, yet the dispatcher's fields still name it.
    hands->DropButton();
    // No step has run since the drop, so the look has had no chance to clear the fields. The press
    // itself has to notice that the box is no longer carried.
    hands->ProductPlaceButton();
    hands->ProductTakeButton();
    EXPECT_FALSE(hands->Flying());
    EXPECT_EQ(box->Quantity, 4);
    // A furniture box in the hands and a dress box named by the fields: nothing.
    ProductBox* furniture = Box(0, kDressRail, 1, Vec3(-2.0f, 0.02f, 3.0f));
    Carry(furniture);
    // Both fields are set after Carry, so they name a good pair while the hands hold something
    // else.
    hands->productBox = box;
    hands->shelf = rail;
    hands->ProductPlaceButton();
    EXPECT_FALSE(hands->Flying());
    // A carried dress box at a hat stand named by hand: the kinds are checked again.
    hands->DestroyPickupObjectButton();
    Frames(1);
    ProductBox* dresses = Box(kDress, 0, 4, Vec3(-2.0f, 0.02f, 3.0f));
    Carry(dresses);
    ProductShelf* hats = Shelf(kHatStand, 1);
    hands->productBox = dresses;
    hands->shelf = hats;
    hands->ProductPlaceButton();
    EXPECT_FALSE(hands->Flying());
    // The shelf destroyed (the field's reference then reads as empty): nothing.
    const Ref<ProductShelf> gone = rail;
    world->Destroy(rail->gameObject());
    Frames(1);
    hands->shelf = gone;
    // The frame above may have refreshed the fields, so both are set again. Box and hands agree
    // here, and only the missing shelf can stop the press.
    hands->productBox = dresses;
    hands->ProductPlaceButton();
    EXPECT_FALSE(hands->Flying());
}

TEST_F(Hands, AFurnitureBoxShowsItsPreviewsUntilItIsLetGo) {
    StartShop();
    for (const std::string how : {"drop", "hand-over", "dustbin"}) {
        SCOPED_TRACE(how);
        ProductBox* box = Box(0, kHatStand, 1);
        // Held as a Ref because the dustbin destroys the box, and after the next frame the raw
        // pointer must not be used. The Ref then reads as empty.
        const Ref<GameObject> object = box->gameObject();
        Carry(box);
        EXPECT_EQ(Count("HatStandPreview"), 6);
        if (how == "drop") hands->DropButton();
        else if (how == "hand-over") hands->RelaseButton();
        else hands->DestroyPickupObjectButton();
        Frames(1);
        EXPECT_EQ(Count("HatStandPreview"), 0);
        EXPECT_FALSE(hands->pickupObjects.IsPickUp);
        // Dropping or handing over leaves the box in the shop, so it is removed here; after the
        // dustbin there is nothing left to destroy.
        if (GameObject* o = object.Get(); o && !o->destroyed()) world->Destroy(o);
        Frames(1);
    }
    // An empty furniture box shows none.
    ProductBox* empty = Box(0, kHatStand, 0);
    Carry(empty);
    // The previews depend on the units left and not on the kind alone: all six places are free,
    // but a box with 0 has nothing to put there.
    EXPECT_EQ(Count("HatStandPreview"), 0);
}

}  // namespace
}  // namespace hm::test
