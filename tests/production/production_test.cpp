// Production on the shipped shop: the command panel's raw-material stock and
// its check, the machine's timed steps filling a box of ten, the box's
// release and pick-up, two machines at once, and the refusals that keep a
// bad order, a full box register or a vanished box from changing anything.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "interaction/hands_world.h"
#include "production/cammond_controller.h"
#include "production/stiching_machine.h"

namespace hm::test {
namespace {

// These are indices into the panel's stock and also the number at the end of the save key: thread
// is saved under "RawMaterial5".
constexpr int kCotton = 0, kSilk = 1, kThread = 5;
constexpr int kSummerDress = 0, kEveningDress = 1;  // cotton + thread; silk twice
// Has to agree with the time in the plain machine's template, because the waits below are counted
// in multiples of it.
constexpr float kT = 2.0f;                           // s between the steps of the plain machine

// Helpers that drive the shop through the panel, the machines and the saved keys. A test calls
// StartShop before any of them, since they work on the components of the loaded scene.
class Production : public HandsWorld {
protected:
    // Looks the panel up on each call, so it also finds the new one after a reload. The result is
    // dereferenced unchecked, so a scene with a panel must be loaded.
    CammondController& panel() { return *world->FindComponent<CammondController>(); }
    // A machine of a kind standing at machine place p, as the placement leaves it (saved too).
    StichingMachine* Machine(int p, int kind = kMachine) {
        const Shop_Product* f = inv().Furniture(kind);
        const Transform& at = place->FurniturePosition[1].Position[static_cast<size_t>(p)]->transform();
        GameObject* o = world->Instantiate(f->Template.Get(), at.position(), at.rotation());
        o->GetComponent<ObjectId>()->PositionIndex = p;
        // The panel reaches a machine through this entry, with the place number as the index. A
        // place without a machine has an empty entry, and an order for it does nothing.
        panel().stichingMachine[static_cast<size_t>(p)] = o;
        // The place is marked as taken and the two keys are written so that a reload puts the
        // machine back here, which the restart test relies on.
        place->FurniturePosition[1].PositionLock[static_cast<size_t>(p)] = 1;
        world->prefs().SetInt("FurnitureSaveIndex1" + std::to_string(p), kind);
        world->prefs().SetInt("FurnitureSavePosition1" + std::to_string(p), 1);
        Frames(1);
        return o->GetComponent<StichingMachine>();
    }
    int Stock(int m) { return panel().RawMaterialQuantity[static_cast<size_t>(m)]; }
    std::string StockLabel(int m) { return panel().RawMaterialText[static_cast<size_t>(m)]->text; }
    // The order as the player gives it: the machine looked at, a tab, a garment.
    void Order(int p, int type, int garment) {
        // Written directly instead of turning the player to the machine, which sets the same
        // index. It must be in place before ProduceButton, which orders from the machine it names.
        panel().MachineIndex = p;
        panel().ActiveCommandPanelButton();
        panel().SelectProductType(type);
        panel().ProduceButton(garment);
    }
    std::string Warning() { return gm().WarringText->text; }
    bool Warned() { return Shown(gm().WarringImage); }
    // Resets text and image together, so that a warning seen afterwards can only come from the
    // next action.
    void ClearWarning() {
        gm().WarringText->text.clear();
        SetShown(gm().WarringImage, false);
    }
    // Counts over the store's whole write log, so a test takes a count before and after an action
    // and compares the two.
    int Writes(const std::string& key) { return static_cast<int>(std::count(store.writes.begin(), store.writes.end(), key)); }
};

TEST_F(Production, TheStockComesBackFromItsKeysAndANeverSavedOneShowsX0) {
    StartShop({{"RawMaterial1", 7}, {"RawMaterial3", -4}});
    EXPECT_EQ(Stock(kCotton), 0);
    EXPECT_EQ(StockLabel(kCotton), "x0");
    EXPECT_EQ(Stock(kSilk), 7);
    EXPECT_EQ(StockLabel(kSilk), "x7");
    EXPECT_EQ(Stock(3), 0) << "a damaged negative stock is taken as none";
    EXPECT_TRUE(Logged("RawMaterial3"));
    // The recipe label names both materials with their stock, and one without stock says so.
    const std::string recipe = panel().rawMaterial[1].RecipeText[kSummerDress]->text;
    EXPECT_NE(recipe.find("Cotton x0"), std::string::npos) << recipe;
    EXPECT_NE(recipe.find("Thread x0"), std::string::npos) << recipe;
    EXPECT_NE(recipe.find("No stock"), std::string::npos) << recipe;
    // The evening dress needs nothing but silk, of which there are 7, so its label carries no such
    // note although cotton and thread are at zero.
    EXPECT_EQ(panel().rawMaterial[1].RecipeText[kEveningDress]->text.find("No stock"), std::string::npos);
}

TEST_F(Production, AnOrderOfRawMaterialRaisesThePanelsStockLabelAndKeyAndSaturates) {
    StartShop();
    gm().YourCash = 100000;
    inv().Addcart(1, kSilk);
    inv().OrderButton();
    EXPECT_EQ(Stock(kSilk), 10);
    EXPECT_EQ(StockLabel(kSilk), "x10");
    EXPECT_EQ(Int("RawMaterial1"), 10);
    EXPECT_EQ(panel().rawMaterial[1].RecipeText[kEveningDress]->text.find("No stock"), std::string::npos);
    // Adding INT_MAX to the 10 already there would overflow an int, so the sum has to be limited
    // before it is stored and saved.
    panel().AddRawMaterial(kSilk, INT_MAX);
    EXPECT_EQ(Stock(kSilk), INT_MAX) << "a count stops at the top instead of wrapping";
    EXPECT_EQ(Int("RawMaterial1"), INT_MAX);
}

TEST_F(Production, UsingRawMaterialTakesOneAndAtZeroChangesAndSavesNothing) {
    StartShop();
    panel().AddRawMaterial(kThread, 1);
    panel().RawMaterial(kThread);
    EXPECT_EQ(Stock(kThread), 0);
    EXPECT_EQ(Int("RawMaterial5"), 0);
    // A frame passes before each of the two counts, so a write that reaches the store only with
    // the frame is included in both.
    Frames(1);
    const int writes = Writes("RawMaterial5");
    // The three indices are a material at zero, one below the range and one above it. None may
    // change the stock or cause a write.
    for (int index : {kThread, -1, 99}) panel().RawMaterial(index);
    Frames(1);
    EXPECT_EQ(Stock(kThread), 0);
    EXPECT_EQ(Writes("RawMaterial5"), writes);
}

TEST_F(Production, TabsShowOnePanelAndTheSameTabTwiceKeepsItShown) {
    StartShop();
    CammondController& c = panel();
    c.ActiveCommandPanelButton();
    EXPECT_TRUE(Shown(c.ProductTypePanel[1]));
    c.SelectProductType(3);
    c.SelectProductType(3);
    EXPECT_EQ(c.Type, 3);
    EXPECT_TRUE(Shown(c.ProductTypePanel[3]));
    EXPECT_FALSE(Shown(c.ProductTypePanel[1]));
    // Tabs outside the range are ignored: the type stays at 3 and its panel stays shown.
    c.SelectProductType(9);
    c.SelectProductType(-1);
    EXPECT_EQ(c.Type, 3);
    EXPECT_TRUE(Shown(c.ProductTypePanel[3]));
}

TEST_F(Production, TheCheckNeedsOneUnitOfEachAndAMissingOneWarnsWithThePanelOpen) {
    StartShop();
    StichingMachine* m = Machine(1);
    panel().AddRawMaterial(kCotton, 1);
    Order(1, 1, kSummerDress);  // no thread
    EXPECT_EQ(Warning(), "Buy raw material From Computer");
    EXPECT_TRUE(Warned());
    EXPECT_TRUE(Shown(panel().CommandPanel));
    EXPECT_FALSE(Shown(panel().OtherPanel));
    EXPECT_FALSE(m->Working());
    EXPECT_EQ(Count("ProductBox"), 0);
    // The check looks at the whole recipe before anything is taken, so the one unit of cotton
    // survives the missing thread.
    EXPECT_EQ(Stock(kCotton), 1);

    // A recipe naming one material twice starts on a single unit.
    ClearWarning();
    // The check asks of each recipe entry only that its material is above zero. One unit of silk
    // therefore passes for both entries, although a normal step takes two.
    panel().AddRawMaterial(kSilk, 1);
    Order(1, 1, kEveningDress);
    EXPECT_FALSE(Warned());
    EXPECT_FALSE(Shown(panel().CommandPanel));
    EXPECT_TRUE(Shown(panel().OtherPanel));
    EXPECT_TRUE(m->Working());
    EXPECT_EQ(Stock(kSilk), 0) << "step 0 took what there was; a step at 0 takes nothing";
}

// Step 0 runs with the order and adds no garment, steps 1 to 10 add one each, and a further call
// releases the box without taking material. Eleven units of each material are used, so 20 become
// 9.
TEST_F(Production, OneOrderRunsElevenStepsAndReleasesTheBoxAfterTheLast) {
    StartShop();
    StichingMachine* m = Machine(1);
    panel().AddRawMaterial(kCotton, 20);
    panel().AddRawMaterial(kThread, 20);
    Order(1, 1, kSummerDress);
    ProductBox* box = m->CurrentBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m->Box.Get(), box->gameObject());
    EXPECT_EQ(box->StichingMachine.Get(), m);
    EXPECT_EQ(box->Ptype, 1);
    EXPECT_EQ(box->Pindex, kSummerDress);
    // Step 0 at once: an empty box, one unit of each taken, the machine at work.
    EXPECT_EQ(box->Quantity, 0);
    EXPECT_EQ(Stock(kCotton), 19);
    EXPECT_EQ(Stock(kThread), 19);
    // The flag is true while the box is still being filled and turns false on release, the reverse
    // of what its name suggests. Read it as "not yet to be picked up".
    EXPECT_TRUE(box->IsFullBox);
    // With the collider off the look-at ray passes through the machine, so its order button is not
    // offered during work.
    EXPECT_FALSE(m->Collider->Enabled());
    EXPECT_TRUE(m->anim->Enabled());
    EXPECT_EQ(m->anim->currentState(), "Play");
    EXPECT_GT(m->sound->playCount, 0);
    ASSERT_NE(m->GarmentModel(), nullptr);
    EXPECT_EQ(m->GarmentModel()->transform().parent(), m->Position->parent());
    EXPECT_EQ(Count("SummerDress"), 1);
    // The box stands beside the machine, its slot saved like a delivered box's.
    EXPECT_LT(Distance(box->transform().position(), m->BoxPosition->position()), 0.3f);
    EXPECT_EQ(Int("IsBoxSpwan" + std::to_string(box->BoxIndex)), 1);
    EXPECT_EQ(Int("BoxCount"), 1);

