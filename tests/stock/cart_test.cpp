// The computer's catalogue and order cart on the shipped shop scene.
#include <climits>

#include "stock_world.h"

namespace hm::test {
namespace {

// Works the computer's catalogue and cart through the same calls its buttons make, then compares
// the row data, the texts on screen and the saved keys. A cart row is one index shared by several
// parallel arrays, and Lock is 1 while the row is taken. Adding fills or merges rows and updates
// the bill; a paid order turns furniture rows into boxes, credits raw material to saved stock and
// empties the cart. A refused order must leave cash, cart and stock as they were. StartShop comes
// first in each test, because the helpers read the loaded scene.
class CartTest : public StockWorld {
protected:
    // Shown on the computer screen (which is itself closed in these tests).
    static bool On(const Ref<GameObject>& o) { return o && o->activeSelf(); }
    // Read from the live catalogue, so the expected bills follow the scene's prices and also any
    // price a test has changed.
    int PackPrice(int type, int index) { return inv().product_Types[type]._Products[index].Price; }
    int Pack(int type) { return inv().product_Types[type].Quantity; }
    // Joins the row's two texts with a space; a row of 10 units at a price of 120 reads "10 $120",
    // the dollar sign being part of the price text.
    std::string RowText(int i) { return cart().QuantityText[i]->text + " " + cart().PriceText[i]->text; }
    // std::stoi throws on a leading currency sign, so unlike the row prices the bill must begin
    // with its digits.
    int BillShown() { return std::stoi(inv().TotalBillText->text); }
    // Sets the cash outright instead of adding to it, so the result doesn't depend on what earlier
    // orders left.
    void Order(int cash) {
        gm().YourCash = cash;
        inv().OrderButton();
    }
};

TEST_F(CartTest, TheSceneGivesTheCatalogueTheComputerShows) {
    StartShop();
    // Fatal on failure, because the checks below index both types directly.
    ASSERT_EQ(inv().product_Types.size(), 2u) << "furniture and one raw-material type";
    const auto& furniture = inv().product_Types[0];
    EXPECT_EQ(furniture.Quantity, 1);
    ASSERT_GE(furniture._Products.size(), 6u);
    // Slots per shelf for the first four furniture entries, in catalogue order. Changing that
    // order in the scene breaks this table and the saved indexes that refer to it.
    const int expectedSlots[] = {8, 12, 8, 12};
    for (int k = 0; k < 4; ++k) {
        GameObject* t = furniture._Products[k].Template.Get();
        ASSERT_NE(t, nullptr);
        ProductShelf* s = t->GetComponent<ProductShelf>();
        ASSERT_NE(s, nullptr) << furniture._Products[k].Name;
        EXPECT_EQ(s->shelf.ProductObject.size(), static_cast<size_t>(expectedSlots[k])) << furniture._Products[k].Name;
        EXPECT_EQ(t->tag, "Furniture");
    }
    for (const auto& p : furniture._Products) {
        EXPECT_NE(p.Template.Get(), nullptr) << p.Name;
        EXPECT_NE(p.Dummy.Get(), nullptr) << p.Name;
        EXPECT_FALSE(p.sprite.empty()) << p.Name;
    }
    const auto& raw = inv().product_Types[kRaw];
    EXPECT_EQ(raw.Quantity, 10);
    EXPECT_GE(raw._Products.size(), 8u);
    // The first shelf, machine and a pack of raw material fit well within what the building leaves.
    EXPECT_LT(PackPrice(0, kDressRail) + PackPrice(0, kMachine) + PackPrice(kRaw, kCotton), 1200);
    // One picture per product, not per type.
    std::set<std::string> sprites;
    // The set drops duplicates while this counter doesn't, so the two are equal at the end only if
    // no two products share a picture, across furniture, raw material and clothing alike.
    size_t products = 0;
    for (const auto& t : inv().product_Types)
        for (const auto& p : t._Products) sprites.insert(p.sprite), ++products;
    ASSERT_EQ(inv().ClothType.size(), 5u) << "entry 0 and the four clothing types";
    // The empty entry lets the four clothing types be used directly as indexes 1 to 4, without an
    // offset.
    EXPECT_TRUE(inv().ClothType[0].Cloth.empty());
    for (int t = 1; t <= 4; ++t) {
        EXPECT_GE(inv().ClothType[t].Cloth.size(), 3u);
        for (const auto& c : inv().ClothType[t].Cloth) {
            EXPECT_NE(c.Template.Get(), nullptr) << c.Name;
            EXPECT_GT(c.SellPrice, 0) << c.Name;
            EXPECT_GT(c.BoxPrice, 0) << c.Name;
            sprites.insert(c.sprite), ++products;
        }
    }
    EXPECT_EQ(sprites.size(), products);
    EXPECT_EQ(cart().Rows(), 6);
    EXPECT_GE(inv().boxObject.IsBoxActive.size(), 32u);
    EXPECT_NE(inv().boxObject.SpwanPosition.Get(), nullptr);
    EXPECT_EQ(gm().Inventory_Manager.Get(), &inv());
    int shelfPlaces = 0, machinePlaces = 0;
    for (GameObject* p : At("/Shop/FurniturePositions")->children())
        (p->name().rfind("Shelf", 0) == 0 ? shelfPlaces : machinePlaces)++;
    EXPECT_EQ(shelfPlaces, 6);
    EXPECT_EQ(machinePlaces, 3);
}

TEST_F(CartTest, TheTypeTabsSwitchThePanelAndItsHighlight) {
    StartShop();
    EXPECT_TRUE(On(inv().ProductPanel[0]));
    EXPECT_FALSE(On(inv().ProductPanel[1]));
    inv().PanelButton(1);
    EXPECT_FALSE(On(inv().ProductPanel[0]));
    EXPECT_FALSE(On(inv().GlowButton[0]));
    EXPECT_TRUE(On(inv().ProductPanel[1]));
    EXPECT_TRUE(On(inv().GlowButton[1]));
    // Only the product index is passed; the type comes from the tab chosen last, which is why the
    // row must hold kRaw.
    inv().AddToCartButton(kSilk);
    EXPECT_EQ(cart().TypeIndex[0], kRaw);
    EXPECT_EQ(cart().ProductIndex[0], kSilk);
    // The type must be checked before any panel is closed, or a bad number would leave the screen
    // without an open panel.
    inv().PanelButton(7);  // no such type: nothing changes
    EXPECT_EQ(inv().ProductType, 1);
    EXPECT_TRUE(On(inv().ProductPanel[1]));
}

// Each case runs a walk of adds, row buttons and deletes on a fresh cart and
// checks the rows that result ("-" for a free row) and the bill.
struct WalkCase {
    const char* name;
    std::function<void(StoreInventory&)> walk;
    std::vector<std::string> rows;  // "type:index quantity"
    // A negative value stands for the sum of the first six furniture prices, which is worked out
    // below the table.
    int bill;
};

TEST_F(CartTest, TheCartsWalkFillsMergesAndFreesRows) {
    StartShop();
    // Taken before the table is built because its expected bills are computed from them.
    const int rail = PackPrice(0, kDressRail), machine = PackPrice(0, kMachine), cotton = PackPrice(kRaw, kCotton);
    const std::vector<WalkCase> cases = {
        {"the same product twice merges into one row",
         [](StoreInventory& s) { s.Addcart(0, kDressRail); s.Addcart(0, kDressRail); },
         {"0:0 2", "-", "-", "-", "-", "-"}, 2 * rail},
        {"a product behind a freed row gets a second row",
         [](StoreInventory& s) { s.Addcart(0, kMachine); s.Addcart(0, kDressRail); s.DeleteButton(0);
                                 // The search meets the freed row 0 before the matching row 1 and
                                 // takes it. The same product then stands in two rows of 1 instead
                                 // of one row of 2.
                                 s.Addcart(0, kDressRail); },
         {"0:0 1", "0:0 1", "-", "-", "-", "-"}, 2 * rail},
        {"plus and minus step by the pack; minus stops at one pack",
         [](StoreInventory& s) { s.Addcart(kRaw, kCotton); s.PlusButton(0); s.PlusButton(0); s.SubtructButton(0);
                                 // With a pack of 10 the quantity goes 10, 20, 30, 20, 10, and the
                                 // last minus leaves it at 10. A row is emptied by delete, not by
                                 // minus.
                                 s.SubtructButton(0); s.SubtructButton(0); },
         {"1:0 10", "-", "-", "-", "-", "-"}, cotton},
        {"row buttons on a freed row or no row do nothing",
         [](StoreInventory& s) { s.Addcart(0, kMachine); s.Addcart(0, kDressRail); s.DeleteButton(1);
                                 s.PlusButton(1); s.SubtructButton(1); s.DeleteButton(1); s.PlusButton(-1);
                                 // The rows are 0 to 5, so 6 is the first index past the end and
                                 // the one an off-by-one check would let through.
                                 s.PlusButton(6); s.SubtructButton(99); s.DeleteButton(-3); s.DeleteButton(6); },
         {"0:4 1", "-", "-", "-", "-", "-"}, machine},
        {"a full cart takes nothing, not even more of a product it holds",
         [](StoreInventory& s) { for (int i = 0; i < 6; ++i) s.Addcart(i < 6 ? 0 : 1, i);
                                 // The six furniture products have filled all rows, and the rail
                                 // already sits in row 0. Its quantity must still stay 1, so the
                                 // test for a full cart comes before the merge.
                                 s.Addcart(0, kDressRail); s.Addcart(kRaw, kCotton); },
         {"0:0 1", "0:1 1", "0:2 1", "0:3 1", "0:4 1", "0:5 1"}, -1},
        {"an unknown product adds nothing",
         [](StoreInventory& s) { s.Addcart(0, 40); s.Addcart(9, 0); s.Addcart(-1, 0); s.AddToCartButton(-2); },
         {"-", "-", "-", "-", "-", "-"}, 0},
        {"many adds and deletes leave the walk within the rows",
         [](StoreInventory& s) { for (int n = 0; n < 20; ++n) { s.Addcart(0, n % 6); s.Addcart(1, n % 8);
                                                               // Each round fills rows 0 and 1 and frees them
                                                               // again, 40 adds in all for a cart of six rows. A
                                                               // position that moved on without returning to freed
                                                               // rows would run past the end.
                                                               s.DeleteButton(0); s.DeleteButton(1); }
                                 // Lands in row 0, as the last round left the cart empty.
                                 s.Addcart(1, kSilk); },
         {"1:1 10", "-", "-", "-", "-", "-"}, PackPrice(kRaw, kSilk)},
    };
    int full = 0;
    for (int i = 0; i < 6; ++i) full += PackPrice(0, i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one shop, so the rows of the case before have to go first.
        inv().ClearData();
        c.walk(inv());
        for (int i = 0; i < 6; ++i) {
            // Only Lock decides whether a row counts; the other arrays aren't compared for a free
            // row.
            const std::string row = cart().Lock[i] == 1 ? std::to_string(cart().TypeIndex[i]) + ":" +
                                                              std::to_string(cart().ProductIndex[i]) + " " +
                                                              std::to_string(cart().Quantity[i])
                                                        : "-";
            EXPECT_EQ(row, c.rows[i]) << "row " << i;
            EXPECT_EQ(On(cart().BarImage[i]), cart().Lock[i] == 1) << "row " << i;
            if (cart().Lock[i] == 1) {
                EXPECT_EQ(RowText(i), std::to_string(cart().Quantity[i]) + " $" + std::to_string(cart().Price[i]));
                const Shop_Product& product = inv().product_Types[cart().TypeIndex[i]]._Products[cart().ProductIndex[i]];
                EXPECT_EQ(cart().ProductSprite[i]->sprite, product.sprite);
                EXPECT_EQ(cart().NameText[i]->text, product.Name) << "row " << i << " names its product";
            }
        }
        // Added up from the rows independently, so a running bill that drifted after a merge or a
        // delete would show.
        int sum = 0, used = 0;
        for (int i = 0; i < 6; ++i)
            if (cart().Lock[i] == 1) sum += cart().Price[i], ++used;
        EXPECT_EQ(inv().TotalBillNow(), c.bill < 0 ? full : c.bill);
        EXPECT_EQ(inv().TotalBillNow(), sum) << "the bill is the sum of the rows";
        EXPECT_EQ(BillShown(), sum);
        EXPECT_EQ(cart().Counter, used);
        EXPECT_EQ(On(cart().OrderButton), used > 0);
    }
}

TEST_F(CartTest, QuantitiesRowPricesAndTheBillNeverWrap) {
    StartShop();
    // A reference into the inventory's own catalogue, so the prices set below are the ones the
    // cart uses.
    auto& products = inv().product_Types[0]._Products;
    // This is 1073741824; twice that is 2147483648, one more than an int can hold. One unit fits
    // and the second doesn't.
    products[kDressRail].Price = INT_MAX / 2 + 1;
    inv().Addcart(0, kDressRail);
    inv().PlusButton(0);  // the row price would pass the int range
    EXPECT_EQ(cart().Quantity[0], 1);
    EXPECT_EQ(cart().Price[0], INT_MAX / 2 + 1);
    inv().Addcart(0, kDressRail);  // the merge is the same step
    EXPECT_EQ(cart().Quantity[0], 1);
    products[kMachine].Price = INT_MAX / 2 + 1;
    inv().Addcart(0, kMachine);  // a new row whose price would pass the bill's range
    // Each row's price fits on its own here, but the two together don't, so the row must not be
    // taken at all.
    EXPECT_EQ(cart().Lock[1], 0);
    EXPECT_EQ(inv().TotalBillNow(), INT_MAX / 2 + 1);
    EXPECT_EQ(inv().TotalBillText->text, std::to_string(INT_MAX / 2 + 1));
    // The pack count alone near the top: a big pack refused before it wraps.
    inv().ClearData();
    // One pack is 1073741824 units, so a second would wrap the quantity even though the row's
    // price is still small.
    inv().product_Types[kRaw].Quantity = INT_MAX / 2 + 1;
    inv().Addcart(kRaw, kCotton);
    inv().PlusButton(0);
    EXPECT_EQ(cart().Quantity[0], INT_MAX / 2 + 1);
    // A wrapped sum would typically show as a negative quantity.
    EXPECT_GT(cart().Quantity[0], 0);
}

// Each case: a cart, the cash, and what the order leaves.
struct OrderCase {
    const char* name;
    std::vector<std::pair<int, int>> adds;  // (type, index)
    // 0 is the least cash that pays and -1 the most that doesn't, so the two together pin the
    // comparison to "at least the bill".
    int cashOffset;                         // cash = bill + offset
    bool paid;
    int boxes;
    int cotton;                             // the saved cotton stock after
};

TEST_F(CartTest, AnOrderPaysDeliversFurnitureAsBoxesAndCreditsRawMaterial) {
    const std::vector<OrderCase> cases = {
        {"cash exactly the bill", {{0, kDressRail}}, 0, true, 1, 0},
        {"one unit short", {{0, kDressRail}, {kRaw, kCotton}}, -1, false, 0, 0},
        {"two furniture rows and one raw row", {{0, kDressRail}, {kRaw, kCotton}, {0, kMachine}}, 500, true, 2, 10},
        {"two packs of raw material", {{kRaw, kCotton}, {kRaw, kCotton}}, 0, true, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears cash, boxes and stock of the case before, so that slots start at 0 and the cotton
        // count starts from nothing.
        world.prefs().DeleteAll();
        StartShop();
        for (auto [t, i] : c.adds) inv().Addcart(t, i);
        // Read before the order, because a paid order sets the bill back to 0.
        const int bill = inv().TotalBillNow();
        // A copy, not a reference, or the comparison after a refused order would compare the cart
        // with itself.
        const std::vector<int> quantities = cart().Quantity;
        Order(bill + c.cashOffset);
        EXPECT_EQ(Shown(gm().UIPanels.NotCashPanel), !c.paid);
        EXPECT_EQ(Shown(gm().UIPanels.BuySuccessfully), c.paid);
        // Both notes stand in one place: the order's takes the added note's.
        EXPECT_EQ(Shown(gm().UIPanels.NotificationImage), !c.paid);
        if (c.paid) {
            // The cash was the bill plus the offset, so paying leaves exactly the offset.
            EXPECT_EQ(gm().YourCash, c.cashOffset);
            EXPECT_EQ(Int("Yourcash"), c.cashOffset);
            EXPECT_EQ(cart().Counter, 0) << "the cart is emptied";
            EXPECT_EQ(inv().TotalBillNow(), 0);
        } else {
            EXPECT_EQ(gm().YourCash, bill - 1) << "the cash stays";
            // The saved data was cleared for this case, so a missing key proves that the refused
            // order wrote no cash at all.
            EXPECT_EQ(Key("Yourcash"), nullptr);
            EXPECT_EQ(cart().Quantity, quantities) << "the cart stays";
            EXPECT_EQ(inv().TotalBillNow(), bill);
        }
        const auto boxes = Boxes();
        ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes);
        EXPECT_EQ(inv().boxObject.Count, c.boxes);
        EXPECT_EQ(Int("BoxCount"), c.boxes) << "saved at start and with every box";
        for (size_t b = 0; b < boxes.size(); ++b) {
            EXPECT_EQ(boxes[b]->BoxIndex, static_cast<int>(b));
            EXPECT_EQ(boxes[b]->Ptype, 0);
            EXPECT_EQ(Label(boxes[b]), "x1");
            EXPECT_EQ(Int("IsBoxSpwan" + std::to_string(b)), 1);
        }
        // The stock is counted in units, not packs: two packs of 10 merge into one row and give
        // 20. The default of 0 covers the cases that never save the key.
        EXPECT_EQ(world.prefs().GetInt("RawMaterial0", 0), c.cotton);
    }
}

TEST_F(CartTest, TheBoxesOfOneOrderStandSideBySideAtTheDeliveryPoint) {
    StartShop();
    for (int i = 0; i < 6; ++i) inv().Addcart(0, i);
    Order(100000);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 6u);
    const Vec3 point = inv().boxObject.SpwanPosition->position();
    // The first box stands exactly on the point; the later ones are the ones that must move aside.
    EXPECT_EQ(boxes[0]->transform().position(), point);
    // Starting b at a + 1 compares each pair once, 15 pairs for six boxes, and never a box with
    // itself.
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            // Two unturned cartons are apart as soon as their centres differ by a full carton size
            // on one axis, so the test needs just one of the three.
            const Vec3 d = glm::abs(boxes[a]->transform().position() - boxes[b]->transform().position());
            // The carton is 0.5 x 0.4 x 0.4 m: apart along x, or one on top of the other.
            EXPECT_TRUE(d.x >= 0.5f || d.y >= 0.4f || d.z >= 0.4f) << "boxes " << a << " and " << b << " overlap";
        }
}

