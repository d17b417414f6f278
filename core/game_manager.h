#pragma once
// The running shop game: its five-second loading screen, the first start or
// the continued game, the cash, buying and upgrading the building, the
// computer's tabs, pause and the way home, walking and driving, and when an
// advertisement is asked for. One GameManager lives in the shop scene; every
// other behaviour reaches it through GameManager::GM. Its fields are set in
// scenes/GamePlay.json; an empty reference is skipped wherever it is used.
#include <cstdint>
#include <vector>

#include "core/store_name_handler.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "engine/view/animation.h"
#include "engine/player/vehicle.h"
#include "engine/core/object.h"
#include "engine/view/render.h"
#include "engine/ui/widgets.h"
#include "furniture/object_place_controller.h"
#include "interaction/pick_up_handler.h"
#include "stock/store_inventory.h"
#include "tutorial/tutorial_controller.h"

namespace hm {

// The context buttons every behaviour shows and hides; what a press does is
// the button's own binding in the scene.
struct UIButtons {
    HM_RECORD(UIButtons)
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

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, DustbinDeactiveBtn);
        HM_FIELD(r, PickUpBtn);
        HM_FIELD(r, DropBtn);
        HM_FIELD(r, PlaceBtn);
        HM_FIELD(r, BuyBtn);
        HM_FIELD(r, ProductPlaceBtn);
        HM_FIELD(r, BuyBuilding);
        HM_FIELD(r, DustBinBtn);
        HM_FIELD(r, ComputerBtn);
        HM_FIELD(r, ShopOpenCloseBtn);
        HM_FIELD(r, TakeButton);
        HM_FIELD(r, ScanButton);
        HM_FIELD(r, VehicleEnterButton);
        HM_FIELD(r, VehicleExitButton);
        HM_FIELD(r, LoadButton);
    }
};

// The panels shared by every behaviour.
struct UIPanels {
    HM_RECORD(UIPanels)
    Ref<GameObject> ComputerOnScreen;
    std::vector<Ref<GameObject>> shopPanel;  // the computer's tabs, one shown at a time
    Ref<GameObject> PausedPanel;
    Ref<GameObject> NotCashPanel;
    Ref<GameObject> Blackimage;  // fades and hides itself (AutoHide in the scene)
    Ref<GameObject> JoyStick;
    Ref<GameObject> NotificationImage;
    Ref<GameObject> InstructionImage;
    Ref<GameObject> BuySuccessfully;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, ComputerOnScreen);
        HM_FIELD(r, shopPanel);
        HM_FIELD(r, PausedPanel);
        HM_FIELD(r, NotCashPanel);
        HM_FIELD(r, Blackimage);
        HM_FIELD(r, JoyStick);
        HM_FIELD(r, NotificationImage);
        HM_FIELD(r, InstructionImage);
        HM_FIELD(r, BuySuccessfully);
    }
};

class GameManager final : public Behaviour {
    HM_COMPONENT(GameManager)
public:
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

    Ref<GameObject> LoadingScreen;          // overlay up for the first 5 s
    Ref<GameObject> LoadingCamera;          // camera up with it
    Ref<StoreInventory> Inventory_Manager;  // read by no one; the others use StoreInventory::inventory
    Ref<TutorialController> tutorial;       // the tutorial; every behaviour asks for its steps here
    Ref<PickUpHandler> pickUpController;    // the carrying hands
    Ref<ObjectPlaceController> placeHolder; // the furniture placement
    Ref<CustomerController> Npc;            // the customer flow
    Ref<hm::PayBillController> PayBillController;  // the checkout counter
    int YourCash = 0;                       // cash in whole units; the scene's value starts a first start
    int CurShopPanel = 0;                   // the computer tab shown
    Ref<GameObject> BuildingUpgrade;        // the upgrade offer, hidden once upgraded
    Ref<GameObject> UpgradeButton;          // its button, hidden with it
    Ref<GameObject> ParticalTemplate;       // read by no one yet
    Ref<GameObject> SaleBuildingBoard;      // the for-sale board, hidden once bought
    Ref<Animator> Door;                     // the shop door's animator, switched on to open it
    hm::UIPanels UIPanels;                  // the shared panels
    Ref<Text> InstructionText;              // read by other behaviours
    Ref<Text> Notificationtext;             // read by other behaviours
    Ref<Text> WarringText;                  // the warning label other behaviours write
    Ref<GameObject> WarringImage;           // its box
    hm::UIButtons UIButtons;                // the shared context buttons
    Ref<Text> EveryThingWaringText;         // read by other behaviours
    Ref<Text> QuantityText;                 // read by other behaviours
    std::vector<Ref<Text>> CashText;        // every label that shows the cash
    Ref<GameObject> WalkCanvas;             // walking controls
    Ref<GameObject> JoyStick;               // the on-screen joystick
    Ref<Transform> FPSCamera;               // read by other behaviours
    Ref<GameObject> FPSPlayer;              // the player
    Ref<Transform> FPS_firstPosition;       // where a first start puts the player
    Ref<Image> slider;                      // read by other behaviours
    int firstInstall = 0;                   // "FisrtInstall" as read at start
    Ref<VehicleController> Vehicle;         // the drivable vehicle
    Ref<GameObject> VehicleFpsPosition;     // where its driver gets out
    Ref<GameObject> VehicleCamera;          // its camera rig
    Ref<Camera> VehicleViewCamera;          // the camera the markers use while driving
    Ref<Camera> Pps_Camera;                 // the camera the markers use while walking
    Ref<GameObject> VehicleCanvas;          // the driving controls
    Ref<GameObject> StartingPnl;            // shown when a saved game continues (its ad button)
    Ref<StoreNameHandler> StoreName;        // the shop's name sign; its flight starts when the building is bought
    Ref<GameObject> GateObject;             // hidden when a saved game continues
    Ref<GameObject> LoadingAdObject;        // overlay up while an advertisement is pending
    float adtimer = 0.0f;                   // s, the last ad delay

