#include "core/game_manager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "ads/ads_bridge.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/player/first_person.h"
#include "engine/ui/nav_markers.h"
#include "engine/core/values.h"
#include "engine/core/world.h"

namespace hm {

Ref<GameManager> GameManager::GM;

// ---- start

void GameManager::Awake() {
    world().time().timeScale = 1.0f;
    // A manager of a scene that was left has been destroyed and reads as empty.
    if (!GM) GM = this;
    SetShown(LoadingScreen, true);
    SetShown(LoadingCamera, true);
    SetShown(FPSPlayer, false);
    Invoke("StartGame", kLoadingSeconds);
}

void GameManager::StartGame() {
    firstInstall = world().prefs().GetInt(keys::FisrtInstall);
    if (firstInstall != 0) {
        SetShown(GateObject, false);
        SetShown(FPSPlayer, true);
        YourCash = world().prefs().GetInt(keys::Yourcash);
        CashUpdate(YourCash);
        GetValueFormPref();
        if (world().prefs().GetInt(keys::BuildingUpgrade) == 1) {
            SetShown(BuildingUpgrade, false);
            SetShown(UpgradeButton, false);
        }
        SetShown(StartingPnl, true);
    } else {
        // First start: the scene's cash, written over whatever an unfinished game left.
        CashUpdate(YourCash);
        if (const Transform* first = FPS_firstPosition.Get()) MovePlayerTo(*first);
        SetShown(FPSPlayer, true);
    }
    SetShown(LoadingScreen, false);
    SetShown(LoadingCamera, false);
    if (AdsBridge* ads = AdsBridge::Instance.Get()) ads->ShowBannerAd();
}

void GameManager::GetValueFormPref() {
    if (world().prefs().GetInt(keys::BuyBuilding) != 1) return;
    SetShown(SaleBuildingBoard, false);
    SetEnabled(Door, true);
    Invoke("DoorAnimatorOff", kDoorOpenOnContinue);
}

void GameManager::DoorAnimatorOff() { SetEnabled(Door, false); }

// ---- cash and the building

void GameManager::CashUpdate(int Cash) {
    if (!cashBookOpen_) {
        cashBookOpen_ = true;
        cashOpening_ = Cash;
    } else {
        cashChanges_ += static_cast<int64_t>(Cash) - cashLast_;
    }
    cashLast_ = Cash;
    world().prefs().SetInt(keys::Yourcash, Cash);
    const std::string text = std::to_string(Cash);
    for (const Ref<Text>& label : CashText) SetText(label, text);
}

void GameManager::BuyShop() {
    SetShown(UIButtons.BuyBuilding, false);
    world().prefs().SetInt(keys::BuyBuilding, 1);
    SetShown(SaleBuildingBoard, false);
    if (StoreNameHandler* sign = StoreName.Get()) sign->BuidingName();
    // Buying is never refused and may leave the cash negative; it stops at the
    // lowest int rather than wrapping round to a fortune.
    const int64_t after = static_cast<int64_t>(YourCash) - kBuildingPrice;
    YourCash = after < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                            : static_cast<int>(after);
    CashUpdate(YourCash);
    SetEnabled(Door, true);
    Invoke("DoorAnimatorOff", kDoorOpenOnBuy);
}

void GameManager::UpgradeBuildingButton() {
    if (YourCash < kUpgradePrice) {
        SetShown(UIPanels.NotCashPanel, true);
        return;
    }
    YourCash -= kUpgradePrice;
    CashUpdate(YourCash);
    world().prefs().SetInt(keys::BuildingUpgrade, 1);
    SetShown(BuildingUpgrade, false);
    SetShown(UpgradeButton, false);
}

// ---- the computer

void GameManager::ComputerBtn() {
    SetShown(UIPanels.ComputerOnScreen, true);
    // Step 1 first: when it runs the tutorial awaits 2, so step 8 cannot follow in the same press.
    if (TutorialController* t = tutorial.Get()) {
        t->Tutorial(1);
        t->Tutorial(8);
    }
}

void GameManager::ExitcomputerBtn() {
    // The screen itself is closed by the button's own binding in the scene.
    if (TutorialController* t = tutorial.Get()) t->Tutorial(4);
}

void GameManager::ShopPanelBtn(int index) {
    const auto& tabs = UIPanels.shopPanel;
    const int count = static_cast<int>(tabs.size());
    if (index < 0 || index >= count) {
        Log::Warning("GameManager.ShopPanelBtn(" + std::to_string(index) + ") on " + gameObject()->Path() +
                     ": the computer has " + std::to_string(count) + " tabs (UIPanels.shopPanel); nothing changes");
        return;
    }
    // CurShopPanel is a public field; one out of range (set from the console)
    // has no tab to hide.
    if (CurShopPanel >= 0 && CurShopPanel < count) SetShown(tabs[static_cast<size_t>(CurShopPanel)], false);
    CurShopPanel = index;
    SetShown(tabs[static_cast<size_t>(index)], true);
}

// ---- pause and the way home

void GameManager::PauseBtn() {
    SetShown(UIPanels.PausedPanel, true);
    ShowGamePauseAd();
}

void GameManager::Continue() {
    world().time().timeScale = 1.0f;
    SetShown(UIPanels.PausedPanel, false);
}

void GameManager::HomeBtn() { world().LoadScene("Home"); }

// ---- advertisements

float GameManager::AdDelay() {
    // One hundred frames of the last frame's length: about 1.67 s at 60 frames a second.
    adtimer = world().time().deltaTime * kAdDelayFrames;
    Log::Info("Adtimer  : " + FormatFloat(adtimer));
    SetShown(LoadingAdObject, true);
    return adtimer;
}

void GameManager::ShowGamePauseAd() { Invoke("showpausead", AdDelay()); }

void GameManager::ShowGamePlayAd() { Invoke("showad", AdDelay()); }

void GameManager::ShowInterstitial() {
    // The facade reports the end (or a failed show) through ResetAds; without
    // a facade nothing will be shown, so the wait ends here.
    if (AdsBridge* ads = AdsBridge::Instance.Get()) ads->ShowISAds();
    else ResetAds();
}

void GameManager::showpausead() {
    ShowInterstitial();
    // The pause freezes time only while its panel is still up: a Continue
    // pressed during the ad delay must not leave a frozen game behind no panel.
    const GameObject* panel = UIPanels.PausedPanel.Get();
    if (!panel || panel->activeSelf()) world().time().timeScale = 0.0f;
}

void GameManager::showad() {
    // A full-screen ad over a box in the hands, a camera flight or an open
    // panel cuts into what the player is doing: it waits (Update) instead.
    if (CalmMoment()) ShowInterstitial();
    else adDeferred_ = true;
}

bool GameManager::CalmMoment() const {
    if (const PickUpHandler* hands = pickUpController.Get(); hands && hands->pickupObjects.IsPickUp) return false;
    // Another camera on screen than the player's or the vehicle's is a flight
    // (the name sign's, the decoration's) or the loading view.
    const Camera* view = ActiveCamera(world());
    if (Pps_Camera && view != Pps_Camera.Get() && view != VehicleViewCamera.Get()) return false;
    return !ModalUp(world());
}

void GameManager::Update() {
    if (!adDeferred_ || !CalmMoment()) return;
    adDeferred_ = false;
    ShowInterstitial();
}

void GameManager::StartingAd() {
    SetShown(StartingPnl, false);
    ShowGamePlayAd();
}

void GameManager::ResetAds() { SetShown(LoadingAdObject, false); }

// ---- walking and driving

void GameManager::MovePlayerTo(const Transform& where) {
    GameObject* player = FPSPlayer.Get();
    if (!player) return;
    player->transform().SetPositionAndRotation(where.position(), where.rotation());
    // The controller keeps its own yaw and physics body; let it follow.
    if (auto* walker = player->GetComponent<FirstPersonController>()) walker->TeleportTo(where);
}

void GameManager::SetMarkerCamera(Camera* camera) {
    if (auto* markers = world().FindComponent<NavMarkers>()) markers->SetCamera(camera);
}

void GameManager::ChangeToVhicle() {
    SetShown(UIButtons.VehicleExitButton, true);
    SetShown(WalkCanvas, false);
    SetShown(FPSPlayer, false);
    SetShown(UIPanels.Blackimage, true);
    if (VehicleController* car = Vehicle.Get()) {
        car->SetEnabled(true);
        car->acceptInput = true;
        car->engineRunning = true;
    }
    SetShown(VehicleCanvas, true);
    SetShown(VehicleCamera, true);
    SetShown(UIButtons.VehicleEnterButton, false);
    SetMarkerCamera(VehicleViewCamera.Get());
}

void GameManager::ChangeToFPS() {
    SetShown(UIButtons.VehicleExitButton, false);
    if (const GameObject* out = VehicleFpsPosition.Get()) MovePlayerTo(out->transform());
    SetShown(WalkCanvas, true);
    SetShown(FPSPlayer, true);
    SetShown(UIPanels.Blackimage, true);
    if (VehicleController* car = Vehicle.Get()) {
        car->engineRunning = false;
        car->acceptInput = false;
    }
    SetShown(VehicleCanvas, false);
    SetShown(VehicleCamera, false);
    SetMarkerCamera(Pps_Camera.Get());
}

}  // namespace hm