TEST_F(CartTest, AQuantityOfPacksArrivesInOneBoxPerRow) {
    StartShop();
    inv().Addcart(0, kHatStand);
    // The add gives one stand and each plus one more, as furniture comes in packs of 1. The box
    // must hold 3, and no second or third box may appear.
    inv().PlusButton(0);
    inv().PlusButton(0);
    Order(100000);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Label(boxes[0]), "x3");
    EXPECT_EQ(Picture(boxes[0]), inv().Furniture(kHatStand)->sprite);
    EXPECT_EQ(Int("BoxInQuantity0"), 3);
    EXPECT_EQ(Int("BoxPindex0"), kHatStand);
}

TEST_F(CartTest, FromTheThirdOrderOnEveryOrderShowsAnAdvertisementAndAnEmptyCartCountsForNothing) {
    StartShop();
    // The steps build on each other in one shop. The third real order is the fifth step, so
    // counting the empty carts would bring the advertisement too early.
    const std::vector<std::pair<const char*, bool>> steps = {
        {"an empty cart", false}, {"first", false}, {"an empty cart", false}, {"second", false},
        {"third", true}, {"fourth", true}};
    int ads = 0;
    for (const auto& [name, ad] : steps) {
        SCOPED_TRACE(name);
        // Limits the count below to this step, since the line from an earlier advertisement would
        // otherwise be found again.
        Log::Clear();
        if (std::string(name) != "an empty cart") inv().Addcart(kRaw, kCotton);
        gm().YourCash = 100000;
        inv().OrderButton();
        EXPECT_EQ(Log::CountContaining("Adtimer  : "), ad ? 1 : 0);
        EXPECT_EQ(Shown(gm().LoadingAdObject), ad);
        ads += ad;
        // The advertisement must be closed before the next step, or its panel would still be
        // showing when that step checks for it.
        Frames(200);  // the ad runs its course
        EXPECT_FALSE(Shown(gm().LoadingAdObject));
    }
    EXPECT_EQ(ads, 2);
    // Four real orders of one 10-unit pack each; neither the advertisements nor the empty carts
    // may change what is delivered.
    EXPECT_EQ(world.prefs().GetInt("RawMaterial0", 0), 40);
}