    // Half a period of offset puts each check midway between two steps. The first falls at 1.5
    // periods, after step 1 and before step 2, so small timing differences cannot change the
    // count.
    Seconds(kT * 0.5);
    for (int k = 1; k <= 10; ++k) {
        Seconds(kT);
        SCOPED_TRACE(k);
        EXPECT_EQ(box->Quantity, k);
        EXPECT_EQ(box->QuantityText->text, "x" + std::to_string(k));
        // The quantity is saved at each step, not just at the release, so a restart finds the box
        // as it was.
        EXPECT_EQ(Int("BoxInQuantity" + std::to_string(box->BoxIndex)), k);
        EXPECT_EQ(Stock(kCotton), 19 - k);
        EXPECT_TRUE(box->IsFullBox);
    }
    Seconds(kT);  // the step after the tenth garment releases the box
    EXPECT_EQ(box->Quantity, 10);
    EXPECT_FALSE(box->IsFullBox);
    EXPECT_EQ(Stock(kCotton), 9) << "eleven units of each for a box of ten";
    EXPECT_EQ(Stock(kThread), 9);
    EXPECT_FALSE(m->Working());
    EXPECT_TRUE(m->Collider->Enabled());
    EXPECT_FALSE(m->anim->Enabled());
    EXPECT_EQ(m->anim->currentState(), "Idle");
    EXPECT_EQ(Count("SummerDress"), 0);
    EXPECT_FALSE(m->IsInvoking("StartInvoke"));
    EXPECT_EQ(m->Box.Get(), box->gameObject()) << "the machine waits for its box to be picked up";
    // Three more periods without any loss of stock show that the repeating call has really ended.
    Seconds(kT * 3);
    EXPECT_EQ(Stock(kCotton), 9);
}

// Stock is checked only when the order is given. Step 0 takes the last unit of each, and the ten
// filling steps find zero, take nothing and still add their garments. The wait of 11.5 periods
// ends half a period after the release.
TEST_F(Production, ExactlyOneUnitOfEachStillMakesAFullBoxAndLeavesNoneBelowZero) {
    StartShop();
    StichingMachine* m = Machine(0);
    panel().AddRawMaterial(kCotton, 1);
    panel().AddRawMaterial(kThread, 1);
    Order(0, 1, kSummerDress);
    ProductBox* box = m->CurrentBox();
    ASSERT_NE(box, nullptr);
    Seconds(kT * 11.5);
    EXPECT_EQ(box->Quantity, 10);
    EXPECT_FALSE(box->IsFullBox);
    EXPECT_EQ(Stock(kCotton), 0);
    EXPECT_EQ(Stock(kThread), 0);
    EXPECT_EQ(StockLabel(kThread), "x0");
}

TEST_F(Production, TheBoxIsOfferedOnlyAfterTheLastStepAndItsPickUpFreesTheMachine) {
    StartShop();
    StichingMachine* m = Machine(1);
    panel().AddRawMaterial(kCotton, 40);
    panel().AddRawMaterial(kThread, 40);
    Order(1, 1, kSummerDress);
    ProductBox* box = m->CurrentBox();
    ASSERT_NE(box, nullptr);
    Seconds(kT * 4);
    LookAt(box->gameObject());
    EXPECT_FALSE(Shown(buttons().PickUpBtn)) << "a box being filled is not offered";

    // A second order on the working machine: the panel closes, the machine refuses.
    ClearWarning();
    // The panel's check passes because there is plenty of stock, so the panel closes. The refusal
    // then comes from the machine, which still holds a box.
    Order(1, 1, kSummerDress);
    EXPECT_FALSE(Shown(panel().CommandPanel));
    EXPECT_EQ(Warning(), "First pickup box");
    EXPECT_EQ(Count("ProductBox"), 1);
    // With the four periods before it this makes at least twelve, enough for the release after
    // eleven.
    Seconds(kT * 8);
    ASSERT_FALSE(box->IsFullBox);
    ClearWarning();
    Order(1, 1, kSummerDress);  // waiting for pick-up: refused the same way
    EXPECT_EQ(Warning(), "First pickup box");
    EXPECT_EQ(Count("ProductBox"), 1);

    LookAt(box->gameObject());
    ASSERT_TRUE(Shown(buttons().PickUpBtn));
    hands->PickUpButton();
    EXPECT_NE(m->Box.Get(), nullptr) << "freed when the box reaches the hand, not at the press";
    // Gives the box time to reach the hand. Only then are the links between box and machine cut,
    // on both sides.
    Seconds(0.6);
    ASSERT_TRUE(hands->InHand());
    EXPECT_EQ(m->Box.Get(), nullptr);
    EXPECT_EQ(box->StichingMachine.Get(), nullptr);
    // The box in the hand keeps its slot in the register, so the next box must get another one and
    // the count rises to 2.
    const int firstSlot = box->BoxIndex;
    ClearWarning();
    Order(1, 1, kSummerDress);
    ProductBox* next = m->CurrentBox();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, box);
    EXPECT_NE(next->BoxIndex, firstSlot);
    EXPECT_EQ(Int("BoxCount"), 2);
}

