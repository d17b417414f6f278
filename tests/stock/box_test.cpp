// Product boxes and the register of box slots on the shipped shop scene.
#include "stock_world.h"

namespace hm::test {
namespace {

// Takes product boxes through delivery, filling, resting, disposal and restore, and compares each
// live box with the saved keys it leaves behind. A box's slot number is the suffix of its keys, so
// a test that reads "BoxXP1" depends on the order of the deliveries after StartShop. The
// inventory's register keeps one flag per slot and a Count, which must agree with the saved flags
// after each change. Tests that check a restore write keys before StartShop, or call Restart and
// fetch the boxes again.
class BoxTest : public StockWorld {
protected:
    // A null box is reported here and still returned, because gtest's fatal ASSERT macros work
    // only in functions that return void.
    ProductBox* Deliver(int Ptype, int Pindex, int quantity, Vec3 at = Vec3(3.0f, 0.0f, 2.0f)) {
        ProductBox* b = inv().BoxActive(Ptype, Pindex, quantity, at);
        EXPECT_NE(b, nullptr);
        return b;
    }
    std::string DressSprite(int i) { return inv().Cloth(kDress, i)->sprite; }
};

// Each case fills a box one way and checks its count, kind and label.
struct FillCase {
    const char* name;
    // The box as delivered; the unprefixed fields below are what it must hold after fill has run.
    int startType, startIndex, startQuantity;
    // May carry its own expectations, such as whether Add accepted the unit, since the table
    // checks only the final state.
    std::function<void(ProductBox&)> fill;
    int quantity, type, index;
};

TEST_F(BoxTest, ABoxHoldsOneKindAndTakesUnitsOneByOneUpToTen) {
    StartShop();
    const std::vector<FillCase> cases = {
        {"QuantityIncrease sets the count, it does not add", kDress, 0, 3,
         [](ProductBox& b) { b.QuantityIncrease(7); }, 7, kDress, 0},
        {"the 10th unit is taken", kDress, 1, 9, [](ProductBox& b) { EXPECT_TRUE(b.Add(kDress, 1)); }, 10, kDress, 1},
        {"an 11th is refused", kDress, 1, 10, [](ProductBox& b) { EXPECT_FALSE(b.Add(kDress, 1)); }, 10, kDress, 1},
        {"a unit of another kind is refused while the box is not empty", kDress, 1, 4,
         [](ProductBox& b) { EXPECT_FALSE(b.Add(kDress, 2)); EXPECT_FALSE(b.Add(kHats, 1)); }, 4, kDress, 1},
        {"the emptied box keeps its kind, then takes another", kDress, 1, 1,
         [](ProductBox& b) {
             // Takes the only unit, 1 to 0. The count and label change but the kind stays, so the
             // picture is still the dress.
             b.Place();
             EXPECT_EQ(b.QuantityText->text, "x0");
             EXPECT_EQ(b.Image->sprite, StoreInventory::inventory->Cloth(kDress, 1)->sprite);
             // If this went to -1, the Add below would bring the count to 0 and the expected 1
             // would fail.
             b.Place();  // an empty box gives nothing
             EXPECT_TRUE(b.Add(kBags, 2));
         },
         1, kBags, 2},
        {"a kind that names no product is refused", kDress, 0, 0,
         [](ProductBox& b) { EXPECT_FALSE(b.Add(kDress, 40)); EXPECT_FALSE(b.Add(7, 0)); }, 0, kDress, 0},
    };
    // The boxes of earlier cases stay in the shop, so each case's box takes the next slot. The
    // fifth case, for example, is checked against "BoxInQuantity4".
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductBox* b = Deliver(c.startType, c.startIndex, c.startQuantity);
        ASSERT_NE(b, nullptr);
        c.fill(*b);
        EXPECT_EQ(b->Quantity, c.quantity);
        EXPECT_EQ(b->Ptype, c.type);
        EXPECT_EQ(b->Pindex, c.index);
        EXPECT_EQ(Label(b), "x" + std::to_string(c.quantity));
        EXPECT_EQ(Picture(b), inv().KindSprite(c.type, c.index));
        const std::string s = std::to_string(slot++);
        EXPECT_EQ(Int("BoxInQuantity" + s), c.quantity);
        EXPECT_EQ(Int("BoxPtype" + s), c.type);
        EXPECT_EQ(Int("BoxPindex" + s), c.index);
    }
}

TEST_F(BoxTest, ABoxSavesItsPlaceWhenItComesToRestAndWhenSwitchedOff) {
    StartShop();
    ProductBox* first = Deliver(0, kDressRail, 1, Vec3(3.0f, 0.0f, 2.0f));
    ProductBox* second = Deliver(0, kMachine, 1, Vec3(3.6f, 0.0f, 2.0f));
    // Saved at delivery: a crash right away brings neither back at the origin or at the other's place.
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxXP0"), 3.0f);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxXP1"), 3.6f);
    // Carried (moving every step): saved only once it rests.
    for (int i = 0; i < 10; ++i) {
        // Each pass moves the box 0.2 m in x and 0.1 m in z, so no two frames see it at the same
        // place and it can't count as resting.
        second->transform().SetPosition(Vec3(3.6f - 0.2f * i, 0.5f, 2.0f + 0.1f * i));
        Frames(1);
        EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxXP1"), 3.6f) << "not while it moves";
    }
    // The last pass left x at 3.6 - 1.8 = 1.8. Frames without a move are needed before that value
    // replaces the 3.6 from delivery.
    Frames(3);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxXP1"), 3.6f - 0.2f * 9) << "resting after the last move";
    second->transform().SetPositionAndRotation(Vec3(-1.0f, 0.2f, 6.0f), AngleAxisDegrees(90.0f, kUp));
    Frames(1);  // moved within the step
    Frames(2);  // at rest
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxXP1"), -1.0f);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxYP1"), 0.2f);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxZP1"), 6.0f);
    // The heading is saved as one number, not in degrees: a 90 degree turn about the up axis has
    // sin(45) = 0.7071 as its quaternion's y.
    EXPECT_NEAR(world.prefs().GetFloat("BoxRP1"), std::sin(glm::radians(45.0f)), 1e-6f);
    // Switched off (the scene ends, the box is destroyed): saved again.
    first->transform().SetPosition(Vec3(5.0f, 0.0f, 3.0f));
    // No frame runs between the move and the switch-off, so the save has to happen inside
    // SetActive and can't wait for the box to rest.
    first->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat("BoxXP0"), 5.0f);
}

