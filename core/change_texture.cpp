/*
 * Changes wall and floor textures in a shared MaterialSet, walls for cash and floors at once and
 * without charge. A wall change runs in stages: changewallTexture charges and swaps the player for
 * the decoration camera, Update fills the progress bar, FinishWalls sets the textures, and
 * ComputerScreenOn brings the player back after a delay. Isslider, targetValue and index1 carry
 * the change from one frame to the next.
 */
#include "core/change_texture.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hm {

namespace {

bool KnownPattern(const std::string& id) {
    const auto& all = TexturePatterns();
    return std::find(all.begin(), all.end(), id) != all.end();
}

bool CheckTextures(const char* field, const std::vector<std::string>& list, std::string& error) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (KnownPattern(list[i])) continue;
        error = std::string(field) + "[" + std::to_string(i) + "]: \"" + list[i] + "\" is not a generated texture";
        return false;
    }
    return true;
}

}  // namespace

// Stops at the first bad setting and names its field in error. The pattern lists are checked last,
// after the material set and its three materials are known to exist.
bool ChangeTexture123::Validate(std::string& error) const {
    // A bar that never fills would keep the player hidden for good.
    if (!std::isfinite(Speed) || Speed <= 0.0f) {
        error = "Speed: the progress bar must fill at above 0 bars a second (it is " + std::to_string(Speed) + ")";
        return false;
    }
    // The price is subtracted from the cash, so a negative one would pay the player for each
    // change.
    if (price < 0) {
        error = "price: a wall change cannot cost less than 0 (it is " + std::to_string(price) + ")";
        return false;
    }
    if (!Camera) {
        error = "Camera: no decoration camera is set, so nothing would be seen while the walls change";
        return false;
    }
    if (texture1.size() != texture2.size()) {
        error = "texture2: it has " + std::to_string(texture2.size()) + " wall styles and texture1 has " +
                std::to_string(texture1.size()) + "; they go in pairs";
        return false;
    }
    const MaterialSet* set = Materials.Get();
    if (!set) {
        error = "Materials: no MaterialSet is set to find the wall and floor materials in";
        return false;
    }
    for (const auto& [field, name] : {std::pair{"Material1", &Material1}, std::pair{"Material2", &Material2},
                                      std::pair{"GroundMaterial", &GroundMaterial}}) {
        if (set->Find(*name)) continue;
        error = std::string(field) + ": the scene has no material \"" + *name + "\"";
        return false;
    }
    return CheckTextures("texture1", texture1, error) && CheckTextures("texture2", texture2, error) &&
           CheckTextures("Groundtextue", Groundtextue, error);
}

// The labels get their text here, from the price as it is at waking; a later change of price does
// not reach them by itself.
void ChangeTexture123::Awake() {
    _UIManager = GameManager::GM;
    const std::string label = "$" + std::to_string(price);
    for (const Ref<Text>& t : PriceLabels) SetText(t, label);
}

GameManager* ChangeTexture123::Manager() {
    // The manager may wake after this behaviour in scene order.
    if (!_UIManager) _UIManager = GameManager::GM;
    return _UIManager.Get();
}

// The shorter list decides, so any index below the result is valid in both: lengths 3 and 2 give 2
// styles.
int ChangeTexture123::WallStyles() const {
    return static_cast<int>(std::min(texture1.size(), texture2.size()));
}

