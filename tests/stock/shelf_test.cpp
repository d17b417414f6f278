// Product shelves of the shipped catalogue: their kind rules, stock, label and saved keys.
#include "stock_world.h"

namespace hm::test {
namespace {

// Runs product shelves inside the loaded shop scene and checks what they accept, how their label
// and saved integers follow each change, and what a new shelf on a used place gets back. A test
// makes a shelf with MakeShelf, which also gives it its save id, fills it through Place and
// empties it through TakeProduct or CustomerPickup. StartShop has to run first, because shelves,
// clothes and boxes all come from the inventory of the loaded scene. The same stock is read from
// several sides, the counter, the live objects in the slots and the saved keys, so that they
// cannot drift apart unnoticed.
class ShelfTest : public StockWorld {
protected:
    // Land makes the item before PlaceProduct accepts or refuses it. On a full shelf Land clamps
    // the slot, so with 8 of 8 placed the extra item is made at slot 7 instead of reading past the
    // end.
    bool Place(ProductShelf& s, int type, int index) { return s.PlaceProduct(type, index, Land(s, type, index)); }
    bool LabelShown(ProductShelf& s) { return Shown(s.adtag.ProductImage->gameObject()); }
    std::string LabelPicture(ProductShelf& s) { return s.adtag.ProductImage->sprite; }
    // Gives "M", "F", "MF" or an empty string, so one comparison checks both the sign that shows
    // and the one that must not.
    std::string Signs(ProductShelf& s) {
        return std::string(Shown(s.adtag.maleTag) ? "M" : "") + (Shown(s.adtag.FemaleTag) ? "F" : "");
    }
    // Counts from the slots and not from ProductCounter, skipping references that are unset or
    // whose object is destroyed, so a test can compare the two.
    int Items(ProductShelf& s) {
        int n = 0;
        for (const auto& o : s.shelf.ProductObject) n += o && !o->destroyed() ? 1 : 0;
        return n;
    }
    // Made for dress 0 with quantity 0. A box without goods still takes another dress: a test
    // below packs dress 2 into it and expects Pindex 2.
    ProductBox* EmptyBox() { return inv().BoxActive(kDress, 0, 0, Vec3(0.0f, 0.0f, 2.0f)); }
};

TEST_F(ShelfTest, EachShelfKindTakesItsClothingTypesAndOneKindAtATime) {
    StartShop();
    struct Rule {
        int shelfKind;
        std::vector<int> takes;
    };
    // The last two rows take nothing: a machine is furniture without clothing, and -1 stands for a
    // kind outside the catalogue.
    const std::vector<Rule> rules = {{kDressRail, {kDress}}, {kDressRack, {kDress}}, {kHatStand, {kHats}},
                                     {kShoeBagShelf, {kShoes, kBags}}, {kMachine, {}}, {-1, {}}};
    // Clothing types run from 1 to 4, so 0 and 5 probe one step past each end and must be refused
    // by every kind in the table.
    for (const auto& r : rules)
        for (int type = 0; type <= 5; ++type) {
            const bool expected = std::find(r.takes.begin(), r.takes.end(), type) != r.takes.end();
            EXPECT_EQ(ProductShelf::KindTakes(r.shelfKind, type), expected) << "kind " << r.shelfKind << " type " << type;
        }
    // A stocked shoe and bag shelf takes only what it holds.
    ProductShelf* shoes = MakeShelf(kShoeBagShelf, 0, 3);
    EXPECT_TRUE(shoes->Accepts(kBags, 1));
    EXPECT_TRUE(shoes->Accepts(kShoes, 0));
    ASSERT_TRUE(Place(*shoes, kShoes, 2));
    // Type and index both have to match the stock: shoes 0 fails on the index, bags 2 on the type.
    EXPECT_TRUE(shoes->Accepts(kShoes, 2));
    EXPECT_FALSE(shoes->Accepts(kShoes, 0));
    EXPECT_FALSE(shoes->Accepts(kBags, 2));
    // A rail holding dress 2 takes no dress 0 until it is empty again.
    ProductShelf* rail = MakeShelf(kDressRail, 0, 0);
    ASSERT_TRUE(Place(*rail, kDress, 2));
    EXPECT_FALSE(rail->Accepts(kDress, 0));
    // This takes the only dress, which frees the rail for another index but not for another type
    // of clothing.
    rail->CustomerPickup();
    EXPECT_TRUE(rail->Accepts(kDress, 0));
    EXPECT_FALSE(rail->Accepts(kHats, 0));
}

TEST_F(ShelfTest, StockingAShelfShowsTheLabelAndSavesItUnderThePlaceAndKind) {
    StartShop();
    ProductShelf* rail = MakeShelf(kDressRail, 1, 2);
    EXPECT_EQ(rail->MaxQuantity, 8);
    EXPECT_EQ(rail->ProductCounter, 0);
    EXPECT_FALSE(LabelShown(*rail)) << "a new shelf on a place that never held goods starts empty";
    ASSERT_TRUE(Place(*rail, kDress, 1));
    EXPECT_TRUE(LabelShown(*rail));
    EXPECT_EQ(LabelPicture(*rail), inv().Cloth(kDress, 1)->sprite);
    EXPECT_EQ(Signs(*rail), "F");
    // The key ends in the place, a 0 and the shelf kind: place 2 with kind 0 gives 200. The group,
    // 1 here, is not part of it.
    EXPECT_EQ(Int("ProductCounter200"), 1);
    EXPECT_EQ(Int("Product_Type200"), kDress);
    EXPECT_EQ(Int("Product_Index200"), 1);
    // A hat stand's cap is the male sign.
    ProductShelf* hats = MakeShelf(kHatStand, 0, 4);
    ASSERT_TRUE(Place(*hats, kHats, 1));
    EXPECT_EQ(Signs(*hats), "M");
    // Place 4 with the hat stand's kind 2 gives 402.
    EXPECT_EQ(Int("ProductCounter402"), 1);
}

TEST_F(ShelfTest, AFullShelfRefusesAnItemAndAnEmptyOneGivesNone) {
    StartShop();
    ProductShelf* hats = MakeShelf(kHatStand, 0, 1);
    for (int i = 0; i < hats->MaxQuantity; ++i) ASSERT_TRUE(Place(*hats, kHats, 0)) << i;
    EXPECT_FALSE(hats->Accepts(kHats, 0));
    // Place does not ask Accepts first, so this shows that PlaceProduct itself refuses when the
    // shelf is full.
    EXPECT_FALSE(Place(*hats, kHats, 0)) << "no ninth slot";
    EXPECT_EQ(hats->ProductCounter, 8);
    EXPECT_EQ(Int("ProductCounter102"), 8);
    for (int i = 0; i < 8; ++i) hats->CustomerPickup();
    EXPECT_EQ(Items(*hats), 0);
    // One pickup more than there were hats: the counters must stay at 0 and not go to -1.
    hats->CustomerPickup();
    ProductBox* box = EmptyBox();
    EXPECT_FALSE(hats->TakeProduct(*box));
    EXPECT_EQ(hats->ProductCounter, 0);
    EXPECT_EQ(hats->DownCounter, 0);
    EXPECT_EQ(box->Quantity, 0);
}

// Each case empties a stocked shelf one way and checks the label and keys it leaves.
struct EmptyCase {
    const char* name;
    bool byCustomer;
    std::string signs;
    bool picture;
    // What Product_Type holds once the shelf is empty: 0 after the player took the last item,
    // still 1, a dress, after a customer did.
    int savedType;
};

TEST_F(ShelfTest, TheLastItemTakenBackClearsTheLabelAndACustomersLeavesIt) {
    const std::vector<EmptyCase> cases = {
        {"the player packs the last item into a box", false, "", false, 0},
        {"a customer takes the last item", true, "F", true, 1},
    };
    // Each case gets a place of its own, so the second rail does not start from the keys the first
    // one left.
    int place = 0;
    StartShop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductShelf* rail = MakeShelf(kDressRail, 0, place);
        // Two dresses, so that one removal happens with stock left and the next is the one that
        // empties the rail.
        ASSERT_TRUE(Place(*rail, kDress, 2));
        ASSERT_TRUE(Place(*rail, kDress, 2));
        ProductBox* box = EmptyBox();
        if (c.byCustomer) {
            rail->CustomerPickup();
            rail->CustomerPickup();
        } else {
            EXPECT_TRUE(rail->TakeProduct(*box));
            EXPECT_TRUE(rail->TakeProduct(*box));
            EXPECT_EQ(box->Quantity, 2);
            EXPECT_EQ(box->Pindex, 2);
        }
        Frames(1);
        EXPECT_EQ(Items(*rail), 0);
        EXPECT_EQ(Signs(*rail), c.signs);
        EXPECT_EQ(LabelPicture(*rail) != "", c.picture);
        const std::string key = std::to_string(place) + "00";
        EXPECT_EQ(Int("ProductCounter" + key), 0);
        EXPECT_EQ(Int("Product_Type" + key), c.savedType);
        // The index is 0 either way although dress 2 was stocked; of the saved keys only the type
        // differs between the cases.
        EXPECT_EQ(Int("Product_Index" + key), 0);
        ++place;
    }
}

TEST_F(ShelfTest, AnItemIsTakenBackOnlyIntoABoxWithRoomForIt) {
    StartShop();
    ProductShelf* rail = MakeShelf(kDressRail, 0, 0);
    ASSERT_TRUE(Place(*rail, kDress, 0));
    // Functions and not finished boxes, so that each box is made only when its own case runs.
    const std::vector<std::pair<const char*, std::function<ProductBox*()>>> boxes = {
        {"a full box", [&] { return inv().BoxActive(kDress, 0, 10, Vec3(0.0f)); }},
        {"a box of another kind", [&] { return inv().BoxActive(kDress, 1, 3, Vec3(0.0f)); }},
    };
    for (const auto& [name, make] : boxes) {
        SCOPED_TRACE(name);
        ProductBox* box = make();
        const int before = box->Quantity;
        EXPECT_FALSE(rail->TakeProduct(*box));
        EXPECT_EQ(box->Quantity, before);
        EXPECT_EQ(rail->ProductCounter, 1) << "the item stays on the shelf";
        EXPECT_EQ(Items(*rail), 1);
    }
}

TEST_F(ShelfTest, TheStockBelongsToTheFloorPlaceAndTheShelfKind) {
    StartShop();
    ProductShelf* rail = MakeShelf(kDressRail, 0, 2);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Place(*rail, kDress, 1));
    // A Ref can still be asked after the object is destroyed and then reads as false; the position
    // is copied now because the object will be gone.
    const Ref<GameObject> first = rail->shelf.ProductObject[0];
    ASSERT_TRUE(first);
    const Vec3 hangs = first->transform().position();
    // Packed away: the shelf goes with every item under it; the keys stay.
    world.Destroy(rail->gameObject());
    Frames(1);
    EXPECT_FALSE(first) << "a placed item goes with its shelf";
    // Counting by name over the scene also finds a dress that had come loose from its shelf.
    EXPECT_EQ(world.CountNamed("EveningDress"), 0);
    EXPECT_EQ(Int("ProductCounter200"), 3);
    // The same kind on the same place: the items come back, hanging where placed ones hang.
    ProductShelf* again = MakeShelf(kDressRail, 1, 2);
    EXPECT_EQ(again->ProductCounter, 3);
    EXPECT_EQ(Items(*again), 3);
    EXPECT_EQ(LabelPicture(*again), inv().Cloth(kDress, 1)->sprite);
    EXPECT_EQ(Signs(*again), "F");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again->shelf.ProductObject[i]->transform().parent(), again->shelf.Parents[i].Get()) << i;
    EXPECT_LT(Distance(again->shelf.ProductObject[0]->transform().position(), hangs), 1e-4f);
    // Another place, or another kind on this place: their own stock, here none.
    ProductShelf* elsewhere = MakeShelf(kDressRail, 0, 3);
    EXPECT_EQ(elsewhere->ProductCounter, 0);
    ProductShelf* rack = MakeShelf(kDressRack, 0, 2);
    EXPECT_EQ(rack->ProductCounter, 0);
    EXPECT_FALSE(LabelShown(*rack));
    // Restored items are packed with their shelf too.
    EXPECT_EQ(world.CountNamed("EveningDress"), 3);
    world.Destroy(again->gameObject());
    Frames(1);
    EXPECT_EQ(world.CountNamed("EveningDress"), 0) << "no restored item is left hanging in the air";
}

