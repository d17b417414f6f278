// The edge cases of the customer flow, the customer and the counter that
// matter, and every mend of their faults, on the shipped shop.
#include <climits>
#include <set>

#include "customers_world.h"
#include "engine/physics/colliders.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"

namespace hm::test {
namespace {

// Drives the flow, the customers and the counter straight through their own methods, then runs
// frames or seconds for what is timed, so a test can set up a state that normal play reaches
// slowly or not at all. A customer usually passes from Send to the queue with ToPayBill, to the
// counter with TakeProduct, and out again once ScanButton has taken the payment. Tests often write
// counters and cursors by hand between these calls, so the order of the lines matters: a later
// call reads what was forced just before it.
class Edges : public CustomersWorld {
protected:
    // Pool entry i shown at the spawn point on a visit, as the spawn sends it.
    customer* Send(size_t i) {
        // Only the customer itself is prepared here. Tests that depend on TotalCustomerCount or on
        // the pool cursor set them on their own after calling this.
        customer* c = Pool(i);
        c->gameObject()->transform().SetPosition(flow().SpwanPosition->position());
        c->gameObject()->SetActive(true);
        c->BeginVisit();
        return c;
    }
    GameObject* Stand(int i) { return world->FindPath("/Shop/Checkout/Queue/Stand" + std::to_string(i)); }
    // Counts the goods still lying on the counter. An entry of AddObject can be empty or refer to
    // an object already destroyed, so both are left out.
    int Laid() {
        int n = 0;
        for (const auto& o : counter().AddObject) n += o && !o->destroyed() ? 1 : 0;
        return n;
    }
};

TEST_F(Edges, OpeningSpawnsTenSecondsLaterThenEveryFifteen) {
    StartBoughtShop();
    Stocked(kDressRack, 0, kDress, 0, 12);
    flow().OpenCloseButton();
    EXPECT_EQ(Int("IsOpenShop"), 1);
    EXPECT_EQ(world->FindPath("/Shop/OpenCloseSign/StateText/Text")->GetComponent<Text>()->text, "Open");
    // The waits stop 0.1 s before and after each tick: 9.9 and 10.1 s around the first, 24.9 and
    // 25.1 s around the second, 39.9 and 40.1 s around the third. A tick that came early or late
    // by more than that fails one of the pair.
    Seconds(9.9);
    EXPECT_EQ(Visiting(), 0);
    Seconds(0.2);
    EXPECT_EQ(Visiting(), 1);
    // The tick at 25 s starts past the only slot: it puts the cursor back
    // and sends nobody; the one at 40 s finds the shelf again.
    Seconds(14.8);
    EXPECT_EQ(Visiting(), 1);
    Seconds(0.2);
    EXPECT_EQ(Visiting(), 1);
    EXPECT_EQ(flow().increment, 0);
    Seconds(14.8);
    EXPECT_EQ(Visiting(), 1);
    Seconds(0.2);
    EXPECT_EQ(Visiting(), 2);
    EXPECT_EQ(flow().TotalCustomerCount, 2);
}

TEST_F(Edges, OpeningNeedsTheBuildingAndAReloadWithTheShopOpenRestartsTheTimer) {
    // StartShop is called directly because StartBoughtShop would add the BuyBuilding key, and this
    // test needs it absent.
    StartShop({{"FisrtInstall", 1}});
    flow().OpenCloseButton();
    EXPECT_EQ(flow().IsOpen, 0) << "not bought: nothing happens";
    EXPECT_FALSE(flow().IsInvoking("SpwanCustomer"));
    // Kept by value before the reload, as the reference for how far the open sign has turned.
    const Quat closed = flow().OpencloseSginBoard->transform().rotation();
    // Saved open, building not bought: the sign turns and the timer runs anyway.
    world->prefs().SetInt("IsOpenShop", 1);
    Load();
    EXPECT_EQ(flow().IsOpen, 1);
    EXPECT_TRUE(flow().IsInvoking("SpwanCustomer"));
    EXPECT_EQ(world->FindPath("/Shop/OpenCloseSign/StateText/Text")->GetComponent<Text>()->text, "Open");
    const Vec3 f = flow().OpencloseSginBoard->transform().forward();
    // Two unit vectors pointing opposite ways have a dot product of -1, so this holds for a half
    // turn and fails for a sign left closed or turned twice.
    EXPECT_NEAR(glm::dot(f, closed * kForward), -1.0f, 1e-4f) << "turned half round";
    // Closing cancels the ticks and a scan in progress.
    flow().Invoke("NpcPositionSet", 0.01f);
    // The purchase is a condition for opening, not for closing: the building is still not bought
    // here, yet the button shuts the shop and saves 0.
    flow().OpenCloseButton();
    EXPECT_FALSE(flow().IsInvoking("SpwanCustomer"));
    EXPECT_FALSE(flow().IsInvoking("NpcPositionSet"));
    EXPECT_EQ(Int("IsOpenShop"), 0);
}

TEST_F(Edges, OneTickScansASlotPerFrameFromTheCursorAndKeepsTheCursor) {
    StartBoughtShop();
    Shelf(kDressRail, 0);
    Shelf(kDressRail, 1);
    ProductShelf* third = Stocked(kDressRail, 2, kDress, 0, 8);
    ASSERT_EQ(flow().PosCounter, 3);
    // The call looks at slot 0 at once and leaves the later slots to later frames, which is why
    // two more frames are needed to reach the stocked slot 2.
    flow().NpcPositionSet();
    EXPECT_EQ(Visiting(), 0);
    Frames(1);
    EXPECT_EQ(Visiting(), 0);
    Frames(1);
    EXPECT_EQ(Visiting(), 1) << "slot 0, then 1, then the stocked 2";
    EXPECT_EQ(Pool(0)->Destination(), &third->transform());
    // The cursor rests one past the slot that was used, 2 + 1 = 3. That equals PosCounter, so the
    // following tick has nothing left to look at and wraps.
    EXPECT_EQ(flow().increment, 3);
    EXPECT_FALSE(flow().IsInvoking("NpcPositionSet"));
    // The next tick starts past the last slot: the cursor goes back, nobody is sent.
    flow().NpcPositionSet();
    EXPECT_EQ(flow().increment, 0);
    EXPECT_EQ(Visiting(), 1);
    // With four counted no tick sends anyone.
    flow().TotalCustomerCount = 4;
    // The cursor is back at 0 and the stocked shelf is in slot 2, so five rounds are enough to
    // reach it. One tick alone would prove little, since it could end on an empty slot.
    for (int i = 0; i < 5; ++i) {
        flow().NpcPositionSet();
        Frames(1);
    }
    EXPECT_EQ(Visiting(), 1);
    // A scan never runs past its slot list, whatever the registrations say.
    flow().TotalCustomerCount = 1;
    // Cursor 6 is below the forced count of 50, so a check against PosCounter alone would let the
    // scan go on. The return to 0 has to come from the length of the list.
    flow().PosCounter = 50;
    flow().increment = 6;
    flow().NpcPositionSet();
    EXPECT_EQ(flow().increment, 0);
}

TEST_F(Edges, APoolEntryStillOnItsVisitIsSkippedAndAWrappedCounterHoldsTheShelf) {
    StartBoughtShop();
    ProductShelf* s = Stocked(kDressRack, 0, kDress, 0, 12);
    const size_t n = flow().Customer.size();
    ASSERT_GE(n, 8u);
    Send(0);
    // Points the pool cursor at the entry just sent, so the tick has to step over it. It then ends
    // at 2, one past entry 1, which was used.
    flow().counter = 0;
    flow().NpcPositionSet();
    EXPECT_TRUE(Pool(1)->OnVisit()) << "entry 0 is on a visit: entry 1 goes";
    EXPECT_EQ(flow().counter, 2);
    // Past the end: the tick only wraps and holds the shelf.
    flow().counter = static_cast<int>(n);
    // The shelf cursor has to go back as well: with one shelf it stands past the last slot after a
    // send, and the tick would wrap that cursor and not get as far as the pool.
    flow().increment = 0;
    flow().NpcPositionSet();
    EXPECT_EQ(flow().counter, 0);
    EXPECT_EQ(flow().ShelfPosition.Get(), &s->transform());
    // A second tick is needed because the first one spent itself on the wrap. It starts from entry
    // 0 and passes the two busy entries.
    flow().NpcPositionSet();
    EXPECT_TRUE(Pool(2)->OnVisit()) << "entries 0 and 1 are out";
    // Everyone out: the spawn waits.
    for (size_t i = 0; i < n; ++i) Send(i);
    // With the count forced to 0 the limit of four cannot be what stops the tick; the full pool is
    // the one reason left.
    flow().TotalCustomerCount = 0;
    flow().increment = 0;
    flow().NpcPositionSet();
    // Nobody was sent, so no place may be counted. A count raised here would have no customer to
    // give it back at the exit.
    EXPECT_EQ(flow().TotalCustomerCount, 0);
    // The shelf found stays held, ready for a tick that finds a free entry.
    EXPECT_NE(flow().ShelfPosition.Get(), nullptr);
}

TEST_F(Edges, PaymentMovesTheQueueUpLeavingAStaleCopyAndSendsEveryoneToTheirStands) {
    StartBoughtShop();
    customer* a = Send(0);
    customer* b = Send(1);
    customer* c = Send(2);
    for (customer* q : {a, b, c}) ASSERT_TRUE(flow().ToPayBill(*q));
    c->navAgent->SetStopped(true);  // still picking at its shelf
    flow().TotalCustomerCount = 3;
    flow().PayBillDone();
    EXPECT_EQ(flow().AddCount, 2);
    EXPECT_EQ(flow().TotalCustomerCount, 2);
    // The head leaves and the rest shift down by one: a, b, c becomes b, c, c with AddCount 2.
    // Code reading the queue must stop at AddCount, because the entry past it is not cleared.
    EXPECT_EQ(flow().AddCustomer[0].Get(), b);
    EXPECT_EQ(flow().AddCustomer[1].Get(), c);
    EXPECT_EQ(flow().AddCustomer[2].Get(), c) << "the stale copy past the end";
    EXPECT_EQ(b->StandIndex, 0);
    EXPECT_EQ(c->StandIndex, 1);
    // The stand to walk to has to change together with StandIndex; a customer with the new index
    // and the old target would wait at the wrong place.
    EXPECT_EQ(c->ComputerPosition.Get(), flow().StandPosition[1].Get());
    EXPECT_EQ(flow().NewPos, 1);
    EXPECT_FALSE(c->navAgent->isStopped()) << "a picking customer walks off at once";
    // The next to join writes over the stale copy.
    customer* d = Send(3);
    ASSERT_TRUE(flow().ToPayBill(*d));
    EXPECT_EQ(flow().AddCustomer[2].Get(), d);
    EXPECT_EQ(d->StandIndex, 2);
    // A full queue takes nobody, and out-of-range operations do nothing.
    ASSERT_TRUE(flow().ToPayBill(*Send(4)));
    EXPECT_FALSE(flow().ToPayBill(*Send(5)));
    // Two were left after the payment and two have joined since, which makes four. The refused
    // fifth must not raise the count.
    EXPECT_EQ(flow().AddCount, 4);
    flow().RemovePosition(-1);
    flow().RemovePosition(99);
    // Both counts are forced to 0 in turn, so a payment with an empty queue and one with nobody
    // counted are each shown to stop at 0.
    flow().AddCount = 0;
    flow().PayBillDone();
    EXPECT_EQ(flow().AddCount, 0);
    flow().TotalCustomerCount = 0;
    flow().PayBillDone();
    EXPECT_EQ(flow().TotalCustomerCount, 0) << "never below 0";
}

TEST_F(Edges, TPickIsOneTwoOrThreeAndPicksFallAtOneThenEveryOnePointFiftyTwo) {
    StartBoughtShop();
    customer* c = Send(0);
    std::set<int> drawn;
    // With three equally likely values, 300 draws miss one of them with a chance of about 3 *
    // (2/3)^300, which is practically nil. The test can therefore ask for the exact set.
    for (int i = 0; i < 300; ++i) {
        c->ShopingCount = 0;
        c->Shopping();  // no shelf: nothing is taken
        drawn.insert(c->TPick);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(c->TotalProduct, 0);

    ProductShelf* s = Stocked(kDressRack, 0, kDress, 0, 12);
    c->productShelf = s;
    // Clears what the 300 draws left behind. TPick is then fixed at 3, as the last value drawn
    // could be any of the three.
    c->ShopingCount = c->TotalProduct = 0;
    c->TPick = 3;
    c->Invoke("ShoppinContinue", customer::kFirstPick);
    // Each step is scheduled from the frame it ran in, so it may lag a frame or two.
    struct At {
        // Seconds since the first step was scheduled, and the stock expected on the shelf at that
        // moment.
        double t;
        int left;
    };
    double now = 0.0;
    // Picks are due at 1.00, 2.52 and 4.04 s, and each is bracketed by a time before and one
    // after. The upper margin grows from 0.05 to 0.08 s because the lag of the steps adds up. A
    // fourth pick would fall near 5.56 s, so 9 left at 6.0 s shows that the picking ended at
    // three.
    for (const At& at : {At{0.98, 12}, At{1.05, 11}, At{2.50, 11}, At{2.59, 10}, At{4.02, 10}, At{4.12, 9}, At{6.0, 9}}) {
        // The times in the table are absolute, while Seconds runs a span, so the part already run
        // is taken off: 1.05 - 0.98 = 0.07 s for the second row.
        Seconds(at.t - now);
        now = at.t;
        EXPECT_EQ(s->ProductCounter, at.left) << "at " << at.t << " s";
    }
    EXPECT_EQ(c->TotalProduct, 3);
    EXPECT_EQ(c->Ptype, kDress);
    EXPECT_EQ(c->anim->currentState(), "Walk") << "off to its stand";
}

TEST_F(Edges, AShelfThatRunsEmptyOrIsGoneEndsThePicking) {
    StartBoughtShop();
    ProductShelf* s = Stocked(kDressRail, 0, kDress, 0, 2);
    customer* c = Send(0);
    c->productShelf = s;
    c->TPick = 3;
    // Called directly in place of the timed steps, so the outcome does not depend on the clock.
    c->ShoppinContinue();
    c->ShoppinContinue();
    c->ShoppinContinue();
    EXPECT_EQ(c->TotalProduct, 2) << "two taken, the third step finds it empty";
    // The step on the empty shelf counts as a step though it brings nothing. ShopingCount and
    // TotalProduct therefore differ, and the goods in hand are told by TotalProduct.
    EXPECT_EQ(c->ShopingCount, 3);
    // A shelf packed away meanwhile counts as empty.
    ProductShelf* t = Stocked(kDressRail, 1, kDress, 0, 3);
    customer* d = Send(1);
    d->productShelf = t;
    d->TPick = 3;
    world->Destroy(t->gameObject());
    // Lets the destruction take effect, so that the step meets a shelf that is gone and not one
    // about to go.
    Frames(1);
    d->ShoppinContinue();
    EXPECT_EQ(d->TotalProduct, 0);
}

TEST_F(Edges, TheCounterBillsLaysOutAndScansLastToFirstWithOneMorePressToPay) {
    StartBoughtShop();
    customer* c = Send(0);
    // The customer has to be in the queue and counted, or the payment at the end would have
    // nothing to bring down from 1 to 0.
    ASSERT_TRUE(flow().ToPayBill(*c));
    flow().TotalCustomerCount = 1;
    const int price = inv().Cloth(kDress, 2)->SellPrice;
    ASSERT_TRUE(counter().TakeProduct(kDress, 2, 3, *c));
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Name")->GetComponent<Text>()->text, "Dress");
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Quantity")->GetComponent<Text>()->text, "x3");
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Total")->GetComponent<Text>()->text, std::to_string(3 * price));
    EXPECT_TRUE(Shown(counter().computer));
    EXPECT_FALSE(Shown(c->Bag));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT(Distance(counter().AddObject[i]->transform().position(), counter().ClothPosition[i]->position()), 1e-4f);
    // Another customer cannot start a checkout meanwhile.
    customer* other = Send(1);
    // A refused checkout must leave the one in progress untouched, so the customer being served is
    // compared as well as the result.
    EXPECT_FALSE(counter().TakeProduct(kHats, 0, 1, *other));
    EXPECT_EQ(counter().Customer.Get(), c);

    GameObject* third = counter().AddObject[2].Get();
    counter().ScanButton();
    EXPECT_EQ(counter().OriObject.Get(), third) << "the last laid out goes first";
    counter().ScanButton();  // ignored while it glides
    // Three items were laid out and one press has counted. A second press accepted during the
    // glide would have left 1.
    EXPECT_EQ(counter().ScanQuantity, 2);
    // At time scale 0 the glide stands still.
    world->time().timeScale = 0.0f;
    const Vec3 before = third->transform().position();
    Frames(30);
    // Compared exactly, without a tolerance: at time scale 0 the step is zero, so even a tiny
    // drift is an error.
    EXPECT_EQ(third->transform().position(), before);
    world->time().timeScale = 1.0f;
    Seconds(1.5);
    EXPECT_TRUE(!counter().OriObject) << "arrived and gone";
    EXPECT_EQ(Laid(), 2);
    counter().ScanButton();
    EXPECT_EQ(counter().OriObject.Get(), counter().AddObject[1].Get());
    Seconds(1.5);
    counter().ScanButton();
    Seconds(1.5);
    EXPECT_EQ(Laid(), 0);
    const int cash = gm().YourCash;
    counter().ScanButton();  // the fourth press pays
    EXPECT_EQ(gm().YourCash, cash + 3 * price);
    // The cash is saved with the payment too, not just raised in memory.
    EXPECT_EQ(Int("Yourcash"), cash + 3 * price);
    // ScanQuantity runs 3, 2, 1, 0 over the scans, and the paying press takes it to -1. So 0 means
    // everything is scanned but not yet paid, and -1 means no checkout is waiting.
    EXPECT_EQ(counter().ScanQuantity, -1);
    EXPECT_FALSE(counter().Serving());
    EXPECT_FALSE(Shown(counter().computer));
    EXPECT_TRUE(Shown(c->Bag));
    EXPECT_TRUE(c->Paid());
    EXPECT_EQ(flow().AddCount, 0) << "the queue moved up before the customer left";
    EXPECT_EQ(flow().TotalCustomerCount, 0);
    EXPECT_NEAR(Distance(c->navAgent->destination(), flow().OutDoorPosition->position()), 0.0f, 1e-4f);
    counter().ScanButton();  // nobody served: nothing
    EXPECT_EQ(gm().YourCash, cash + 3 * price);
}

TEST_F(Edges, OtherTypesLieOnTheOtherPointsAndACheckoutOfNothingBillsZero) {
    StartBoughtShop();
    customer* c = Send(0);
    ASSERT_TRUE(counter().TakeProduct(kShoes, 1, 2, *c));
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Name")->GetComponent<Text>()->text, "Shoes");
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT(Distance(counter().AddObject[i]->transform().position(), counter().OtherPosition[i]->position()), 1e-4f);
    // Each scan needs its glide finished before the next press, since a press during the glide is
    // ignored.
    for (int i = 0; i < 2; ++i) {
        counter().ScanButton();
        Seconds(1.5);
    }
    // Pays for the shoes. Without this press the counter would still be serving and would refuse
    // the next customer.
    counter().ScanButton();
    customer* d = Send(1);
    const int cash = gm().YourCash;
    ASSERT_TRUE(counter().TakeProduct(0, 0, 0, *d));
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Quantity")->GetComponent<Text>()->text, "x0");
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Total")->GetComponent<Text>()->text, "0");
    EXPECT_EQ(counter().buyDetail.productImage->sprite, "");
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Name")->GetComponent<Text>()->text, "Shoes") << "type 0 keeps the name";
    // With no items ScanQuantity starts at 0, the state in which a press pays, so there is nothing
    // to scan first.
    counter().ScanButton();
    EXPECT_FALSE(counter().Serving()) << "paid with the first press";
    EXPECT_EQ(gm().YourCash, cash);
}

TEST_F(Edges, CashFromABillSaturatesAndAGlideSpeedOfZeroIsRefused) {
    StartBoughtShop();
    customer* c = Send(0);
    gm().YourCash = INT_MAX - 5;
    ASSERT_TRUE(counter().TakeProduct(kDress, 0, 0, *c));
    // Written after TakeProduct, which fills in the bill itself. INT_MAX - 5 + 1000 would pass the
    // top of int by 995, so the sum has to stop at INT_MAX.
    counter().buyDetail.TotalBill = 1000;
    counter().ScanButton();
    EXPECT_EQ(gm().YourCash, INT_MAX);
    for (float speed : {0.0f, -1.0f}) {
        PayBillController p;
        p.speed = speed;
        std::string error;
        EXPECT_FALSE(p.Validate(error));
        // Nothing else on this bare controller is set up, so the message must name speed to show
        // that the refusal is about the speed.
        EXPECT_NE(error.find("speed"), std::string::npos) << error;
    }
}

TEST_F(Edges, ACustomerSentOutBeforeQueueingGivesItsPlaceBackAtTheExit) {
    StartBoughtShop();
    customer* c = Send(0);
    // Stands for the place the spawn would have counted, which the exit has to give back.
    flow().TotalCustomerCount = 1;
    flow().NpcNewPosition(*c);  // no stocked shelf: the door
    EXPECT_EQ(c->Destination(), flow().OutDoorPosition.Get());
    // The customer really walks to the door here, so the wait is a limit of 40 s and ends as soon
    // as the visit does.
    ASSERT_TRUE(Until(40.0, [&] { return !c->OnVisit(); }));
    EXPECT_EQ(flow().TotalCustomerCount, 0);
    // The entry goes back to the pool for another visit and must not carry this over into it.
    EXPECT_FALSE(c->IsTrigger);
}

TEST_F(Edges, TakingAShelfBackSendsItsWalkersOnAndAPaidCustomerMatchesNoStand) {
    StartBoughtShop();
    ProductShelf* first = Stocked(kDressRail, 0, kDress, 0, 4);
    ProductShelf* second = Stocked(kDressRail, 1, kDress, 1, 4);
    customer* c = Send(0);
    // Makes the customer a walker bound for the first shelf. Removing that slot has to find it by
    // its destination and pick a new one: the other stocked shelf first, then the door when none
    // is left.
    c->SetPosition(&first->transform());
    flow().RemovePosition(first->PositionIndex);
    EXPECT_EQ(c->Destination(), &second->transform());
    flow().RemovePosition(second->PositionIndex);
    EXPECT_EQ(c->Destination(), flow().OutDoorPosition.Get());

    // A paid customer walking out over stand 0 starts no second checkout.
    customer* p = Send(1);
    ASSERT_TRUE(flow().ToPayBill(*p));
    ASSERT_TRUE(counter().TakeProduct(kDress, 0, 0, *p));
    counter().ScanButton();
    ASSERT_TRUE(p->Paid());
    // Forced to match the stand, so that having paid is what keeps the checkout from starting and
    // not a different index.
    p->StandIndex = 0;
    p->Invoke("ShoppinContinue", 0.5f);  // a step left over
    // Placed 2 m short of the stand and stepped once, so that the warp that follows is a fresh
    // entry into the stand's volume.
    p->gameObject()->transform().SetPosition(Stand(0)->transform().position() + Vec3(0.0f, 0.0f, -2.0f));
    Step();
    p->navAgent->Warp(Stand(0)->transform().position());
    Step();
    EXPECT_FALSE(counter().Serving());
    // A customer taken on by the counter has its agent switched off, so an agent still enabled is
    // a second sign that no checkout began.
    EXPECT_TRUE(p->navAgent->Enabled());
}

TEST_F(Edges, OnlyTheHeadStartsACheckoutAndItCancelsThePickingLeftOver) {
    StartBoughtShop();
    ProductShelf* s = Stocked(kDressRack, 0, kDress, 0, 12);
    customer* a = Send(0);
    customer* b = Send(1);
    ASSERT_TRUE(flow().ToPayBill(*a));
    ASSERT_TRUE(flow().ToPayBill(*b));
    // b has StandIndex 1; forced to 0 it is still not the head.
    b->StandIndex = 0;
    b->navAgent->Warp(Stand(0)->transform().position() + Vec3(0.0f, 0.0f, -1.5f));
    Step();
    b->navAgent->Warp(Stand(0)->transform().position());
    Step();
    // The index matches the stand, yet a is first in the queue. Both have to agree before a
    // checkout starts.
    EXPECT_FALSE(counter().Serving());
    // The head at stand 0 with a picking step pending: billed what it took, nothing more.
    a->productShelf = s;
    a->TPick = 3;
    // Takes one item and schedules the next step, which leaves the customer in the middle of its
    // picking when it reaches the stand.
    a->ShoppinContinue();
    ASSERT_TRUE(a->IsInvoking("ShoppinContinue"));
    a->navAgent->Warp(Stand(1)->transform().position() + Vec3(0.0f, 0.0f, -1.5f));
    Step();
    a->navAgent->Warp(Stand(0)->transform().position());
    Step();
    ASSERT_TRUE(counter().Serving());
    EXPECT_EQ(counter().Customer.Get(), a);
    EXPECT_FALSE(a->IsInvoking("ShoppinContinue"));
    EXPECT_FALSE(a->navAgent->Enabled()) << "it waits at the counter";
    // Longer than the two picks still open would take, 2 * 1.52 = 3.04 s. If the pending step had
    // survived, the shelf would hold fewer than 12 - 1 = 11.
    Seconds(5.0);
    EXPECT_EQ(s->ProductCounter, 11);
    EXPECT_EQ(world->FindPath("/Shop/Checkout/Bill/Quantity")->GetComponent<Text>()->text, "x1");
}

TEST_F(Edges, TheScanButtonIsOfferedOnlyInTheVolumeWhileServingAndStaysAfterPayment) {
    StartBoughtShop();
    StandAtCounter();
    EXPECT_FALSE(Shown(buttons().ScanButton)) << "nobody served";
    customer* c = Send(0);
    ASSERT_TRUE(counter().TakeProduct(kDress, 0, 0, *c));
    // The player has been in the volume since before the checkout began, so the button must appear
    // without stepping out and in again.
    Step();
    EXPECT_TRUE(Shown(buttons().ScanButton));
    // A checkout of no items is paid with this one press, so serving ends while the player is
    // still in the volume.
    counter().ScanButton();
    Step();
    EXPECT_TRUE(Shown(buttons().ScanButton)) << "stays until the player steps out";
    player->Teleport(Vec3(0.0f, 0.0f, 6.0f), 0.0f);
    Step();
    EXPECT_FALSE(Shown(buttons().ScanButton));
}

// The counter as drawn and as it stands in the way agree, and it stands
// between the player's volume and the head of the queue; the goods of a
// checkout of each kind are laid out on its top, as are the scan point and
// the bag, not in the air beside it.
TEST_F(Edges, TheCounterStandsBetweenPlayerAndQueueWithTheCheckoutOnItsTop) {
    StartBoughtShop();
    GameObject* desk = world->FindPath("/Shop/Counter");
    ASSERT_NE(desk, nullptr);
    const MeshData* mesh = FindMesh(desk->GetComponent<MeshRenderer>()->mesh);
    const BoxCollider* box = desk->GetComponent<BoxCollider>();
    ASSERT_TRUE(mesh && box);
    const Vec3 lo = mesh->boundsMin, hi = mesh->boundsMax;
    EXPECT_NEAR(box->size.x, hi.x - lo.x, 0.35f) << "the collider's length is not the drawn counter's";
    EXPECT_NEAR(box->size.z, hi.z - lo.z, 0.35f) << "the collider's depth is not the drawn counter's";
    // Positions are compared in the counter's own frame, so the checks hold however the counter is
    // turned or placed in the shop.
    const glm::mat4 toLocal = glm::inverse(desk->transform().LocalToWorld());
    const auto local = [&](const Vec3& world) { return Vec3(toLocal * Vec4(world, 1.0f)); };
    // Two separate checks: the centre must lie within the drawn outline in x and z, and the
    // underside must be within 0.12 of the top in height. The first alone would pass goods
    // floating above the counter, the second alone goods hanging beside it.
    const auto expectOnTop = [&](const std::string& what, const Vec3& centre, float bottom) {
        const Vec3 p = local(centre);
        EXPECT_TRUE(p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z)
            << what << " is not over the counter (" << p.x << ", " << p.z << " in its own frame)";
        EXPECT_NEAR(local(Vec3(centre.x, bottom, centre.z)).y, hi.y, 0.12f) << what << " does not rest on the top";
    };
    const auto pos = [&](const std::string& path) { return world->FindPath(path)->transform().position(); };
    // The scan point hangs above the top, so 0.15 is taken off its height first. With the
    // tolerance of 0.12 it may be between 0.03 and 0.27 above the top.
    expectOnTop("the scan point", pos("/Shop/Checkout/ScanPoint"), pos("/Shop/Checkout/ScanPoint").y - 0.15f);
    expectOnTop("the counter's bag", pos("/Shop/Checkout/CounterBag"), pos("/Shop/Checkout/CounterBag").y);

    for (int type : {kDress, kShoes, kHats, kBags}) {
        // Pool entry 0 serves for the four kinds without being sent or queued, because TakeProduct
        // is called directly and just the layout matters here.
        ASSERT_TRUE(counter().TakeProduct(type, 0, 3, *Pool(0))) << type;
        for (int i = 0; i < 3; ++i) {
            GameObject* item = counter().AddObject[static_cast<size_t>(i)].Get();
            ASSERT_NE(item, nullptr);
            const MeshData* m = FindMesh(item->GetComponent<MeshRenderer>()->mesh);
            ASSERT_NE(m, nullptr);
            // The item's world box: its mesh's corners through its transform.
            const glm::mat4 model = item->transform().LocalToWorld();
            // Start values beyond any position in the shop, so that the first corner replaces
            // both.
            Vec3 wlo(1e9f), whi(-1e9f);
            for (int c = 0; c < 8; ++c) {
                // The three bits of c choose the far or near side on x, y and z: c = 5 is binary
                // 101 and gives max x, min y, max z. Eight corners are needed because a turned
                // item can have its lowest point at any of them.
                const Vec3 corner((c & 1) ? m->boundsMax.x : m->boundsMin.x, (c & 2) ? m->boundsMax.y : m->boundsMin.y,
                                  (c & 4) ? m->boundsMax.z : m->boundsMin.z);
                const Vec3 w(model * Vec4(corner, 1.0f));
                wlo = glm::min(wlo, w), whi = glm::max(whi, w);
            }
            expectOnTop("type " + std::to_string(type) + " item " + std::to_string(i), (wlo + whi) * 0.5f, wlo.y);
        }
        // Four presses for three items: three scans and the payment. The second between them lets
        // a glide end; a press swallowed by a glide would leave the checkout open and fail the
        // assertion below.
        for (int press = 0; press <= 3; ++press) {  // scanned and paid, ready for the next kind
            counter().ScanButton();
            Seconds(1.0);
        }
        ASSERT_FALSE(counter().Serving()) << type;
    }

    const Vec3 player = local(pos("/Shop/Checkout/PlayerZone")), head = local(pos("/Shop/Checkout/Queue/Stand0"));
    // The counter's middle plane is z = 0 in its own frame, so opposite sides give opposite signs
    // and a negative product, whichever side the player is on.
    EXPECT_LT(player.z * head.z, 0.0f) << "the player and the head of the queue are on the same side";
    // Comparing the absolute value with hi.x covers both ends at once, which relies on the mesh
    // being centred on its origin along x.
    EXPECT_LT(std::abs(player.x), hi.x) << "the player's volume is not along the counter";
    EXPECT_LT(std::abs(head.x), hi.x) << "the head of the queue is not along the counter";
}

}  // namespace
}  // namespace hm::test
