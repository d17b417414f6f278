// Furniture placement on the shipped shop: previews by group, the fill and
// its checks at the end, packing a shelf back, the saved places and the
// restore, and the scene values that would freeze the game.
#include "interaction/hands_world.h"
#include "engine/navigation/agents.h"

namespace hm::test {
namespace {

// Drives furniture placement on a started shop: a test puts down a furniture box, carries it so
// that previews appear, presses Place at one of them and lets time run until the piece stands.
// PlaceAt only starts the fill, so a test has to run Seconds before it looks at pieces, locks or
// saved keys. Pieces are counted by object name, while the state of a place is read from
// PositionLock and from keys ending in group and place, so "FurnitureSaveIndex12" is group 1,
// place 2. The last test needs no shop and calls Validate on bare components.
class Placement : public HandsWorld {
protected:
    // Finds a live preview by its ObjectId and by a name prefix, so a suffix on an instance's name
    // does not matter. Objects already marked destroyed are passed over. If several match, the
    // last one walked is returned; if none does, null.
    GameObject* Preview(const std::string& name, int place) {
        GameObject* found = nullptr;
        Walk([&](GameObject* o) {
            auto* id = o->GetComponent<ObjectId>();
            if (!o->destroyed() && id && id->ObjectName == "Dummy" && id->PositionIndex == place &&
                o->name().rfind(name, 0) == 0)
                found = o;
        });
        return found;
    }
    // Looks at the preview of a place and presses Place; the bar fills.
    void PlaceAt(const std::string& preview, int p) {
        GameObject* at = Preview(preview, p);
        // A failed ASSERT returns from this helper only. The calling test carries on, so this
        // message is the one to read first when later counts fail too.
        ASSERT_NE(at, nullptr) << "no preview at place " << p;
        LookAt(at, 2.0f);
        ASSERT_TRUE(Shown(buttons().PlaceBtn));
        // Makes sure the look settled on this very preview and not on a neighbouring place before
        // the button is pressed.
        ASSERT_EQ(place->DummyObject.Get(), at);
        place->PlaceButton();
    }
    int Previews(const std::string& name) { return Count(name); }
};

TEST_F(Placement, AFreshGameHasEveryPlaceFreeAndPreviewsByTheKindsGroup) {
    StartShop();
    EXPECT_EQ(Count("DressRail") + Count("StitchingMachine"), 0);
    for (const auto& group : place->FurniturePosition)
        for (int lock : group.PositionLock) EXPECT_EQ(lock, 0);
    struct Case {
        int kind;
        const char* preview;
        int group, previews;
    };
    // With nothing placed, the number of previews is the number of places in the kind's group: six
    // in group 0, three in group 1.
    const Case cases[] = {{kHatStand, "HatStandPreview", 0, 6}, {kShoeBagShelf, "ShoeBagShelfPreview", 0, 6},
                          {kMachine, "StitchingMachinePreview", 1, 3}, {kFastMachine, "FastStitchingMachinePreview", 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        // Called directly with type 0 and the kind, the same pair a furniture box carries, so no
        // box is needed here.
        place->DummyActive(0, c.kind);
        Frames(1);
        EXPECT_EQ(Previews(c.preview), c.previews);
        EXPECT_EQ(place->Group(), c.group);
        place->DummyHide();
        Frames(1);
        EXPECT_EQ(Previews(c.preview), 0);
    }
}

TEST_F(Placement, TwoPiecesFromOneBoxThenAllPreviewsGo) {
    StartShop();
    // The arguments are type, kind and quantity. Type 0 is furniture, so this is a box of two
    // dress rails.
    ProductBox* box = Box(0, kDressRail, 2);
    Carry(box);
    EXPECT_EQ(Previews("DressRailPreview"), 6);
    PlaceAt("DressRailPreview", 0);
    Seconds(1.0);
    // Five DressRailPreview objects are still standing at this point and must not add to this
    // count, though their names begin the same way.
    EXPECT_EQ(Count("DressRail"), 1);
    EXPECT_EQ(box->Quantity, 1);
    EXPECT_EQ(Previews("DressRailPreview"), 5) << "the other previews stay for the next piece";
    EXPECT_FALSE(Shown(buttons().PlaceBtn));
    EXPECT_EQ(Int("FurnitureSavePosition00"), 1);
    EXPECT_EQ(Int("FurnitureSaveIndex00"), kDressRail);
    // -12345 is what Int gives here for a key that was never written, which tells an absent key
    // from a stored 0.
    EXPECT_EQ(Int("Total_Count"), -12345) << "group 0 never writes Total_Count";
    // The kind key is written before the place key.
    const auto kindAt = std::find(store.writes.begin(), store.writes.end(), "FurnitureSaveIndex00");
    const auto placeAt = std::find(store.writes.begin(), store.writes.end(), "FurnitureSavePosition00");
    // Both keys must have been found before their positions are compared, or an end iterator would
    // pass for a late write.
    ASSERT_TRUE(kindAt != store.writes.end() && placeAt != store.writes.end());
    // The order matters to the restore, which takes a locked place without a saved kind as kind 0.
    // Were the place key written first and the kind lost, a different piece could come back.
    EXPECT_LT(kindAt - store.writes.begin(), placeAt - store.writes.begin());
    PlaceAt("DressRailPreview", 3);
    Seconds(1.0);
    EXPECT_EQ(Count("DressRail"), 2);
    EXPECT_EQ(box->Quantity, 0);
    EXPECT_EQ(box->QuantityText->text, "x0");
    // Four places are still free (6 - 2), so it is the empty box that takes the previews away, not
    // a lack of room.
    EXPECT_EQ(Previews("DressRailPreview"), 0);
    // Each placed shelf takes the next customer slot, in the order placed.
    std::vector<int> slots;
    for (GameObject* root : world->Roots())
        if (auto* s = root->GetComponent<ProductShelf>(); s && !root->destroyed()) slots.push_back(s->PositionIndex);
    // Sorted so that the order in which the roots are visited does not matter to the comparison.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{0, 1}));
}

TEST_F(Placement, AMachineTakesItsPlaceIndexAndTotalCountIsWrittenOnce) {
    StartShop();
    ProductBox* box = Box(0, kMachine, 2);
    Carry(box);
    // Place 2 is used for the first machine so that its index cannot be mistaken for a running
    // count, which would give 0 or 1.
    PlaceAt("StitchingMachinePreview", 2);
    Seconds(1.0);
    ASSERT_EQ(Count("StitchingMachine"), 1);
    GameObject* machine = nullptr;
    Walk([&](GameObject* o) {
        if (o->name() == "StitchingMachine#1") machine = o;
    });
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetComponent<ObjectId>()->PositionIndex, 2);
    EXPECT_EQ(Int("Total_Count"), 1);
    EXPECT_EQ(Int("FurnitureSaveIndex12"), kMachine);
    // A second placement in group 1 leaves the key alone (it is not written again).
    world->prefs().SetInt("Total_Count", 7);
    PlaceAt("StitchingMachinePreview", 0);
    Seconds(1.0);
    EXPECT_EQ(Count("StitchingMachine"), 2);
    // 7 works as a marker: writing 1 again, or counting up to 2 or 8, would have replaced it.
    EXPECT_EQ(Int("Total_Count"), 7);
}

TEST_F(Placement, TheFillStandsStillAtTimeScaleZeroAndGivesThePlayerBackTheirOwnSensitivity) {
    StartShop();
    // Both values differ from each other and from the 0.15 the shop starts with, so restoring a
    // default or swapping the axes would show.
    player->SetSensitivity(0.3f, 0.25f);
    ProductBox* box = Box(0, kHatStand, 1);
    Carry(box);
    PlaceAt("HatStandPreview", 1);
    EXPECT_EQ(player->lookSensitivityX, 0.0f);
    EXPECT_FALSE(Shown(gm().JoyStick));
    EXPECT_TRUE(gm().slider->gameObject()->activeSelf());
    // Stops partway: the fill has begun but is not complete, which the two checks on the bar and
    // the count rely on.
    Seconds(0.3);
    world->time().timeScale = 0.0f;
    const float fill = place->slider->fillAmount;
    EXPECT_GT(fill, 0.0f);
    // Frames still run here, only scaled time stands still. At scale 1 this would be ample, as one
    // second completes a placement in the other tests.
    Seconds(2.0);
    EXPECT_EQ(place->slider->fillAmount, fill) << "paused: the bar stands still";
    EXPECT_EQ(Count("HatStand"), 0);
    // A second press while it fills changes nothing (it would keep the frozen view).
    place->PlaceButton();
    world->time().timeScale = 1.0f;
    Seconds(1.0);
    EXPECT_EQ(Count("HatStand"), 1);
    EXPECT_EQ(player->lookSensitivityX, 0.3f);
    EXPECT_EQ(player->lookSensitivityY, 0.25f);
    EXPECT_TRUE(Shown(gm().JoyStick));
}

TEST_F(Placement, AFillWhoseBoxPreviewOrPlaceIsGoneIsCancelledAndTheControlsComeBack) {
    StartShop();
    enum What { Dropped, PlaceTaken, Emptied };
    // Each pass starts a good fill and then spoils one condition before it ends, so the refusal
    // has to come from the checks made at the end and not from the press.
    for (const What what : {Dropped, PlaceTaken, Emptied}) {
        SCOPED_TRACE(what == Dropped ? "box dropped" : what == PlaceTaken ? "place taken" : "box emptied");
        ProductBox* box = Box(0, kDressRack, 1);
        Carry(box);
        PlaceAt("DressRackPreview", 4);
        if (what == Dropped) hands->DropButton();
        // Sets the lock directly, as if another piece had taken place 4 while the bar was filling.
        if (what == PlaceTaken) place->FurniturePosition[0].PositionLock[4] = 1;
        // Takes the only unit, 1 - 1 = 0, while the box itself stays in the hands.
        if (what == Emptied) box->Place();
        Seconds(1.0);
        EXPECT_EQ(Count("DressRack"), 0);
        EXPECT_EQ(Int("FurnitureSavePosition04", 0), 0);
        EXPECT_EQ(player->lookSensitivityX, 0.15f);
        EXPECT_TRUE(Shown(gm().JoyStick));
        EXPECT_FALSE(gm().slider->gameObject()->activeSelf());
        // All passes use place 4. Left locked, it would have no preview in the next pass and
        // PlaceAt would fail.
        place->FurniturePosition[0].PositionLock[4] = 0;
        // Only the dropped pass leaves the hands empty. The dustbin clears the carried box in the
        // other two, and the next line removes the one left on the floor.
        if (hands->pickupObjects.IsPickUp) hands->DestroyPickupObjectButton();
        if (box->gameObject() && !box->gameObject()->destroyed()) world->Destroy(box->gameObject());
        LookAway();
    }
}

TEST_F(Placement, AShelfPackedBackFreesItsPlaceAndThePreviewsComeBackOnEveryFreePlace) {
    StartShop();
    ProductShelf* rail = Shelf(kDressRail, 2);
    Shelf(kDressRail, 5);
    // Written by hand so that the 0 read after packing shows that the key was really cleared.
    world->prefs().SetInt("FurnitureSavePosition02", 1);
    // Nine units leave room for exactly one more, so one shelf goes in and the next is refused.
    ProductBox* box = Box(0, kDressRail, 9);
    Carry(box);
    EXPECT_EQ(Previews("DressRailPreview"), 4);
    LookAt(rail->gameObject(), 1.4f);
    EXPECT_TRUE(Shown(buttons().TakeButton)) << "a furniture box of the shelf's kind at a shelf";
    EXPECT_EQ(place->OriObject.Get(), rail->gameObject());
    place->TakeButton();
    Frames(1);
    EXPECT_EQ(Count("DressRail"), 1);
    EXPECT_EQ(box->Quantity, 10);
    EXPECT_EQ(place->FurniturePosition[0].PositionLock[2], 0);
    EXPECT_EQ(Int("FurnitureSavePosition02"), 0);
    // The kind is cleared to -1 and not to 0, because 0 is a real kind, the dress rail.
    EXPECT_EQ(Int("FurnitureSaveIndex02"), -1);
    EXPECT_EQ(Previews("DressRailPreview"), 5) << "every free place, the one just freed included";
    EXPECT_NE(Preview("DressRailPreview", 2), nullptr);
    // A box of ten takes no further shelf.
    ProductShelf* other = nullptr;
    for (GameObject* root : world->Roots())
        if (auto* s = root->GetComponent<ProductShelf>(); s && !root->destroyed()) other = s;
    ASSERT_NE(other, nullptr);
    // Names the remaining shelf directly, without going through the look, so the refusal must come
    // from the press itself.
    place->OriObject = other->gameObject();
    place->TakeButton();
    Frames(1);
    EXPECT_EQ(Count("DressRail"), 1);
    EXPECT_EQ(box->Quantity, 10);
}

TEST_F(Placement, AnEmptyFurnitureBoxTakesBackAnyShelfButAFullOneOfAnotherKindNone) {
    StartShop();
    ProductShelf* hats = Shelf(kHatStand, 0);
    ProductBox* rails = Box(0, kDressRail, 1);
    Carry(rails);
    LookAt(hats->gameObject(), 1.4f);
    EXPECT_FALSE(Shown(buttons().TakeButton));
    place->OriObject = hats->gameObject();  // pressed anyway: refused
    place->TakeButton();
    Frames(1);
    EXPECT_EQ(Count("HatStand"), 1);
    // Uses up the single unit. The step after it lets the offer be worked out again for the now
    // empty box.
    rails->Place();
    Step();
    EXPECT_TRUE(Shown(buttons().TakeButton));
    place->TakeButton();
    Frames(1);
    EXPECT_EQ(Count("HatStand"), 0);
    // The emptied box takes on the kind it packed: it held dress rails and now holds one hat
    // stand, and the previews follow the new kind.
    EXPECT_EQ(rails->Ptype, 0);
    EXPECT_EQ(rails->Pindex, kHatStand);
    EXPECT_EQ(rails->Quantity, 1);
    EXPECT_EQ(Previews("HatStandPreview"), 6);
}

TEST_F(Placement, TheRestoreBringsEveryPieceBackWithoutSoundAndFreesAKindOutOfRange) {
    // Four saved places: a stocked shelf, a machine in group 1, a kind out of range and a place
    // without a kind. Only the third must come back free.
    StartShop({{"FurnitureSavePosition01", 1}, {"FurnitureSaveIndex01", kShoeBagShelf},
               {"FurnitureSavePosition12", 1}, {"FurnitureSaveIndex12", kFastMachine},
               {"FurnitureSavePosition03", 1}, {"FurnitureSaveIndex03", 99},
               {"FurnitureSavePosition04", 1},  // no saved kind: kind 0
               {"ProductCounter103", 2}, {"Product_Type103", kShoes}, {"Product_Index103", 1}});
    EXPECT_EQ(Count("ShoeBagShelf"), 1);
    EXPECT_EQ(Count("FastStitchingMachine"), 1);
    EXPECT_EQ(Count("DressRail"), 1);
    EXPECT_EQ(place->FurniturePosition[0].PositionLock[1], 1);
    EXPECT_EQ(place->FurniturePosition[0].PositionLock[3], 0) << "kind 99 names no furniture";
    EXPECT_TRUE(Logged("furniture kind 99 at place 3 of group 0"));
    EXPECT_EQ(place->FurniturePosition[1].PositionLock[2], 1);
    // Place 1 is marked because two shoes were saved for its shelf. Place 4 also has a shelf but
    // no stock, so it stays 0.
    EXPECT_EQ(place->FurniturePosition[0].IsActivefurniture[1], 1) << "the stocked shelf told the placement";
    EXPECT_EQ(place->FurniturePosition[0].IsActivefurniture[4], 0);
    EXPECT_FALSE(place->PlaceSound->isPlaying());
    // Summed over three names so the check does not depend on which of them index 1 stands for.
    EXPECT_EQ(Count("Sneaker") + Count("Boot") + Count("HighHeel"), 2);
    for (GameObject* root : world->Roots()) {
        if (root->name() == "FastStitchingMachine#1") {
            EXPECT_EQ(root->GetComponent<ObjectId>()->PositionIndex, 2);
        }
        if (root->name() == "ShoeBagShelf#1") {
            EXPECT_LT(Distance(root->transform().position(),
                               place->FurniturePosition[0].Position[1]->transform().position()),
                      1e-4f);
        }
    }
    // Customers walk round what stands there: each piece is a navmesh obstacle.
    for (GameObject* root : world->Roots())
        if (root->GetComponent<ProductShelf>() || root->name().find("StitchingMachine") != std::string::npos) {
            EXPECT_NE(root->GetComponent<NavSurface>(), nullptr) << root->name();
        }
}

TEST(PlacementScene, ValuesThatWouldFreezeTheGameAreRefusedNamingTheField) {
    std::string error;
    ObjectPlaceController place;
    place.Speed = 0.0f;
    EXPECT_FALSE(place.Validate(error));
    EXPECT_NE(error.find("Speed"), std::string::npos) << error;
    // Put back to a good value so that the next refusal can only come from the arrays.
    place.Speed = 1.0f;
    place.FurniturePosition.resize(1);
    place.FurniturePosition[0].Position.resize(2);
    // Positions and locks are parallel and share the place as index. With two positions and one
    // lock, place 1 would have no lock to read.
    place.FurniturePosition[0].PositionLock.resize(1);
    EXPECT_FALSE(place.Validate(error));
    EXPECT_NE(error.find("FurniturePosition[0]"), std::string::npos) << error;
    PickUpHandler hands;
    hands.pickupObjects.speed = -1.0f;
    EXPECT_FALSE(hands.Validate(error));
    EXPECT_NE(error.find("pickupObjects.speed"), std::string::npos) << error;
    trigger look;
    look.range = 0;
    EXPECT_FALSE(look.Validate(error));
    EXPECT_NE(error.find("range"), std::string::npos) << error;
}

}  // namespace
}  // namespace hm::test