TEST_F(CartTest, AnOrderNeedingMoreBoxSlotsThanAreFreeIsRefusedWithTheWarning) {
    StartShop();
    auto& flags = inv().boxObject.IsBoxActive;
    // Fills every slot but the last. Writing i + 1 < size rather than subtracting keeps the
    // unsigned comparison right even for an empty register.
    for (size_t i = 0; i + 1 < flags.size(); ++i) inv().BoxActive(0, kDressRail, 1, Vec3(0.0f, 0.0f, 1.0f * i));
    ASSERT_EQ(inv().FreeSlots(), 1);
    inv().Addcart(0, kDressRail);
    // Two furniture rows need two slots and only one is free; the raw material below needs none.
    inv().Addcart(0, kMachine);
    inv().Addcart(kRaw, kCotton);
    const int bill = inv().TotalBillNow();
    Order(5000);
    EXPECT_TRUE(Shown(gm().WarringImage));
    EXPECT_NE(gm().WarringText->text.find("No room"), std::string::npos) << gm().WarringText->text;
    EXPECT_EQ(gm().YourCash, 5000);
    // The order is refused as a whole. Delivering the one box that fits would leave an order half
    // paid and half done.
    EXPECT_EQ(cart().Counter, 3);
    EXPECT_EQ(inv().TotalBillNow(), bill);
    EXPECT_EQ(world.prefs().GetInt("RawMaterial0", 0), 0) << "nothing of the order happens";
    inv().DeleteButton(1);  // one furniture row fits the one free slot
    // The cash is reset to the same 5000 that was refused before, so the freed row is the only
    // thing that changed.
    Order(5000);
    EXPECT_EQ(inv().FreeSlots(), 0);
    EXPECT_EQ(inv().boxObject.Count, static_cast<int>(flags.size()));
    EXPECT_EQ(world.prefs().GetInt("RawMaterial0", 0), 10);
    EXPECT_EQ(inv().BoxActive(0, 0, 1, Vec3(0.0f)), nullptr) << "a full register makes no box";
}

