#pragma once
// A canvas that hangs in the world: on the same object as a Canvas, it makes
// the presenter draw that canvas at its object's world position, facing the
// camera, `width` metres wide, instead of over the whole window. Hidden when
// the point is behind the camera, farther than maxDistance, or behind a
// collider other than its own object's. With minWidth it is never drawn
// narrower than that, so a hint seen from across the shop stays readable;
// with maxWidth never wider, so a label held close (a carried box's) does
// not cover the view.
// Headless it changes nothing: its
// widgets are ordinary widgets.
#include "engine/core/object.h"

namespace hm {

class WorldCanvas final : public Behaviour {
    HM_COMPONENT(WorldCanvas)
public:
    float width = 0.5f;         // m the canvas's reference width spans in the world
    float maxDistance = 12.0f;  // m from the camera beyond which it is not drawn
    float minWidth = 0.0f;      // density-independent pixels it spans on screen at least (0: as far as it looks)
    float maxWidth = 0.0f;      // density-independent pixels it spans on screen at most (0: as near as it looks)

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, width);
        HM_FIELD(r, maxDistance);
        HM_FIELD(r, minWidth);
        HM_FIELD(r, maxWidth);
    }
};

}  // namespace hm
