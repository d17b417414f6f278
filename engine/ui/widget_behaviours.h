#pragma once
// Small behaviours scene authors use without game code: buttons that show or
// hide an object, and overlays that hide (and fade) themselves.
#include "engine/core/object.h"

namespace hm {

// Put on the object to switch; bind buttons to Show, Hide or Toggle.
class Activator final : public Behaviour {
    HM_COMPONENT(Activator)
public:
    void Show();
    void Hide();
    void Toggle();

    static void Reflect(Reflector<Self>& r) {
        HM_OP(r, Show);
        HM_OP(r, Hide);
        HM_OP(r, Toggle);
    }
};

// Hides its object a while after each time it is shown, optionally fading it
// out; the time is unscaled, so it also runs behind a pause.
class AutoHide final : public Behaviour {
    HM_COMPONENT(AutoHide)
public:
    float seconds = 3.0f;  // unscaled s from being shown to hiding
    bool fade = false;     // the object's Image/Panel/Text alpha falls to 0 meanwhile, restored when shown again

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, seconds);
        HM_FIELD(r, fade);
    }

    void OnEnable() override;
    void Update() override;

private:
    void ApplyAlpha(float a);
    float shownFor_ = 0.0f;
    float baseAlpha_[3] = {-1.0f, -1.0f, -1.0f};
};

}  // namespace hm
