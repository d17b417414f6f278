#pragma once
// The look-at dispatcher: once per physics step a ray from the player's
// camera decides which context buttons are up, which object is outlined, and
// which objects the buttons' operations will act on (the carrying hands, the
// furniture placement). It acts on nothing itself. When the view leaves
// interactive objects everything it showed is hidden again, once; when it
// moves straight from one interactive object to another, what the first one
// showed is hidden before the second is offered, so no stale button or
// outline is left up.
#include <string>

#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/view/render.h"
#include "production/cammond_controller.h"
#include "wholesale/whole_sale_system.h"

namespace hm {

class CammondController;
class GameManager;
class ObjectPlaceController;
class PickUpHandler;

class trigger final : public Behaviour {
    HM_COMPONENT(trigger)
public:
    Ref<WholeSaleSystem> wholeSaleSystem;      // the wholesale screen; read by no one
    Ref<CammondController> cammondController;  // the production panel; its button is a machine's context button
    Ref<hm::PickUpHandler> PickUpController;  // the carrying hands
    Ref<Camera> FpsCamera;                    // the ray starts at its position, along its forward
    int range = 3;                            // m, the length of the ray

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    bool Validate(std::string& error) const override;

    // One dispatch, as each physics step runs it (for the console and the bench).
    void Dispatch();
    GameObject* Looked() const { return lastTarget_.Get(); }

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, wholeSaleSystem);
        HM_FIELD(r, cammondController);
        HM_FIELD(r, PickUpController);
        HM_FIELD(r, FpsCamera);
        HM_FIELD(r, range);
        // State, read by the console.
        HM_FIELD(r, isDetact);
        HM_FIELD(r, OutLine);
        HM_FIELD(r, placeHolder);
    }

private:
    void LookAtTrigger(GameObject* hit);
    void LookAtShelf(GameObject* hit);
    void Reset();
    // Hides every context button the dispatcher shows (and shows Drop while carrying).
    void HideButtons();
    // A new interactive object is looked at: the previous one's outline and buttons go.
    void NewTarget(GameObject* hit);
    void Highlight(GameObject* o);

    Ref<ObjectPlaceController> placeHolder;  // GameManager::GM's, taken at creation
    Ref<GameManager> GM;                     // taken at creation
    RaycastHit Rayhit;                       // the last hit
    bool isDetact = false;                   // the reset for looking at nothing interactive is done
    Ref<GameObject> OutLine;                 // the object whose outline was switched on last
    Ref<GameObject> lastTarget_;             // the interactive object of the last dispatch
};

}  // namespace hm