// Both machines draw on one stock but keep their own timers and boxes. The test stops one of them
// in the middle of its order and checks that the other is not disturbed.
TEST_F(Production, TwoMachinesWorkOnTheirOwnStepsAndAVanishedBoxEndsOnlyItsOwn) {
    StartShop();
    StichingMachine* a = Machine(0);
    StichingMachine* fast = Machine(2, kFastMachine);
    ASSERT_LT(fast->time, a->time);
    panel().AddRawMaterial(kCotton, 5);
    panel().AddRawMaterial(kThread, 100);
    Order(0, 1, kSummerDress);
    Order(2, 1, kSummerDress);
    ProductBox* boxA = a->CurrentBox();
    ProductBox* boxF = fast->CurrentBox();
    ASSERT_TRUE(boxA && boxF);
    EXPECT_NE(boxA->BoxIndex, boxF->BoxIndex);
    // By now the fast machine has run steps 0, 1 and 2 and the plain one steps 0 and 1. These five
    // steps use up the 5 cotton and bring thread from 100 to 95.
    Seconds(fast->time * 2.5);  // the fast machine has done twice the steps of the plain one
    EXPECT_EQ(boxF->Quantity, 2);
    EXPECT_EQ(boxA->Quantity, 1);
    EXPECT_EQ(Stock(kCotton), 0) << "five steps share the cotton; the shared stock stops at 0";
    EXPECT_EQ(Stock(kThread), 95);

    // The plain machine's box vanishes: its order ends cleanly, the fast one goes on.
    boxA->Destroy();
    world->Destroy(boxA->gameObject());
    // Longer than one plain period, so at least one step of the plain machine comes due after the
    // box is gone. That step has to end the order, free the machine and stop its repeating call.
    Seconds(a->time * 1.2);
    EXPECT_FALSE(a->Working());
    EXPECT_EQ(a->Box.Get(), nullptr);
    EXPECT_TRUE(a->Collider->Enabled());
    EXPECT_FALSE(a->IsInvoking("StartInvoke"));
    EXPECT_TRUE(fast->Working());
    EXPECT_TRUE(fast->IsInvoking("StartInvoke"));
    const int thread = Stock(kThread);
    // The fast machine reached a quantity of 4 during the wait above. Steps 5 to 10 take the six
    // units of thread counted below, and the release after them takes none.
    Seconds(fast->time * 9);
    EXPECT_FALSE(fast->Working());
    EXPECT_EQ(boxF->Quantity, 10);
    EXPECT_EQ(Stock(kThread), thread - 6) << "only the fast machine's last six filling steps took thread";
    EXPECT_EQ(Int("BoxCount"), 1);
}