TEST_F(BoxTest, TheHeadingIsSavedWithAUniqueSignAndRestoredExactly) {
    // Angles on both sides of 180 matter because w = cos(angle / 2) changes sign there: 179 gives
    // a small positive w, 181 a small negative one. With w kept non-negative, the sine alone fixes
    // the turn.
    for (float degrees : {0.0f, 30.0f, 90.0f, 179.0f, 181.0f, 270.0f, -45.0f, 359.0f}) {
        SCOPED_TRACE(degrees);
        const Quat q = AngleAxisDegrees(degrees, kUp);
        const float key = HeadingKey(q);
        EXPECT_FLOAT_EQ(key, HeadingKey(-q)) << "q and -q are one turn";
        const Quat back = HeadingFromKey(key);
        // The restored quaternion may be the negative of q, which gives a dot of -1 for the same
        // turn, hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(back, q)), 1.0f, 1e-6f);
    }
    // A key that isn't a number must give a usable rotation, because a NaN would spread into every
    // transform computed from it.
    EXPECT_EQ(HeadingFromKey(std::nanf("")), QuatIdentity());
}

TEST_F(BoxTest, ABoxThrownAwayDoesNotComeBackAndItsSlotIsFreedOnce) {
    StartShop();
    ProductBox* kept = Deliver(0, kDressRail, 1);
    ProductBox* thrown = Deliver(0, kMachine, 1);
    ASSERT_EQ(inv().boxObject.Count, 2);
    // Throwing away takes two steps, the box's own Destroy and then the removal of its object.
    // Together they must lower Count by one, from 2 to 1, not by one each.
    thrown->Destroy();
    world.Destroy(thrown->gameObject());
    Frames(1);
    EXPECT_EQ(inv().boxObject.Count, 1);
    EXPECT_EQ(Int("BoxCount"), 1);
    EXPECT_EQ(Int("IsBoxSpwan1"), 0);
    // A second free of the same slot, or of no slot, leaves the count alone.
    inv().DestroyBox(1);
    inv().DestroyBox(-1);
    inv().DestroyBox(500);
    EXPECT_EQ(inv().boxObject.Count, 1);
    (void)kept;
    Restart();
    // The pointers from before the restart belong to the old scene, so the boxes are looked up
    // afresh.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->Pindex, kDressRail);
    EXPECT_EQ(inv().boxObject.Count, 1);
}

