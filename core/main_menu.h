#pragma once
// The main menu ("Home"): continue the saved game, start a new one (asking
// first when a saved game would be lost), settings, rate us and quit. A new
// game is the one place that wipes the saved-state store.
//
// Scene fields of ZelvoMenu:
//   LoadingPanels    shown while the shop scene loads
//   MainPanel        the menu's main panel (not used by the code)
//   SettingPanel     shown by the settings button; closed by its own button
//   NewGameWarring   asks before a saved game is overwritten; its confirm button runs NewGame
//   continueBtn      shown only when a saved game exists ("FisrtInstall" is 1)
//   _RateUs          the web address the rate-us button opens
//
// GameSettings sits on the settings panel (and in the shop scene, to apply
// the saved look sensitivity to the player). Its values are saved as
// "Settings.MasterVolume" and "Settings.LookSensitivity" (floats) in the
// settings store, apart from the game's keys, so a new game keeps them; the
// scene gives the defaults, steps and limits.
#include <string>

#include "engine/player/controllers.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class ZelvoMenu final : public Behaviour {
    HM_COMPONENT(ZelvoMenu)
public:
    static void Reflect(Reflector<ZelvoMenu>& r);

    static constexpr int kNewGameCash = 4000;  // written as "cash" right after the wipe

    Ref<GameObject> LoadingPanels;
    Ref<GameObject> MainPanel;
    Ref<GameObject> SettingPanel;
    Ref<GameObject> NewGameWarring;
    Ref<GameObject> continueBtn;
    std::string _RateUs;
    int firstInstall = 0;
    int index = 0;

    void Awake() override;
    // 0 continue, 1 new game, 2 settings, 3 rate us, 4 quit; any other index does nothing.
    void ClickBtn(int index);
    void NewGame();

private:
    bool CanLoad(const std::string& scene) const;
};

class GameSettings final : public Behaviour {
    HM_COMPONENT(GameSettings)
public:
    static void Reflect(Reflector<GameSettings>& r);

    float MasterVolume = 1.0f;        // 0..1; the default until one is saved
    float VolumeStep = 0.1f;
    float LookSensitivity = 0.15f;    // degrees per pixel of drag; the default until one is saved
    float SensitivityStep = 0.05f;
    float MinSensitivity = 0.05f;
    float MaxSensitivity = 0.5f;
    Ref<Text> VolumeText;             // shows the volume as a percentage
    Ref<Text> SensitivityText;
    Ref<FirstPersonController> Player;  // in the shop scene: gets the saved sensitivity at creation

    void Awake() override;
    // +1 raises, -1 lowers by one step; saved at once.
    void VolumeBtn(int direction);
    void SensitivityBtn(int direction);

private:
    void Show();
    void Apply();
};

}  // namespace hm
