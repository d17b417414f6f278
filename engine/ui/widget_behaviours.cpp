/*
 * Switches objects on and off, at once or after a delay: enabling restarts the timer, each Update
 * advances it, and reaching `seconds` deactivates the object.
 */
#include "engine/ui/widget_behaviours.h"

#include "engine/ui/widgets.h"
#include "engine/core/world.h"

namespace hm {

void Activator::Show() { gameObject()->SetActive(true); }
void Activator::Hide() { gameObject()->SetActive(false); }
void Activator::Toggle() { gameObject()->SetActive(!gameObject()->activeSelf()); }

void AutoHide::OnEnable() {
    shownFor_ = 0.0f;
    if (fade) ApplyAlpha(1.0f);
}

void AutoHide::Update() {
    shownFor_ += world().time().unscaledDeltaTime;
    if (fade && seconds > 0.0f) ApplyAlpha(1.0f - shownFor_ / seconds);
    if (shownFor_ >= seconds) gameObject()->SetActive(false);
}

void AutoHide::ApplyAlpha(float a) {
    a = glm::clamp(a, 0.0f, 1.0f);
    float* targets[3] = {nullptr, nullptr, nullptr};
    if (auto* i = gameObject()->GetComponent<Image>()) targets[0] = &i->color.a;
    if (auto* p = gameObject()->GetComponent<Panel>()) targets[1] = &p->color.a;
    if (auto* t = gameObject()->GetComponent<Text>()) targets[2] = &t->color.a;
    for (int k = 0; k < 3; ++k) {
        if (!targets[k]) continue;
        // Negative marks an alpha not yet recorded. The first call keeps the widget's own value,
        // so later calls scale that instead of compounding: 0.8 at half time gives 0.4.
        if (baseAlpha_[k] < 0.0f) baseAlpha_[k] = *targets[k];
        *targets[k] = baseAlpha_[k] * a;
    }
}

}  // namespace hm