TEST_F(Production, WithoutAFreeBoxSlotAnOrderIsRefusedAndChangesNothing) {
    StartShop();
    StichingMachine* m = Machine(1);
    panel().AddRawMaterial(kCotton, 3);
    panel().AddRawMaterial(kThread, 3);
    // Marks every slot as used without making any boxes, so the register's count does not move and
    // can be compared after the refusal.
    for (int& flag : inv().boxObject.IsBoxActive) flag = 1;
    const int count = inv().boxObject.Count;
    Order(1, 1, kSummerDress);
    Frames(1);
    EXPECT_EQ(Warning(), StichingMachine::kNoBoxSlot);
    EXPECT_FALSE(m->Working());
    EXPECT_EQ(m->Box.Get(), nullptr);
    EXPECT_EQ(Count("SummerDress"), 0);
    EXPECT_EQ(Count("ProductBox"), 0);
    EXPECT_EQ(inv().boxObject.Count, count);
    // The slot is looked for before step 0 takes any material, so a refused order costs nothing.
    EXPECT_EQ(Stock(kCotton), 3);
    EXPECT_TRUE(m->Collider->Enabled());
}

TEST_F(Production, OrdersThatNameNoMachineGarmentOrRecipeDoNothing) {
    StartShop();
    StichingMachine* m = Machine(1);
    panel().AddRawMaterial(kCotton, 3);
    panel().AddRawMaterial(kThread, 3);
    struct Case {
        const char* what;
        int machine, type, garment;
    };
    // Only place 1 holds a machine and type 1 has three garments, so each case has exactly one bad
    // value. Garment 3 is the first index past the end.
    const Case cases[] = {{"an empty machine entry", 0, 1, kSummerDress},
                          {"a machine index past the entries", 7, 1, kSummerDress},
                          {"a negative machine index", -1, 1, kSummerDress},
                          {"a garment index of -1", 1, 1, -1},
                          {"a garment index past the type", 1, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel().SelectProductType(c.type);
        Order(c.machine, c.type, c.garment);
        Frames(1);
        EXPECT_FALSE(m->Working());
        EXPECT_EQ(Count("ProductBox"), 0);
        EXPECT_EQ(Stock(kCotton), 3);
    }
    // Type 0 is furniture: the panel's own type is never one, and the machine refuses it too.
    panel().Type = 0;
    panel().ProduceButton(0);
    // Calls the machine directly, past the panel, so that its own check of the type is tested,
    // once with furniture and once beyond the range.
    m->produce(0, 0);
    m->produce(9, 0);
    Frames(1);
    EXPECT_FALSE(m->Working());
    EXPECT_EQ(Count("ProductBox"), 0);
}

// An order in progress is not resumed after a restart. The box returns with the garments it had
// and counts as released, while the machine starts idle and the material already used stays used.
TEST_F(Production, ARestartInTheMiddleBringsTheBoxBackAndTheMachineFree) {
    StartShop();
    StichingMachine* m = Machine(1);
    panel().AddRawMaterial(kSilk, 30);
    Order(1, 1, kEveningDress);
    // The recipe names silk twice, so each step takes two units: five steps use 10 of the 30.
    Seconds(kT * 4.5);  // steps 0 to 4: four dresses, ten units of silk used
    ASSERT_EQ(m->CurrentBox()->Quantity, 4);
    ASSERT_EQ(Stock(kSilk), 20);
    const int slot = m->CurrentBox()->BoxIndex;

    world->prefs().SetInt("FisrtInstall", 1);
    Load();
    EXPECT_EQ(Stock(kSilk), 20);
    EXPECT_EQ(StockLabel(kSilk), "x20");
    EXPECT_EQ(Count("ProductBox"), 1);
    EXPECT_EQ(inv().boxObject.Count, 1);
    // The box and the machine are looked up again because the earlier pointers belong to the shop
    // as it was before the reload.
    ProductBox* back = world->FindComponent<ProductBox>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->BoxIndex, slot);
    EXPECT_EQ(back->Quantity, 4);
    EXPECT_EQ(back->Ptype, 1);
    EXPECT_EQ(back->Pindex, kEveningDress);
    EXPECT_FALSE(back->IsFullBox);
    StichingMachine* again = panel().Machine(1);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->Working());
    EXPECT_EQ(again->Box.Get(), nullptr);
    EXPECT_EQ(Count("EveningDress"), 0);
    // The box that came back is an ordinary one: it can be picked up at once.
    LookAt(back->gameObject());
    EXPECT_TRUE(Shown(buttons().PickUpBtn));
}