TEST_F(BoxTest, TheRegisterFlagsAreTheTruthAtEveryStep) {
    // Saved: slots 0, 5 and the last are taken; "BoxCount" says 2.
    const int last = 31;
    // The saved count of 2 contradicts the three flags on purpose. A restore that stopped after
    // two boxes would miss the one in slot 31.
    StartShop({{"IsBoxSpwan0", 1}, {"IsBoxSpwan5", 1}, {"IsBoxSpwan" + std::to_string(last), 1}, {"BoxCount", 2},
               {"BoxInQuantity5", 4}, {"BoxPtype5", kHats}, {"BoxPindex5", 1}});
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u) << "the restore walks every slot";
    EXPECT_EQ(boxes[2]->BoxIndex, last);
    EXPECT_EQ(inv().boxObject.Count, 3) << "recounted from the flags";
    EXPECT_EQ(Int("BoxCount"), 3) << "and saved again";
    EXPECT_EQ(Label(boxes[1]), "x4");
    EXPECT_EQ(Picture(boxes[1]), inv().Cloth(kHats, 1)->sprite);
    // Free slot 0: the next box takes it, then 1, though slot 5 is held above Count.
    boxes[0]->Destroy();
    world.Destroy(boxes[0]->gameObject());
    // The lowest free slot is taken each time. Count is 2 here, so using it as the next index
    // would skip the free slots 0 and 1.
    EXPECT_EQ(Deliver(0, kDressRail, 1)->BoxIndex, 0);
    EXPECT_EQ(Deliver(0, kDressRail, 1)->BoxIndex, 1);
    EXPECT_EQ(Deliver(0, kDressRail, 1)->BoxIndex, 2);
    EXPECT_EQ(inv().boxObject.Count, 5);
    // Each flag is 0 or 1, so their sum is the number of taken slots: 0, 1, 2, 5 and 31.
    int set = 0;
    for (int flag : inv().boxObject.IsBoxActive) set += flag;
    EXPECT_EQ(set, 5);
}

TEST_F(BoxTest, ADamagedStoreLoadsWithoutACrashAndNamesEveryKeyItMended) {
    // Slots 0 to 2 are taken but each holds one bad value: an unknown type, an unknown index and a
    // negative quantity. Slot 3's flag is neither 0 nor 1 and brings no box, and "-1" names no
    // slot.
    std::vector<std::pair<std::string, int>> saved = {
        {"BoxCount", 10000},   {"IsBoxSpwan0", 1}, {"BoxPtype0", 99},    {"BoxPindex0", 0},  {"BoxInQuantity0", 5},
        {"IsBoxSpwan1", 1},    {"BoxPtype1", 0},   {"BoxPindex1", 4000}, {"IsBoxSpwan2", 1}, {"BoxPtype2", kDress},
        {"BoxInQuantity2", -3}, {"IsBoxSpwan3", 7}, {"IsBoxSpwan-1", 1}};
    // Has to be set before StartShop, which is when the saved boxes are read.
    world.prefs().SetFloat("BoxXP2", std::nanf(""));
    StartShop(saved);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (ProductBox* b : boxes) {
        // Slot 0 loses its saved 5 units too, since units of an unknown kind can't be kept.
        EXPECT_EQ(b->Quantity, 0) << "slot " << b->BoxIndex << " comes back empty";
        EXPECT_EQ(Label(b), "x0");
    }
    EXPECT_EQ(Picture(boxes[0]), "");
    EXPECT_EQ(inv().boxObject.Count, 3);
    EXPECT_EQ(Int("BoxCount"), 3);
    // Exactly one line per bad key, with its old value, so the log tells what was replaced without
    // repeating itself.
    EXPECT_EQ(Log::CountContaining("BoxPtype0 = 99"), 1);
    EXPECT_EQ(Log::CountContaining("BoxPindex1 = 4000"), 1);
    EXPECT_EQ(Log::CountContaining("BoxInQuantity2 = -3"), 1);
    EXPECT_EQ(Log::CountContaining("IsBoxSpwan3 = 7"), 1);
    EXPECT_EQ(Log::CountContaining("BoxCount = 10000"), 1);
    EXPECT_EQ(Log::CountContaining("not a number"), 1);
    // The x saved as NaN is replaced by 0, and this test saves no y or z for the slot, so the box
    // stands at the origin.
    EXPECT_EQ(boxes[2]->transform().position(), Vec3(0.0f));
    // The mended boxes take units again.
    EXPECT_TRUE(boxes[0]->Add(kShoes, 0));
}

}  // namespace
}  // namespace hm::test
