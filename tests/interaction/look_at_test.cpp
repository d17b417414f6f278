// The look-at dispatcher on the shipped shop: what looking at each thing offers,
// when everything is hidden again, and which target the buttons act on.
#include "hands_world.h"

namespace hm::test {
namespace {

class LookAt_ : public HandsWorld {};

TEST_F(LookAt_, TheFirstStepThatHitsNothingResetsOnceAndDropShowsOnlyWhileCarrying) {
    // Shown by hand before the scene's first physics step: that step's reset
    // hides it, since isDetact starts false.
    std::string error;
    ASSERT_TRUE(world->LoadSceneNow("GamePlay", error)) << error;
    SetShown(GameManager::GM->UIButtons.ComputerBtn, true);
    Step();
    EXPECT_FALSE(Shown(GameManager::GM->UIButtons.ComputerBtn));
    Load();
    LookAway();
    EXPECT_FALSE(Shown(buttons().DropBtn)) << "nothing carried: no drop button";
    // A second look at nothing does nothing: a button shown meanwhile stays.
    SetShown(buttons().ComputerBtn, true);
    LookAway();
    EXPECT_TRUE(Shown(buttons().ComputerBtn));
    SetShown(buttons().ComputerBtn, false);

    ProductBox* box = Box(kDress, 0, 4);
    Carry(box);
    LookAt(world->FindPath("/Shop/Dustbin"), -1.6f);
    EXPECT_TRUE(Shown(buttons().DustBinBtn));
    EXPECT_FALSE(Shown(buttons().DropBtn)) << "the dustbin's button takes the drop button's place";
    LookAway();
    EXPECT_FALSE(Shown(buttons().DustBinBtn));
    EXPECT_TRUE(Shown(buttons().DropBtn)) << "the reset shows Drop while carrying";
}

TEST_F(LookAt_, ATriggerWithoutObjectIdIsIgnoredWithoutAReset) {
    StartShop();
    GameObject* board = world->FindPath("/Shop/SaleBoard");
    world->Destroy(board->GetComponent<ObjectId>());
    Frames(1);
    LookAway();
    SetShown(buttons().ComputerBtn, true);
    LookAt(board);
    EXPECT_FALSE(Shown(buttons().BuyBuilding));
    EXPECT_TRUE(Shown(buttons().ComputerBtn)) << "no reset for a Trigger without ObjectId";
    // Leaving it for nothing interactive does reset: it counted as interactive.
    LookAway();
    EXPECT_FALSE(Shown(buttons().ComputerBtn));
}

TEST_F(LookAt_, EachObjectNameOffersItsButton) {
    StartShop();
    struct Case {
        const char* path;
        Ref<GameObject> UIButtons::*button;
    };
    const Case cases[] = {
        {"/Shop/Computer", &UIButtons::ComputerBtn},
        {"/Shop/SaleBoard", &UIButtons::BuyBuilding},
        {"/Shop/OpenCloseSign", &UIButtons::ShopOpenCloseBtn},
    };
    for (const auto& c : cases) {
        LookAt(world->FindPath(c.path));
        EXPECT_TRUE(Shown(buttons().*c.button)) << c.path;
        LookAway();
        EXPECT_FALSE(Shown(buttons().*c.button)) << c.path;
    }
}

TEST_F(LookAt_, ABoxIsOfferedUnlessCarryingOrStillBeingFilled) {
    StartShop();
    ProductBox* furniture = Box(0, kDressRail, 1);
    furniture->IsFullBox = true;  // a furniture box is offered whatever the flag
    LookAt(furniture->gameObject());
    EXPECT_TRUE(Shown(buttons().PickUpBtn));
    EXPECT_EQ(hands->pickupObjects.PickUpObject.Get(), furniture->gameObject());
    EXPECT_TRUE(Outlined(furniture->gameObject()));
    LookAway();
    EXPECT_FALSE(Outlined(furniture->gameObject())) << "the reset switches the outline off";

    ProductBox* filling = Box(kHats, 0, 3, Vec3(-2.0f, 0.02f, 3.0f));
    filling->IsFullBox = true;
    LookAt(filling->gameObject());
    EXPECT_FALSE(Shown(buttons().PickUpBtn)) << "a machine still fills it";
    filling->IsFullBox = false;
    Step();
    EXPECT_TRUE(Shown(buttons().PickUpBtn));

    Carry(filling);
    LookAt(furniture->gameObject());
    EXPECT_FALSE(Shown(buttons().PickUpBtn)) << "no second box while carrying one";
}

TEST_F(LookAt_, MovingStraightToAnotherTargetHidesTheFirstOnesButtonsAndOutline) {
    StartShop();
    GameObject* computer = world->FindPath("/Shop/Computer");
    LookAt(computer);
    ASSERT_TRUE(Shown(buttons().ComputerBtn));
    ASSERT_TRUE(Outlined(computer));
    // Straight on to a box (no reset between): the computer's button and
    // outline go, the box's come.
    ProductBox* box = Box(0, kDressRail, 1, Centre(computer) + Vec3(0.0f, -0.8f, -0.5f));
    Frames(1);
    player->LookAt(Centre(box->gameObject()));
    Step();
    EXPECT_FALSE(Shown(buttons().ComputerBtn));
    EXPECT_FALSE(Outlined(computer));
    EXPECT_TRUE(Shown(buttons().PickUpBtn));
    EXPECT_TRUE(Outlined(box->gameObject()));
}

}  // namespace
}  // namespace hm::test
