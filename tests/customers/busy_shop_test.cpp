// A busy shop, seeded and headless: four stocked shelves kept topped up,
// the pool of customers cycling, the player scanning at the counter. Every
// simulated second the counts stay in range, the cash has risen by exactly
// the bills taken, every item gone from the shelves is billed or in a
// customer's hands, and no customer stays longer than 120 s.
#include <map>

#include "customers_world.h"

namespace hm::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kMinutes = 3.0;  // the sanitizer build runs a shorter span
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kMinutes = 3.0;
#else
constexpr double kMinutes = 30.0;
#endif
#else
constexpr double kMinutes = 30.0;
#endif
constexpr float kFrame = 1.0f / 20.0f;  // s: coarse frames keep the half hour quick
constexpr double kLongestVisit = 120.0;  // s

class BusyShop : public CustomersWorld {};

TEST_F(BusyShop, HalfAnHourOfCustomersKeepsEveryCountAndEveryCoin) {
    world->random().Seed(7);
    StartBoughtShop();
    std::vector<ProductShelf*> shelves = {Stocked(kDressRail, 0, kDress, 0, 8), Stocked(kDressRack, 1, kDress, 2, 12),
                                          Stocked(kHatStand, 2, kHats, 1, 8), Stocked(kShoeBagShelf, 3, kBags, 0, 12)};
    const std::vector<std::pair<int, int>> kinds = {{kDress, 0}, {kDress, 2}, {kHats, 1}, {kBags, 0}};
    int stocked = 0;  // items put on the shelves after the start
    auto onShelves = [&] {
        int n = 0;
        for (ProductShelf* s : shelves) n += s->ProductCounter;
        return n;
    };
    const int startItems = onShelves();
    const int startCash = gm().YourCash;
    flow().OpenCloseButton();
    StandAtCounter();

    int64_t billed = 0;  // cash taken
    int itemsBilled = 0;
    int visits = 0;
    std::map<const customer*, double> since;  // when each customer on a visit was sent
    double nextScan = 0.0;
    const int frames = static_cast<int>(kMinutes * 60.0 / kFrame);
    const int perSecond = static_cast<int>(1.0f / kFrame);
    for (int f = 0; f < frames; ++f) {
        world->Frame(kFrame);
        const double now = world->time().time;
        // The player scans every half second while someone is served.
        if (counter().Serving() && !counter().IsCompleteCircle && now >= nextScan) {
            if (counter().ScanQuantity == 0) {
                billed += counter().buyDetail.TotalBill;
                itemsBilled += counter().Customer->TotalProduct;
            }
            counter().ScanButton();
            nextScan = now + 0.5;
        }
        // A shelf that runs low is topped up, as the player would.
        for (size_t k = 0; k < shelves.size(); ++k)
            if (shelves[k]->ProductCounter < 2) {
                while (shelves[k]->ProductCounter < shelves[k]->MaxQuantity) {
                    ProductShelf* s = shelves[k];
                    const auto slot = static_cast<size_t>(s->ProductCounter);
                    GameObject* marker = s->shelf.PositionA[slot].Get();
                    GameObject* item = world->Instantiate(inv().Cloth(kinds[k].first, kinds[k].second)->Template.Get(),
                                                          marker->transform().position(), marker->transform().rotation(),
                                                          s->shelf.Parents[slot].Get());
                    ASSERT_TRUE(s->PlaceProduct(kinds[k].first, kinds[k].second, item));
                    ++stocked;
                }
            }
        if (f % perSecond != 0) continue;
        SCOPED_TRACE("at " + std::to_string(now) + " s");
        ASSERT_GE(flow().TotalCustomerCount, 0);
        ASSERT_LE(flow().TotalCustomerCount, 4);
        ASSERT_GE(flow().AddCount, 0);
        ASSERT_LE(flow().AddCount, 4);
        ASSERT_EQ(static_cast<int64_t>(gm().YourCash) - startCash, billed);
        int inHands = 0;
        for (size_t i = 0; i < flow().Customer.size(); ++i) {
            customer* c = Pool(i);
            if (!c->OnVisit()) {
                since.erase(c);
                continue;
            }
            if (since.emplace(c, now).second) ++visits;
            ASSERT_LE(now - since[c], kLongestVisit) << flow().Customer[i]->name() << " stays too long at " << c->transform().position().x << ", " << c->transform().position().z;
            if (!c->Paid()) inHands += c->TotalProduct;
        }
        ASSERT_EQ(startItems + stocked - onShelves(), itemsBilled + inHands);
    }
    EXPECT_GT(visits, static_cast<int>(kMinutes)) << "customers kept coming";
    EXPECT_GT(billed, 0);
}

}  // namespace
}  // namespace hm::test
