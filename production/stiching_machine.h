#pragma once
// A stitching machine on the shop floor. Given an order from the command
// panel it shows the garment at its needle, makes a new box beside itself and
// fills it step by step, one step every `time` seconds: step k sets the box to
// k garments (0 to 10) and uses one unit of each of the garment's two raw
// materials, so a box of ten takes eleven steps and up to eleven units of
// each; the step after the last releases the box. While it works its
// collider is off, its animator plays "Play" and its sound runs; it takes
// the next order only once its box has been picked up. A machine saves
// nothing of its own: at every start it is free.
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/view/animation.h"

namespace hm {

class ProductBox;
class StoreInventory;

class StichingMachine final : public Behaviour {
    HM_COMPONENT(StichingMachine)
public:
    static constexpr int kLastStep = 10;  // the step that puts the tenth garment in; the next one releases the box
    static constexpr const char* kPickUpFirst = "First pickup box";
    static constexpr const char* kNoBoxSlot = "No room for another box: throw one away first";

    Ref<BoxCollider> Collider;   // off while the machine works
    Ref<Animator> anim;          // "Play" while working, "Idle" and off when done
    float time = 1.0f;           // s between two production steps; above 0
    Ref<GameObject> Box;         // the output box; empty while the machine is free (the hands empty it)
    Ref<Transform> BoxPosition;  // where the box is made
    Ref<Transform> Position;     // where the garment model stands (at this transform's scale), under its parent
    Ref<AudioSource> sound;      // runs while the machine works; may be empty

    void Awake() override;
    void Start() override;
    bool Validate(std::string& error) const override;

    // An order from the command panel: clothing type and garment index.
    void produce(int Types, int Index);
    // The output box in a free slot at a transform's position, unturned; false when none is free.
    bool BoxActive(int Ptype, int Pindex, int Quantity, const Transform& Position);
    // One production step (the timer runs it by name).
    void StartInvoke();

    bool Working() const { return working; }
    int Counter() const { return counter; }
    ProductBox* CurrentBox() const;
    GameObject* GarmentModel() const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Collider);
        HM_FIELD(r, anim);
        HM_FIELD(r, time);
        HM_FIELD(r, Box);
        HM_FIELD(r, BoxPosition);
        HM_FIELD(r, Position);
        HM_FIELD(r, sound);
        // State, read by the console.
        HM_FIELD(r, type);
        HM_FIELD(r, index);
        HM_FIELD(r, counter);
        HM_FIELD(r, garmentModel);
        HM_FIELD(r, working);

        HM_OP(r, StartInvoke);
    }

private:
    StoreInventory* Inventory();
    // Ends the work: collider on, "Idle" and the animator off, sound and model gone, steps cancelled.
    void Finish();
    void Warn(const std::string& message);

    Ref<StoreInventory> inventory;  // taken at creation
    Ref<ProductBox> productBox;     // the box being filled
    int type = 0;                   // clothing type being made (1 to 4)
    int index = 0;                  // garment index within type
    Ref<GameObject> garmentModel;   // the garment shown at the needle while working
    int counter = 0;                // steps done for the current box
    bool working = false;          // steps are running
};

}  // namespace hm
