#pragma once
// The main menu ("Home"): continue the saved game, start a new one (asking
// first when a saved game would be lost), settings, rate us and quit. A new
// game is the one place that wipes the saved-state store.
//
// GameSettings sits on the settings panel (and in the shop scene, to apply
// the saved look sensitivity to the player). Its values live in the settings
// store, apart from the game's keys, so a new game keeps them.
#include <string>

#include "engine/player/first_person.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class ZelvoMenu final : public Behaviour {
    HM_COMPONENT(ZelvoMenu)
public:
    static constexpr int kNewGameCash = 4000;  // written as "cash" right after the wipe

    Ref<GameObject> LoadingPanels;   // shown while the shop scene loads
    Ref<GameObject> MainPanel;       // the menu's main panel; read by no one
    Ref<GameObject> SettingPanel;    // shown by the settings button; closed by its own button
    Ref<GameObject> NewGameWarring;  // asks before a saved game is overwritten; its confirm button runs NewGame
    Ref<GameObject> continueBtn;     // shown only when a saved game exists ("FisrtInstall" is 1)
    std::string _RateUs;             // the web address the rate-us button opens
    int firstInstall = 0;            // "FisrtInstall" as last read
    int index = 0;                   // read by no one

    void Awake() override;
    // 0 continue, 1 new game, 2 settings, 3 rate us, 4 quit; any other index does nothing.
    void ClickBtn(int index);
    void NewGame();

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, LoadingPanels);
        HM_FIELD(r, MainPanel);
        HM_FIELD(r, SettingPanel);
        HM_FIELD(r, NewGameWarring);
        HM_FIELD(r, continueBtn);
        HM_FIELD(r, _RateUs);
        HM_FIELD(r, firstInstall);
        HM_FIELD(r, index);

        HM_OP(r, ClickBtn);
        HM_OP(r, NewGame);
    }

private:
    bool CanLoad(const std::string& scene) const;
};

// The volume and look-sensitivity settings. It sits on the settings panel (and
// in the shop scene, to apply the saved look sensitivity to the player); the
// scene gives the defaults, steps and limits.
class GameSettings final : public Behaviour {
    HM_COMPONENT(GameSettings)
public:
    float MasterVolume = 1.0f;          // 0..1, saved as "Settings.MasterVolume"; the default until one is saved
    float VolumeStep = 0.1f;            // one press of the volume buttons
    float LookSensitivity = 0.15f;      // degrees per pixel of drag, saved as "Settings.LookSensitivity";
                                        // the default until one is saved
    float SensitivityStep = 0.05f;      // one press of the sensitivity buttons
    float MinSensitivity = 0.05f;       // degrees per pixel, the lowest it goes
    float MaxSensitivity = 0.5f;        // degrees per pixel, the highest it goes
    Ref<Text> VolumeText;               // shows the volume as a percentage
    Ref<Text> SensitivityText;          // shows the sensitivity to two decimals
    Ref<FirstPersonController> Player;  // in the shop scene: gets the saved sensitivity at creation

    void Awake() override;
    // +1 raises, -1 lowers by one step; saved at once.
    void VolumeBtn(int direction);
    void SensitivityBtn(int direction);

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, MasterVolume);
        HM_FIELD(r, VolumeStep);
        HM_FIELD(r, LookSensitivity);
        HM_FIELD(r, SensitivityStep);
        HM_FIELD(r, MinSensitivity);
        HM_FIELD(r, MaxSensitivity);
        HM_FIELD(r, VolumeText);
        HM_FIELD(r, SensitivityText);
        HM_FIELD(r, Player);

        HM_OP(r, VolumeBtn);
        HM_OP(r, SensitivityBtn);
    }

private:
    void Show();
    void Apply();
};

}  // namespace hm
