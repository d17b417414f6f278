/*
 * Runs the main menu's buttons and the settings panel. ZelvoMenu checks that the shop scene can be
 * found before it shows the loading panel, touches the save or loads the scene. GameSettings reads
 * its values at creation, cleans them through Sane, and after each button press saves the new
 * value and redraws the labels. The menu works on the prefs() store and the settings on the
 * separate settings() store, so the wipe in NewGame leaves the settings alone.
 */
#include "core/main_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"

namespace hm {

namespace {

const std::string kShopScene = "GamePlay";

}  // namespace

void ZelvoMenu::Awake() {
    // A pause in the shop may have left time frozen.
    world().time().timeScale = 1.0f;
    firstInstall = world().prefs().GetInt(keys::FisrtInstall, 0);
    SetShown(continueBtn, firstInstall == 1);
}

// True when the scene library locates the scene. With no library the error text stays empty, and
// the logged message then leaves out the brackets.
bool ZelvoMenu::CanLoad(const std::string& scene) const {
    std::string error;
    const SceneSource* library = world().sceneLibrary();
    if (library && !library->Locate(scene, error).empty()) return true;
    Log::Error("ZelvoMenu on " + gameObject()->Path() + ": the scene \"" + scene + "\" cannot be found" +
               (error.empty() ? "" : " (" + error + ")") + "; the saved game is left as it is");
    return false;
}

void ZelvoMenu::ClickBtn(int button) {
    switch (button) {
        case 0:
            if (!CanLoad(kShopScene)) return;
            SetShown(LoadingPanels, true);
            world().LoadScene(kShopScene);
            return;
        case 1:
            // Read again at the press, so the store's present value decides. A nonzero value only
            // opens the warning and wipes nothing.
            firstInstall = world().prefs().GetInt(keys::FisrtInstall, 0);
            if (firstInstall != 0) {
                SetShown(NewGameWarring, true);
                return;
            }
            NewGame();
            return;
        case 2:
            SetShown(SettingPanel, true);
            return;
        case 3:
            if (_RateUs.empty()) {
                Log::Warning("ZelvoMenu on " + gameObject()->Path() + ": no rate-us address (_RateUs) is set");
                return;
            }
            world().OpenUrl(_RateUs);
            return;
        case 4:
            world().Quit();
            return;
        default:
            return;
    }
}

void ZelvoMenu::NewGame() {
    SetShown(NewGameWarring, false);
    // Wipe only when the shop can start: a missing scene must not cost the saved game.
    if (!CanLoad(kShopScene)) return;
    SetShown(LoadingPanels, true);
    world().prefs().DeleteAll();
    // Must follow DeleteAll, which would otherwise erase it too.
    world().prefs().SetInt(keys::Cash, kNewGameCash);
    world().LoadScene(kShopScene);
}

// ---- settings

namespace {
// A saved value that is not a number (an edited store) falls back to the default.
float Sane(float value, float fallback, float lo, float hi) {
    if (!std::isfinite(value)) value = fallback;
    // std::clamp needs lo <= hi, so limits set the wrong way round collapse to lo: with lo 0.5 and
    // hi 0.2 the result is 0.5.
    return std::clamp(value, lo, std::max(lo, hi));
}
}  // namespace

void GameSettings::Awake() {
    const Prefs& prefs = world().settings();
    // The field still holds the scene's value here, and serves both as the default for a missing
    // key and as the fallback for a non-finite one.
    MasterVolume = Sane(prefs.GetFloat(keys::SettingsMasterVolume, MasterVolume), MasterVolume, 0.0f, 1.0f);
    LookSensitivity = Sane(prefs.GetFloat(keys::SettingsLookSensitivity, LookSensitivity),
                           LookSensitivity, MinSensitivity, MaxSensitivity);
    Show();
    Apply();
}

void GameSettings::VolumeBtn(int direction) {
    if (direction == 0) return;
    // Only the sign of direction counts, so 5 still moves one step. From 0.95, a step of 0.1 up
    // stops at 1.
    MasterVolume = Sane(MasterVolume + (direction > 0 ? VolumeStep : -VolumeStep), MasterVolume, 0.0f, 1.0f);
    // Whole percent, so repeated steps do not drift.
    MasterVolume = std::round(MasterVolume * 100.0f) / 100.0f;
    world().settings().SetFloat(keys::SettingsMasterVolume, MasterVolume);
    Show();
}

void GameSettings::SensitivityBtn(int direction) {
    if (direction == 0) return;
    LookSensitivity = Sane(LookSensitivity + (direction > 0 ? SensitivityStep : -SensitivityStep), LookSensitivity,
                           MinSensitivity, MaxSensitivity);
    // Keeps two decimals, so a step below 0.005 would be lost: 0.15 + 0.004 goes back to 0.15.
    LookSensitivity = std::round(LookSensitivity * 100.0f) / 100.0f;
    world().settings().SetFloat(keys::SettingsLookSensitivity, LookSensitivity);
    Show();
    Apply();
}

void GameSettings::Show() {
    SetText(VolumeText, std::to_string(static_cast<int>(std::lround(MasterVolume * 100.0f))) + "%");
    char sensitivity[16];
    std::snprintf(sensitivity, sizeof sensitivity, "%.2f", static_cast<double>(LookSensitivity));
    SetText(SensitivityText, sensitivity);
}

void GameSettings::Apply() {
    // One value serves both axes. Without a Player the setting is still saved and shown.
    if (FirstPersonController* walker = Player.Get()) walker->SetSensitivity(LookSensitivity, LookSensitivity);
}

}  // namespace hm