// All refusals come before the first change of state, so a refused call takes no cash and leaves
// the player in place.
void ChangeTexture123::changewallTexture(int index) {
    GameManager* gm = Manager();
    if (!gm) return;
    // A style that does not exist costs nothing and changes nothing.
    if (index < 0 || index >= WallStyles()) {
        Log::Warning("ChangeTexture123.changewallTexture(" + std::to_string(index) + ") on " +
                     gameObject()->Path() + ": there are " + std::to_string(WallStyles()) +
                     " wall styles (texture1, texture2); nothing is charged or changed");
        return;
    }
    // Cash equal to the price is enough: 50 with a price of 50 goes through and leaves 0.
    if (gm->YourCash < price) {
        SetShown(gm->UIPanels.NotCashPanel, true);
        return;
    }
    Log::Info("working......");
    // A change started during the second on the new walls must not get the
    // earlier change's computer and player back in the middle of it.
    CancelInvoke("ComputerScreenOn");
    // The choice is only remembered here; FinishWalls reads it once the bar is full.
    index1 = index;
    targetValue = 0.0f;
    Isslider = true;
    gm->YourCash -= price;  // YourCash >= price >= 0: no overflow
    gm->CashUpdate(gm->YourCash);
    if (Image* bar = gm->slider.Get()) {
        bar->fillAmount = 0.0f;
        bar->gameObject()->SetActive(true);
    }
    SetShown(Camera, true);
    SetShown(gm->UIPanels.JoyStick, false);
    SetShown(gm->FPSPlayer, false);
}

// Adds Speed times the frame time until the bar reaches 1. At Speed 0.5 and frames of 0.02 s each
// adds 0.01, so filling takes about 100 frames or 2 s. The frame that reaches 1 returns as well,
// so the walls change on the next one.
void ChangeTexture123::Update() {
    if (!Isslider) return;
    GameManager* gm = Manager();
    if (!gm) return;
    if (targetValue < 1.0f) {
        // The smoothed duration only fades towards 0 once time stops, so a
        // frozen frame (a pause) counts as none at all.
        const Time& time = world().time();
        targetValue += Speed * (time.deltaTime > 0.0f ? time.smoothDeltaTime : 0.0f);
        // Only the displayed amount is capped, and a missing bar does not stop the progress.
        if (Image* bar = gm->slider.Get()) bar->fillAmount = std::min(targetValue, 1.0f);
        return;
    }
    FinishWalls(*gm);
}

void ChangeTexture123::FinishWalls(GameManager& gm) {
    if (Image* bar = gm.slider.Get()) bar->gameObject()->SetActive(false);
    // Must be cleared, or Update would come back here every frame and schedule the return again.
    Isslider = false;
    SetShown(gm.UIPanels.JoyStick, true);
    MaterialSet* set = Materials.Get();
    // index1 is tested again because frames have passed since it was accepted.
    if (set && index1 >= 0 && index1 < WallStyles()) {
        const size_t i = static_cast<size_t>(index1);
        set->SetTexture(Material1, texture1[i]);
        set->SetTexture(Material2, texture2[i]);
    } else {
        Log::Warning("ChangeTexture123 on " + gameObject()->Path() + ": wall style " + std::to_string(index1) +
                     " does not exist (index1 was changed); the walls stay as they are");
    }
    // The joystick is already back, but the player and the computer screen wait, leaving the
    // camera on the new walls for a moment.
    Invoke("ComputerScreenOn", kReturnSeconds);
}

// Called by its name as a string, which must match in Invoke and CancelInvoke. The camera is
// switched off even without a manager.
void ChangeTexture123::ComputerScreenOn() {
    GameManager* gm = Manager();
    if (gm) {
        SetShown(gm->UIPanels.ComputerOnScreen, true);
        SetShown(gm->FPSPlayer, true);
    }
    SetShown(Camera, false);
}

// A missing MaterialSet is refused with the same warning as a bad index, so the style count in it
// may look valid.
void ChangeTexture123::GroundChange(int index) {
    const int styles = static_cast<int>(Groundtextue.size());
    MaterialSet* set = Materials.Get();
    if (index < 0 || index >= styles || !set) {
        Log::Warning("ChangeTexture123.GroundChange(" + std::to_string(index) + ") on " + gameObject()->Path() +
                     ": there are " + std::to_string(styles) + " floor styles (Groundtextue); nothing changes");
        return;
    }
    set->SetTexture(GroundMaterial, Groundtextue[static_cast<size_t>(index)]);
}

}  // namespace hm