    void Awake() override;
    void Update() override;  // a deferred interstitial waits here for a calm moment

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
    // The cash book CashUpdate keeps: the first cash it showed in this scene
    // and the sum of every change since. Every payment and purchase goes
    // through CashUpdate, so YourCash equals CashOpening() + CashChanges()
    // (the autoplay checks it every simulated second).
    int64_t CashOpening() const { return cashOpening_; }
    int64_t CashChanges() const { return cashChanges_; }
    bool CashBookOpen() const { return cashBookOpen_; }
    void ShowGamePlayAd();
    void ShowGamePauseAd();
    void ResetAds();
    // Nothing carried, the player's own view on screen (walking or driving, no
    // name-sign or decoration camera flying) and no panel up: an interstitial
    // asked for outside the pause waits for such a moment.
    bool CalmMoment() const;
    bool AdDeferred() const { return adDeferred_; }

    static void Reflect(Reflector<Self>& r) {
        HM_STATIC(r, GM);
        HM_FIELD(r, LoadingScreen);
        HM_FIELD(r, LoadingCamera);
        HM_FIELD(r, Inventory_Manager);
        HM_FIELD(r, tutorial);
        HM_FIELD(r, pickUpController);
        HM_FIELD(r, placeHolder);
        HM_FIELD(r, Npc);
        HM_FIELD(r, PayBillController);
        HM_FIELD(r, YourCash);
        HM_FIELD(r, CurShopPanel);
        HM_FIELD(r, BuildingUpgrade);
        HM_FIELD(r, UpgradeButton);
        HM_FIELD(r, ParticalTemplate);
        HM_FIELD(r, SaleBuildingBoard);
        HM_FIELD(r, Door);
        HM_FIELD(r, UIPanels);
        HM_FIELD(r, InstructionText);
        HM_FIELD(r, Notificationtext);
        HM_FIELD(r, WarringText);
        HM_FIELD(r, WarringImage);
        HM_FIELD(r, UIButtons);
        HM_FIELD(r, EveryThingWaringText);
        HM_FIELD(r, QuantityText);
        HM_FIELD(r, CashText);
        HM_FIELD(r, WalkCanvas);
        HM_FIELD(r, JoyStick);
        HM_FIELD(r, FPSCamera);
        HM_FIELD(r, FPSPlayer);
        HM_FIELD(r, FPS_firstPosition);
        HM_FIELD(r, slider);
        HM_FIELD(r, firstInstall);
        HM_FIELD(r, Vehicle);
        HM_FIELD(r, VehicleFpsPosition);
        HM_FIELD(r, VehicleCamera);
        HM_FIELD(r, VehicleViewCamera);
        HM_FIELD(r, Pps_Camera);
        HM_FIELD(r, VehicleCanvas);
        HM_FIELD(r, StartingPnl);
        HM_FIELD(r, StoreName);
        HM_FIELD(r, GateObject);
        HM_FIELD(r, LoadingAdObject);
        HM_FIELD(r, adtimer);

        HM_OP(r, StartGame);
        HM_OP(r, DoorAnimatorOff);
        HM_OP(r, showpausead);
        HM_OP(r, showad);
        HM_OP(r, ComputerBtn);
        HM_OP(r, ExitcomputerBtn);
        HM_OP(r, ShopPanelBtn);
        HM_OP(r, UpgradeBuildingButton);
        HM_OP(r, BuyShop);
        HM_OP(r, PauseBtn);
        HM_OP(r, Continue);
        HM_OP(r, HomeBtn);
        HM_OP(r, ChangeToVhicle);
        HM_OP(r, ChangeToFPS);
        HM_OP(r, StartingAd);
        HM_OP(r, ShowGamePlayAd);
        HM_OP(r, ShowGamePauseAd);
        HM_OP(r, ResetAds);
    }

private:
    void GetValueFormPref();
    float AdDelay();
    void ShowInterstitial();
    void MovePlayerTo(const Transform& where);
    void SetMarkerCamera(Camera* camera);

    bool cashBookOpen_ = false;
    int64_t cashOpening_ = 0;  // currency units
    int64_t cashChanges_ = 0;  // currency units, the sum of the changes since the opening
    int cashLast_ = 0;         // what CashUpdate showed last
    bool adDeferred_ = false;  // showad came mid-action; the interstitial waits for CalmMoment()
};

}  // namespace hm
