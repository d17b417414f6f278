#include "core/store_name_handler.h"

#include <cmath>
#include <cstdint>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hm {

// ---- the name

namespace {

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when
// the bytes there are not a well-formed sequence (a stray continuation byte,
// a cut sequence, an overlong form, a surrogate, past U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    size_t n = 0;
    uint32_t min = 0;
    if (b0 < 0x80) { cp = b0; return 1; }
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1Fu; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0Fu; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07u; min = 0x10000; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string CleanStoreName(std::string_view typed) {
    std::string clean;
    clean.reserve(typed.size());
    int characters = 0;
    for (size_t i = 0; i < typed.size() && characters < StoreNameHandler::kMaxNameCharacters;) {
        uint32_t cp = 0;
        const size_t n = DecodeUtf8(typed, i, cp);
        if (n == 0) {  // a broken byte: dropped, the rest is read on
            ++i;
            continue;
        }
        if (!IsControl(cp)) {
            clean.append(typed.substr(i, n));
            ++characters;
        }
        i += n;
    }
    return clean;
}

// ---- the sign

bool StoreNameHandler::Validate(std::string& error) const {
    // Each of these would leave the player hidden behind a camera that never
    // arrives or a panel that never opens.
    if (!std::isfinite(speed) || speed <= 0.0f) {
        error = "speed: the name camera's flight speed must be above 0 m/s (it is " + std::to_string(speed) +
                "), or the camera never arrives";
        return false;
    }
    if (!targetPosition) {
        error = "targetPosition: no point in front of the sign is set for the name camera to fly to";
        return false;
    }
    if (!NameCamera) {
        error = "NameCamera: no camera is set to fly to the sign";
        return false;
    }
    if (!NamePanel) {
        error = "NamePanel: no name panel is set, so the name could never be saved";
        return false;
    }
    return true;
}

void StoreNameHandler::Awake() {
    // A value edited in the store is shown cleaned as a typed one would be.
    SetText(displayText, CleanStoreName(world().prefs().GetString(keys::BuildingName, kDefaultName)));
}

Vec3 StoreNameHandler::PlayerView() const {
    // The player's eye, so the view neither starts nor ends at his feet.
    const GameManager* gm = GameManager::GM.Get();
    if (!gm) return goal_;
    if (const Transform* eye = gm->FPSCamera.Get()) return eye->position();
    if (const GameObject* player = gm->FPSPlayer.Get()) return player->transform().position();
    return goal_;
}

void StoreNameHandler::BuidingName() {
    GameManager* gm = GameManager::GM.Get();
    GameObject* camera = NameCamera.Get();
    const Transform* target = targetPosition.Get();
    if (!gm || !camera || !target) {
        Log::Warning("StoreNameHandler.BuidingName on " + gameObject()->Path() +
                     ": no game manager, name camera or target; the name is not asked for");
        return;
    }
    camera->transform().SetPosition(PlayerView());
    // Always the scene's point at the sign, also on a second purchase.
    goal_ = target->position();
    isMoving = true;
    ISNameSet = true;
    IsSave = false;
    SetShown(NamePanel, false);
    camera->SetActive(true);
    SetShown(gm->UIPanels.JoyStick, false);
    SetShown(gm->FPSPlayer, false);
}

void StoreNameHandler::Update() {
    if (isMoving) {
        GameObject* camera = NameCamera.Get();
        const float step = speed * world().time().deltaTime;
        if (!camera) {
            isMoving = false;
        } else if (step > 0.0f) {  // a pause (time scale 0) holds the camera where it is
            Log::Info("Is Moving,,,,,,,,");
            Transform& t = camera->transform();
            Vec3 at = MoveTowards(t.position(), goal_, step);
            const bool arrived = Distance(at, goal_) < kArriveDistance;
            if (arrived) at = goal_;  // exactly on the goal, not a step short of it
            t.SetPosition(at);
            if (arrived) Arrive();
        }
    }
    if (IsSave) CopyTyped();
}

void StoreNameHandler::Arrive() {
    isMoving = false;
    GameManager* gm = GameManager::GM.Get();
    if (ISNameSet) {
        // At the sign: the panel opens and the typing shows on the sign.
        ISNameSet = false;
        SetShown(NamePanel, true);
        goal_ = PlayerView();
        IsSave = true;
        copied_ = false;
        return;
    }
    // Back at the player: the game counts as started.
    world().prefs().SetInt(keys::FisrtInstall, 1);
    SetShown(NameCamera, false);
    if (!gm) return;
    SetShown(gm->UIPanels.JoyStick, true);
    SetShown(gm->FPSPlayer, true);
    if (TutorialController* t = gm->tutorial.Get()) t->Tutorial(0);
}

void StoreNameHandler::CopyTyped() {
    InputField* field = inputField.Get();
    if (!field) return;
    // An unchanged field costs nothing: no copy, no log line, no store write.
    if (copied_ && field->text == lastTyped_) return;
    copied_ = true;
    const std::string clean = CleanStoreName(field->text);
    if (clean != field->text) field->text = clean;  // the field shows what the sign shows
    lastTyped_ = field->text;
    Log::Info("Is Saving,,,,,,,,");
    SetText(displayText, clean);
    world().prefs().SetString(keys::BuildingName, clean);
}

void StoreNameHandler::SaveBtn() {
    if (!IsSave) return;  // only while naming: the panel is open and the camera at the sign
    CopyTyped();          // what was typed this frame counts
    IsSave = false;
    isMoving = true;
    SetShown(NamePanel, false);
    if (GameManager* gm = GameManager::GM.Get()) gm->ShowGamePlayAd();
}

}  // namespace hm
