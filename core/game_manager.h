#pragma once
// The running shop game: its five-second loading screen, the first start or
// the continued game, the cash, buying and upgrading the building, the
// computer's tabs, pause and the way home, walking and driving, and when an
// advertisement is asked for. One GameManager lives in the shop scene; every
// other behaviour reaches it through GameManager::GM.
//
// Scene fields (all set in scenes/GamePlay.json; an empty reference is
// skipped wherever it is used):
//   LoadingScreen, LoadingCamera     overlay and camera up for the first 5 s
//   YourCash                         starting cash of a first start (whole units)
//   BuildingUpgrade, UpgradeButton   the upgrade offer and its button (hidden once upgraded)
//   SaleBuildingBoard                the for-sale board (hidden once bought)
//   Door                             the shop door's animator, switched on to open it
//   UIPanels, UIButtons              the shared panels and context buttons (records below)
//   WarringText, WarringImage        the warning label and its box, written by other behaviours
//   CashText                         every label that shows the cash
//   WalkCanvas, JoyStick             walking controls and joystick
//   FPSPlayer, FPS_firstPosition     the player and where a first start puts it
//   Vehicle, VehicleFpsPosition, VehicleCamera, VehicleViewCamera, VehicleCanvas
//                                    the drivable vehicle, where its driver gets out, its
//                                    camera rig, the camera the markers use while driving,
//                                    and its driving controls
//   Pps_Camera                       the walking camera the markers use while walking
//   StartingPnl                      panel shown when a saved game continues (its ad button)
//   GateObject                       gate hidden when a saved game continues
//   LoadingAdObject                  overlay up while an advertisement is pending
//   InstructionText, Notificationtext, EveryThingWaringText, QuantityText, ParticalTemplate,
//   FPSCamera, slider                read by other behaviours or by none
#include <vector>

#include "engine/view/animation.h"
#include "engine/player/controllers.h"
#include "engine/core/object.h"
#include "engine/view/render.h"
#include "engine/ui/widgets.h"

namespace hm {

// The context buttons every behaviour shows and hides; what a press does is
// the button's own binding in the scene.
struct UIButtons {
    HM_RECORD(UIButtons)
    static void Reflect(Reflector<UIButtons>& r);
    Ref<GameObject> DustbinDeactiveBtn;
    Ref<GameObject> PickUpBtn;
    Ref<GameObject> DropBtn;
    Ref<GameObject> PlaceBtn;
    Ref<GameObject> BuyBtn;
    Ref<GameObject> ProductPlaceBtn;
    Ref<GameObject> BuyBuilding;
    Ref<GameObject> DustBinBtn;
    Ref<GameObject> ComputerBtn;
    Ref<GameObject> ShopOpenCloseBtn;
    Ref<GameObject> TakeButton;
    Ref<GameObject> ScanButton;
    Ref<GameObject> VehicleEnterButton;
    Ref<GameObject> VehicleExitButton;
    Ref<GameObject> LoadButton;
};

// The panels shared by every behaviour.
struct UIPanels {
    HM_RECORD(UIPanels)
    static void Reflect(Reflector<UIPanels>& r);
    Ref<GameObject> ComputerOnScreen;
    std::vector<Ref<GameObject>> shopPanel;  // the computer's tabs, one shown at a time
    Ref<GameObject> PausedPanel;
    Ref<GameObject> NotCashPanel;
    Ref<GameObject> Blackimage;  // fades and hides itself (AutoHide in the scene)
    Ref<GameObject> JoyStick;
    Ref<GameObject> NotificationImage;
    Ref<GameObject> InstructionImage;
    Ref<GameObject> BuySuccessfully;
};

class GameManager final : public Behaviour {
    HM_COMPONENT(GameManager)
public:
    static void Reflect(Reflector<GameManager>& r);

    // The live manager of the shop scene; empty outside it. A manager that is
    // destroyed (its scene was left) reads as empty, so the next one takes over.
    static Ref<GameManager> GM;

    // Prices and delays of the running game.
    static constexpr int kBuildingPrice = 2000;
    static constexpr int kUpgradePrice = 2000;
    static constexpr float kLoadingSeconds = 5.0f;
    static constexpr float kDoorOpenOnContinue = 1.0f;  // s the door animates at a continued start
    static constexpr float kDoorOpenOnBuy = 2.0f;       // s the door animates after buying
    static constexpr float kAdDelayFrames = 100.0f;     // the ad waits this many frames of the last one's length

    Ref<GameObject> LoadingScreen;
    Ref<GameObject> LoadingCamera;
    int YourCash = 0;
    int CurShopPanel = 0;
    Ref<GameObject> BuildingUpgrade;
    Ref<GameObject> UpgradeButton;
    Ref<GameObject> ParticalTemplate;
    Ref<GameObject> SaleBuildingBoard;
    Ref<Animator> Door;
    hm::UIPanels UIPanels;
    Ref<Text> InstructionText;
    Ref<Text> Notificationtext;
    Ref<Text> WarringText;
    Ref<GameObject> WarringImage;
    hm::UIButtons UIButtons;
    Ref<Text> EveryThingWaringText;
    Ref<Text> QuantityText;
    std::vector<Ref<Text>> CashText;
    Ref<GameObject> WalkCanvas;
    Ref<GameObject> JoyStick;
    Ref<Transform> FPSCamera;
    Ref<GameObject> FPSPlayer;
    Ref<Transform> FPS_firstPosition;
    Ref<Image> slider;
    int firstInstall = 0;
    Ref<VehicleController> Vehicle;
    Ref<GameObject> VehicleFpsPosition;
    Ref<GameObject> VehicleCamera;
    Ref<Camera> VehicleViewCamera;
    Ref<Camera> Pps_Camera;
    Ref<GameObject> VehicleCanvas;
    Ref<GameObject> StartingPnl;
    Ref<GameObject> GateObject;
    Ref<GameObject> LoadingAdObject;
    float adtimer = 0.0f;  // s, the last ad delay

    void Awake() override;

    // Timer steps.
    void StartGame();
    void DoorAnimatorOff();
    void showpausead();
    void showad();

    // Buttons.
    void ComputerBtn();
    void ExitcomputerBtn();
    void ShopPanelBtn(int index);
    void UpgradeBuildingButton();
    void BuyShop();
    void PauseBtn();
    void Continue();
    void HomeBtn();
    void ChangeToVhicle();
    void ChangeToFPS();
    void StartingAd();

    // For the other behaviours.
    void CashUpdate(int Cash);  // saves "Yourcash" and renews every cash label; YourCash is the caller's
    void ShowGamePlayAd();
    void ShowGamePauseAd();
    void ResetAds();

private:
    void GetValueFormPref();
    float AdDelay();
    void MovePlayerTo(const Transform& where);
    void SetMarkerCamera(Camera* camera);
};

}  // namespace hm