TEST_F(ShelfTest, ADamagedShelfStoreIsClampedAndNamed) {
    // Three kinds of damage: a count far above the slots, an index that names no dress, and a type
    // that is no clothing.
    StartShop({{"ProductCounter000", 500}, {"Product_Type000", kDress}, {"Product_Index000", 2},
               {"ProductCounter100", 3}, {"Product_Type100", kDress}, {"Product_Index100", 77},
               {"ProductCounter200", 3}, {"Product_Type200", 0}, {"Product_Index200", 0}});
    ProductShelf* rail = MakeShelf(kDressRail, 0, 0);
    EXPECT_EQ(rail->ProductCounter, 8) << "no more than its slots";
    EXPECT_EQ(rail->DownCounter, 8);
    EXPECT_EQ(Items(*rail), 8);
    EXPECT_EQ(Log::CountContaining("ProductCounter000 = 500"), 1);
    // The clamped count is a full shelf, so even the matching dress is refused.
    EXPECT_FALSE(Place(*rail, kDress, 2));
    for (int place : {1, 2}) {
        ProductShelf* s = MakeShelf(kDressRail, 0, place);
        EXPECT_EQ(s->ProductCounter, 0) << "a kind that names no clothing comes back empty";
        EXPECT_EQ(Items(*s), 0);
    }
    EXPECT_EQ(Log::CountContaining("Product_Index100 = 77"), 1);
    EXPECT_EQ(Log::CountContaining("Product_Type200 = 0"), 1);
}

