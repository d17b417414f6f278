// The rewarded button's guard on a fixture scene: a press keeps the button
// off for 4 s of game time, or until the reward, a failed show, or the guard
// being switched off gives it back.
#include <functional>

#include "ads/ads_world.h"

namespace hm::test {
namespace {

class Guard : public AdsWorld {
protected:
    void SetUp() override {
        AdsWorld::SetUp();
        Start(AdsMode::Fill, "RewardGuard");
        Frames(3);
        guard = world->FindPath("/Guard")->GetComponent<RewardButtonGuard>();
        button = world->FindPath("/Canvas/DoubleReward")->GetComponent<Button>();
        ASSERT_TRUE(guard && button);
    }
    void Press() {
        std::string why;
        ASSERT_TRUE(button->Press(&why)) << why;
    }
    RewardButtonGuard* guard = nullptr;
    Button* button = nullptr;
};

TEST_F(Guard, APressedButtonComesBackAfterFourSecondsOfGameTime) {
    Press();
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(button->Press()) << "a second press cannot happen meanwhile";
    Seconds(3.9);
    EXPECT_FALSE(button->interactable);
    Seconds(0.2);
    EXPECT_TRUE(button->interactable);
    EXPECT_FALSE(guard->Waiting());
}

TEST_F(Guard, TheWaitStandsStillWhileTimeIsFrozen) {
    Press();
    world->time().timeScale = 0.0f;
    Seconds(10);
    EXPECT_FALSE(button->interactable) << "4 s of game time, not of the clock";
    world->time().timeScale = 1.0f;
    Seconds(3.9);
    EXPECT_FALSE(button->interactable);
    Seconds(0.2);
    EXPECT_TRUE(button->interactable);
}

struct EndCase {
    const char* name;
    std::function<void(RewardButtonGuard&)> end;
    bool waitRunsOn;  // the 4 s routine keeps running after the button came back
};

TEST_F(Guard, TheRewardAFailedShowOrSwitchingOffGivesTheButtonBack) {
    const EndCase cases[] = {
        {"reward given", [](RewardButtonGuard& g) { g.GiveReward(); }, false},
        {"show failed", [](RewardButtonGuard& g) { g.FailTowShowReward(); }, true},
        {"switched off", [](RewardButtonGuard& g) { g.SetEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guard->SetEnabled(true);
        Press();
        Seconds(1);
        ASSERT_FALSE(button->interactable);
        c.end(*guard);
        EXPECT_TRUE(button->interactable);
        EXPECT_EQ(guard->Waiting(), c.waitRunsOn);
        Seconds(3.5);
        EXPECT_TRUE(button->interactable);
        EXPECT_FALSE(guard->Waiting());
    }
    // Switched off, a press from the console cannot take the button away for good.
    guard->SetEnabled(false);
    guard->ShowRewardedAd();
    EXPECT_TRUE(button->interactable);
}

}  // namespace
}  // namespace hm::test
