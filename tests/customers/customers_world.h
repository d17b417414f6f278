#pragma once
// The shipped shop on the real physics and navigation with its customer
// pool, counter and queue, headless, the store in memory.
#include <string>
#include <vector>

#include "customers/customer.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "interaction/hands_world.h"

namespace hm::test {

class CustomersWorld : public HandsWorld {
protected:
    // The bought shop past its loading screen, with these saved keys too.
    void StartBoughtShop(std::vector<std::pair<std::string, int>> saved = {}) {
        saved.push_back({"BuyBuilding", 1});
        saved.push_back({"FisrtInstall", 1});
        StartShop(saved);
        ASSERT_TRUE(gm().Npc && gm().PayBillController);
    }
    CustomerController& flow() { return *gm().Npc; }
    PayBillController& counter() { return *gm().PayBillController; }
    customer* Pool(size_t i) { return flow().Customer[i]->GetComponent<customer>(); }
    // A shelf of a kind at shelf place p, stocked with n items of a clothing kind.
    ProductShelf* Stocked(int kind, int p, int type, int index, int n) {
        ProductShelf* s = Shelf(kind, p);
        for (int i = 0; i < n; ++i) {
            const Clothes* c = inv().Cloth(type, index);
            const auto slot = static_cast<size_t>(s->ProductCounter);
            GameObject* marker = s->shelf.PositionA[slot].Get();
            GameObject* item = world->Instantiate(c->Template.Get(), marker->transform().position(),
                                                  marker->transform().rotation(), s->shelf.Parents[slot].Get());
            EXPECT_TRUE(s->PlaceProduct(type, index, item));
        }
        return s;
    }
    int Visiting() {
        int n = 0;
        for (size_t i = 0; i < flow().Customer.size(); ++i) n += Pool(i)->OnVisit() ? 1 : 0;
        return n;
    }
    // Runs frames until the condition holds or the seconds run out; true when it held.
    template <class F>
    bool Until(double seconds, F done) {
        for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) {
            if (done()) return true;
            world->Frame(1.0f / 60.0f);
        }
        return done();
    }
    // The player stands in the counter's volume.
    void StandAtCounter() {
        const Vec3 at = world->FindPath("/Shop/Checkout/PlayerZone")->transform().position();
        player->Teleport(Vec3(at.x, 0.0f, at.z), 180.0f);
        Step();
    }
};

}  // namespace hm::test