TEST_F(ShelfTest, SixFullShelvesComeBackAfterARestart) {
    StartShop();
    // Read together with the types below: shelf p has kinds[p] and holds types[p]. The shoe and
    // bag shelf comes twice, once for each type it takes.
    const int kinds[] = {kDressRail, kDressRack, kHatStand, kShoeBagShelf, kDressRail, kShoeBagShelf};
    const int types[] = {kDress, kDress, kHats, kBags, kDress, kShoes};
    for (int p = 0; p < 6; ++p) {
        ProductShelf* s = MakeShelf(kinds[p], 0, p);
        // p % 3 spreads the indexes as 0, 1, 2, 0, 1, 2, so an index restored as a fixed value
        // would show.
        for (int i = 0; i < s->MaxQuantity; ++i) ASSERT_TRUE(Place(*s, types[p], p % 3));
    }
    // The shelves are made anew afterwards and nothing is placed on them, so their stock can come
    // only from the saved keys.
    Restart();
    for (int p = 0; p < 6; ++p) {
        ProductShelf* s = MakeShelf(kinds[p], 0, p);
        EXPECT_EQ(s->ProductCounter, s->MaxQuantity) << p;
        EXPECT_EQ(Items(*s), s->MaxQuantity) << p;
        EXPECT_EQ(s->shelf.type, types[p]);
        EXPECT_EQ(s->shelf.Index, p % 3);
        EXPECT_EQ(LabelPicture(*s), inv().Cloth(types[p], p % 3)->sprite);
    }
}

}  // namespace
}  // namespace hm::test