TEST_F(Production, LookingAtAMachineOffersItsButtonAndSetsTheMachineIndex) {
    StartShop();
    StichingMachine* m = Machine(2);
    // Set to a different place first, so the 2 expected below can only come from looking at the
    // machine.
    panel().MachineIndex = 0;
    LookAt(m->gameObject());
    EXPECT_TRUE(Shown(panel().button));
    EXPECT_EQ(panel().MachineIndex, 2);
    LookAway();
    EXPECT_FALSE(Shown(panel().button));
    // A working machine's collider is off: the ray passes and nothing is offered.
    panel().AddRawMaterial(kSilk, 2);
    Order(2, 1, kEveningDress);
    LookAt(m->gameObject());
    EXPECT_FALSE(Shown(panel().button));
}

TEST_F(Production, ScenesThatDoNotFitAreRefusedNamingTheField) {
    StartShop();
    std::string error;
    CammondController& c = panel();
    c.rawMaterial[2].RawIndex1[1] = 99;
    EXPECT_FALSE(c.Validate(error));
    EXPECT_NE(error.find("rawMaterial[2].RawIndex1[1]"), std::string::npos) << error;
    // Repairs the first damage before the next is done, so the following error can only come from
    // the list lengths.
    c.rawMaterial[2].RawIndex1[1] = kThread;
    c.rawMaterial[2].RawIndex1.pop_back();
    EXPECT_FALSE(c.Validate(error));
    EXPECT_NE(error.find("rawMaterial[2]"), std::string::npos) << error;
    // Now both index lists have two entries and agree with each other. What is left to find is
    // that the type has three garments, which the inventory's check compares.
    c.rawMaterial[2].RawIndex0.pop_back();
    EXPECT_FALSE(inv().Validate(error)) << "two garments' recipes for a type of three";
    EXPECT_NE(error.find("rawMaterial[2].RawIndex0"), std::string::npos) << error;
    // The panel's lists are cut down together so that their sizes still match one another. The
    // error expected is that the shop has product types without a recipe entry.
    c.RawMaterialQuantity.resize(3);
    c.RawMaterialText.resize(3);
    c.rawMaterial.resize(1);
    c.ProductTypePanel.resize(1);
    c.Type = 0;
    EXPECT_FALSE(inv().Validate(error));
    EXPECT_NE(error.find("rawMaterial"), std::string::npos) << error;

    // A machine whose steps would never wait: the shop does not load.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hemline_machine_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The changed template goes into a temporary folder with the same "templates" layout as the
    // shipped scenes, whose own file is only read.
    std::filesystem::create_directories(dir / "templates");
    std::ifstream in(std::string(HEMLINE_SCENES_DIR) + "/templates/StitchingMachine.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("\"time\": 2");
    // The replacement depends on the template's exact text. If its time or spacing changes, the
    // test stops here instead of loading a template that was never altered.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "\"time\": 0");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the scene is loaded.
    std::ofstream(dir / "templates" / "StitchingMachine.json") << text;
    // The folder must be added before the load below, which has to pick up the changed template
    // and name both it and the field in its error.
    scenes.AddFolder(dir.string());
    EXPECT_FALSE(world->LoadSceneNow("GamePlay", error));
    EXPECT_NE(error.find("time"), std::string::npos) << error;
    EXPECT_NE(error.find("StitchingMachine"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hm::test
