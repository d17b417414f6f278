// The customer flow on the shipped shop: opening, the spawn ticks and the
// slot scan, the queue and its moves, and the mends of its faults.
#include "customers_world.h"

namespace hm::test {
namespace {

class Flow : public CustomersWorld {};

TEST_F(Flow, OneSaleFromTheStreetToTheCashAndOut) {
    StartBoughtShop();
    ProductShelf* rail = Stocked(kDressRail, 0, kDress, 1, 8);
    ASSERT_EQ(rail->PositionIndex, 0);
    flow().OpenCloseButton();
    ASSERT_EQ(flow().IsOpen, 1);
    ASSERT_TRUE(Until(12.0, [&] { return Visiting() == 1; }));
    customer* c = Pool(0);
    flow().OpenCloseButton();  // closed again: nobody else comes
    ASSERT_TRUE(Until(60.0, [&] { return counter().Serving(); }));
    const int taken = 8 - rail->ProductCounter;
    EXPECT_EQ(c->TotalProduct, taken);
    const int cash = gm().YourCash;
    for (int i = 0; i <= taken; ++i) {
        counter().ScanButton();
        Seconds(1.0);
    }
    EXPECT_FALSE(counter().Serving());
    EXPECT_EQ(gm().YourCash, cash + taken * inv().Cloth(kDress, 1)->SellPrice);
    EXPECT_TRUE(Until(60.0, [&] { return !c->OnVisit(); }));
    EXPECT_EQ(flow().TotalCustomerCount, 0);
}

}  // namespace
}  // namespace hm::test
