#include "tutorial/tutorial_controller.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>

#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hm {

namespace {

constexpr float kTurn = 6.28318531f;  // radians in a whole rise and fall

// A hint by group and index: 'O' ObjectIndiction, 'U' UIIndication, 'B'
// every BackButtonIndication (the index is not read).
struct Hint {
    char group = 0;  // 0: no hint (an unused slot of a row)
    int index = 0;
};

// What one step hides, then shows, then hides after the show.
struct StepRow {
    std::array<Hint, 2> hide;
    std::array<Hint, 2> show;
    std::array<Hint, 1> hideAfter;
};

constexpr Hint O(int i) { return {'O', i}; }
constexpr Hint U(int i) { return {'U', i}; }
constexpr Hint kBack{'B', 0};

constexpr std::array<StepRow, TutorialController::kSteps> kRows{{
    /* 0  the shop is named        */ {{}, {O(0)}, {}},
    /* 1  the computer is opened   */ {{O(0)}, {U(0), U(1)}, {}},
    /* 2  something added to cart  */ {{U(0), U(1)}, {U(2), U(3)}, {}},
    /* 3  the order is paid        */ {{U(2), U(3)}, {kBack}, {}},
    /* 4  the computer is left     */ {{kBack}, {O(1)}, {}},
    /* 5  a box reaches the hands  */ {{O(1)}, {O(2)}, {}},
    /* 6  the machine is placed    */ {{O(2)}, {O(3)}, {}},
    /* 7  the box is thrown away   */ {{O(3)}, {O(0)}, {}},
    /* 8  the computer again       */ {{O(0)}, {U(0), U(4)}, {}},
    /* 9  the raw-material tab     */ {{U(0), U(4)}, {U(5), U(6)}, {}},
    /* 10 a second raw material    */ {{}, {U(2), U(3)}, {}},
    /* 11 the raw material is paid */ {{U(2), U(3)}, {O(2)}, {kBack}},
    /* 12 the machine's panel      */ {{O(2)}, {U(7)}, {}},
}};

bool Same(const Hint& a, char group, int index) {
    return a.group == group && (group == 'B' || a.index == index);
}

}  // namespace

bool TutorialController::HiddenLater(int step, char group, int index) {
    for (int t = step + 1; t < kSteps; ++t) {
        const StepRow& row = kRows[static_cast<size_t>(t)];
        for (const Hint& h : row.hide)
            if (Same(h, group, index)) return true;
        for (const Hint& h : row.hideAfter)
            if (Same(h, group, index)) return true;
    }
    return false;
}

bool TutorialController::Validate(std::string& error) const {
    if (!std::isfinite(HintSeconds) || HintSeconds <= 0.0f) {
        error = "HintSeconds: a hint no later step hides must go after more than 0 s (it is " +
                std::to_string(HintSeconds) + ")";
        return false;
    }
    if (!std::isfinite(BobHeight) || BobHeight < 0.0f) {
        error = "BobHeight: the arrows' rise must be 0 m or more (it is " + std::to_string(BobHeight) + ")";
        return false;
    }
    if (!std::isfinite(BobSpeed) || BobSpeed < 0.0f) {
        error = "BobSpeed: the arrows' rises per second must be 0 or more (it is " + std::to_string(BobSpeed) + ")";
        return false;
    }
    return true;
}

void TutorialController::Awake() {
    cartCounter = 0;
    counter = world().prefs().GetInt(keys::Tutorial, 0);
    bobBase_.clear();
    for (const Ref<GameObject>& hint : ObjectIndiction)
        bobBase_.push_back(hint ? hint->transform().localPosition() : Vec3(0.0f));
    lingering_.reserve(UIIndication.size() + ObjectIndiction.size() + BackButtonIndication.size());
}

// ---- the steps

void TutorialController::Tutorial(int index) {
    // The saved step is the truth, whatever `counter` says (the console, a
    // second controller or a new game may have changed the store).
    if (index != world().prefs().GetInt(keys::Tutorial, 0)) return;
    counter = index == INT_MAX ? INT_MAX : index + 1;
    world().prefs().SetInt(keys::Tutorial, counter);
    Log::Info("Tutorial: step " + std::to_string(index) + " done, step " + std::to_string(counter) + " awaited");
    if (index >= 0 && index < kSteps) ShowSteps(index);
}

void TutorialController::AdToCartTutorial() {
    if (cartCounter < INT_MAX) cartCounter += 1;
    if (cartCounter > 1) Tutorial(10);
}

void TutorialController::ShowSteps(int step) {
    const StepRow& row = kRows[static_cast<size_t>(step)];
    const auto apply = [&](const Hint& h, bool shown) {
        if (h.group == 'B') {
            for (const Ref<GameObject>& marker : BackButtonIndication) {
                SetShown(marker, shown);
                if (shown && !HiddenLater(step, 'B', 0)) Linger(marker);
            }
            return;
        }
        const std::vector<Ref<GameObject>>& hints = h.group == 'O' ? ObjectIndiction : UIIndication;
        if (h.index < 0 || static_cast<size_t>(h.index) >= hints.size()) return;
        const Ref<GameObject>& hint = hints[static_cast<size_t>(h.index)];
        SetShown(hint, shown);
        if (shown && !HiddenLater(step, h.group, h.index)) Linger(hint);
    };
    for (const Hint& h : row.hide)
        if (h.group) apply(h, false);
    for (const Hint& h : row.show)
        if (h.group) apply(h, true);
    for (const Hint& h : row.hideAfter)
        if (h.group) apply(h, false);
}

// ---- hints that go by themselves

void TutorialController::Linger(const Ref<GameObject>& hint) {
    GameObject* o = hint.Get();
    if (!o) return;
    // Seen at once when its panel is open: a press that closes the panel in
    // the same frame takes the hint with it.
    const Lingering l{hint, HintSeconds, o->activeInHierarchy()};
    for (Lingering& old : lingering_)
        if (old.hint.Get() == o) {
            old = l;
            return;
        }
    lingering_.push_back(l);
}

void TutorialController::DropLingering(float dt) {
    for (size_t i = lingering_.size(); i-- > 0;) {
        Lingering& l = lingering_[i];
        GameObject* o = l.hint.Get();
        bool gone = !o || !o->activeSelf();  // destroyed, or hidden by someone else
        if (!gone) {
            if (o->activeInHierarchy()) l.seen = true;
            else if (l.seen) gone = true;  // the panel it sits in was closed
            l.left -= dt;
            if (l.left <= 0.0f) gone = true;
            if (gone) o->SetActive(false);
        }
        if (gone) {
            lingering_[i] = lingering_.back();
            lingering_.pop_back();
        }
    }
}

// ---- every frame

void TutorialController::Bob(float dt) {
    if (BobHeight <= 0.0f || dt <= 0.0f) return;
    bobPhase_ = std::fmod(bobPhase_ + dt * BobSpeed, 1.0f);
    const float lift = BobHeight * 0.5f * (1.0f + std::sin(kTurn * bobPhase_));
    const size_t n = std::min(ObjectIndiction.size(), bobBase_.size());
    for (size_t i = 0; i < n; ++i) {
        GameObject* o = ObjectIndiction[i].Get();
        if (o && o->activeInHierarchy()) o->transform().SetLocalPosition(bobBase_[i] + Vec3(0.0f, lift, 0.0f));
    }
}

void TutorialController::Update() {
    const float dt = world().time().deltaTime;
    Bob(dt);
    if (!lingering_.empty()) DropLingering(dt);
}

}  // namespace hm
