/*
 * Sets an object's outline highlight, ignoring null or destroyed objects.
 */
#include "interaction/object_id.h"

#include "engine/view/render.h"

namespace hm {

void SetOutline(GameObject* object, bool on) {
    if (!object || object->destroyed()) return;
    // At most one outline changes; having none is fine.
    if (Outline* outline = object->GetComponentInChildren<Outline>(true)) outline->SetEnabled(on);
}

}  // namespace hm
