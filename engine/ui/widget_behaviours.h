#pragma once
// Small behaviours scene authors use without game code: buttons that show or
// hide an object, and overlays that hide (and fade) themselves.
#include "engine/core/object.h"

namespace hm {

// Put on the object to switch; bind buttons to Show, Hide or Toggle.
class Activator final : public Behaviour {
    HM_COMPONENT(Activator)
public:
    static void Reflect(Reflector<Activator>& r);
    void Show();
    void Hide();
    void Toggle();
};

// Hides its object `seconds` (unscaled, so it also runs behind a pause) after
// each time it is shown; with fade, the Image/Panel/Text alpha of the object
// falls to 0 over that time and is restored when it is shown again.
class AutoHide final : public Behaviour {
    HM_COMPONENT(AutoHide)
public:
    static void Reflect(Reflector<AutoHide>& r);
    float seconds = 3.0f;
    bool fade = false;

    void OnEnable() override;
    void Update() override;

private:
    void ApplyAlpha(float a);
    float shownFor_ = 0.0f;
    float baseAlpha_[3] = {-1.0f, -1.0f, -1.0f};
};

}  // namespace hm
