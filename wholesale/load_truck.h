#pragma once
// The truck's load volume. Full boxes of the approved offer's garment are
// loaded one by one from the player's hands into the box places on the bed,
// where they ride with the truck; at the depot's unloading point the unload
// button comes up, and pressing it removes the loaded boxes and counts them
// against the offer (WholeSaleSystem::Offercompleted). The behaviour sits on
// the trigger volume, a child of the truck; the boxes hang under the truck.
// The truck starts parked and empty; boxes of the open contract that a
// restart brings back onto its box places (they are saved where they ride)
// are taken back onto the bed at the start, in place order.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

class PickUpHandler;
class WholeSaleSystem;

class LoadTruck final : public Behaviour {
    HM_COMPONENT(LoadTruck)
public:
    Ref<WholeSaleSystem> saleSystem;       // the wholesale offers
    Ref<GameObject> Unloadbutton;          // shown while the truck is at the unloading point with boxes on
    Ref<PickUpHandler> pickUpController;   // the player's hands
    std::vector<Ref<Transform>> Position;  // the box places on the bed, in loading order; its length is the capacity
    std::vector<Ref<GameObject>> BoxObject;  // the box in each place (at least as long as Position)
    int quantity = 0;                      // boxes on the truck; the scene's value (0) at every start

    bool Validate(std::string& error) const override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Buttons.
    void LoadButton();
    void UnloadButton();
    // The boxes a restart brought back onto the box places, loaded again.
    void TakeBackLoad();

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, saleSystem);
        HM_FIELD(r, Unloadbutton);
        HM_FIELD(r, pickUpController);
        HM_FIELD(r, Position);
        HM_FIELD(r, BoxObject);
        HM_FIELD(r, quantity);

        HM_OP(r, LoadButton);
        HM_OP(r, UnloadButton);
        HM_OP(r, TakeBackLoad);
    }

private:
    static bool IsUnloadPoint(const Collider& other);
    void Warn(std::string_view message);
    // Puts the box onto the next box place, riding under the truck.
    void Seat(GameObject& box);

    Ref<GameObject> Box;  // the box being loaded
    int atUnloadPoint_ = 0;  // overlaps with the unloading point now reported (one per side of the pair)
    bool tookBack_ = false;  // the restored load was looked for at the first physics step
};

}  // namespace hm