TEST_F(CartTest, AfterARestartTheCartIsEmptyAndTheStockAndBoxesAreBack) {
    StartShop();
    inv().Addcart(0, kDressRail);
    inv().Addcart(kRaw, kSilk);
    // Row 1 holds the silk, which goes from 10 to 20 units and is expected as "RawMaterial1" after
    // the restart.
    inv().PlusButton(1);
    inv().Addcart(0, kShoeBagShelf);
    inv().Addcart(kRaw, kCotton);  // left in the cart: not ordered
    // The cotton was the fourth product added, so it is in row 3; its stock must still read 0 at
    // the end.
    inv().DeleteButton(3);
    Order(10000);
    inv().Addcart(0, kMachine);  // in the cart at the restart
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    boxes[0]->transform().SetPositionAndRotation(Vec3(-2.0f, 0.5f, 4.0f), AngleAxisDegrees(200.0f, kUp));
    boxes[1]->transform().SetPosition(Vec3(1.0f, 0.0f, 2.5f));
    // Kept as a value before Restart, because the box it comes from doesn't outlive the scene.
    const Quat turned = boxes[0]->transform().rotation();
    Restart();
    EXPECT_EQ(cart().Counter, 0);
    EXPECT_EQ(inv().TotalBillNow(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(On(cart().BarImage[i]));
    // Only what was paid for is saved; the machine added after the order is gone with the cart and
    // isn't charged or delivered.
    EXPECT_EQ(world.prefs().GetInt("RawMaterial1", 0), 20);
    EXPECT_EQ(world.prefs().GetInt("RawMaterial0", 0), 0);
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(inv().boxObject.Count, 2);
    EXPECT_EQ(boxes[0]->Pindex, kDressRail);
    EXPECT_EQ(boxes[1]->Pindex, kShoeBagShelf);
    EXPECT_EQ(Label(boxes[1]), "x1");
    EXPECT_EQ(Picture(boxes[1]), inv().Furniture(kShoeBagShelf)->sprite);
    EXPECT_EQ(boxes[0]->transform().position(), Vec3(-2.0f, 0.5f, 4.0f));
    EXPECT_EQ(boxes[1]->transform().position(), Vec3(1.0f, 0.0f, 2.5f));
    // A turn of 200 degrees is the quaternion with w < 0 flipped; it comes back the same turn.
    const Quat back = boxes[0]->transform().rotation();
    // For 200 degrees w is cos(100), about -0.17, so the restored quaternion can have the opposite
    // sign and a dot of -1.
    EXPECT_NEAR(std::abs(glm::dot(back, turned)), 1.0f, 1e-6f);
    // Turning the forward vector removes that sign question: both quaternions must point the box
    // the same way, which a mirrored heading would fail.
    EXPECT_NEAR(glm::dot(back * kForward, turned * kForward), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace hm::test
