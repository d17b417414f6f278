#pragma once
// The tutorial: thirteen steps, 0 to 12, that lead a new player from naming
// the shop through the first order, carrying and placing a stitching machine,
// throwing its box away, ordering raw material and giving the machine its
// first work. Other behaviours ask for a step by number through
// GameManager::GM->tutorial; a request counts only when it names the step
// awaited, which is read from the saved "Tutorial" every time (13: over), so
// the steps come in order, resume after a restart and never repeat until a
// new game wipes the store.
//
// The hints are objects of the scene, shown and hidden by index: arrows in
// the shop (ObjectIndiction), frames with a sentence inside the computer's
// tabs and the command panel (UIIndication), and the marker on the computer's
// back button (BackButtonIndication). At a scene's start the tutorial shows
// and hides none of them. A hint that no later step hides (the raw-material
// frames of step 9, the command panel's of step 12) goes by itself: when the
// panel it sits in closes, or HintSeconds after it was shown.
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class TutorialController final : public Behaviour {
    HM_COMPONENT(TutorialController)
public:
    static constexpr int kSteps = 13;  // steps 0..12; a saved step of 13 means the tutorial is over

    std::vector<Ref<GameObject>> ObjectIndiction;       // hints in the shop: 0 computer, 1 delivery point, 2 machine places, 3 dustbin
    std::vector<Ref<GameObject>> UIIndication;          // on-screen hints: 0 shop tab, 1 machine's add button, 2 cart tab, 3 order button, 4 raw-material button, 5-6 two materials' add buttons, 7 a garment's make button
    std::vector<Ref<GameObject>> BackButtonIndication;  // markers on the computer's back button; shown and hidden together
    Ref<Text> instructionText;                          // read by no one
    Ref<GameObject> InstructionImagel;                  // read by no one
    int counter = 0;                                    // the step awaited next, as this tutorial last saved it
    int cartCounter = 0;                                // AdToCartTutorial requests since this scene started
    float HintSeconds = 30.0f;                          // s of game time a hint no later step hides stays up; above 0
    float BobHeight = 0.12f;                            // m the shop's arrows rise and fall; 0 holds them still
    float BobSpeed = 0.8f;                              // rises and falls per second; 0 or more

    bool Validate(std::string& error) const override;
    void Awake() override;
    void Update() override;

    // Asks for step `index`; it runs only when it is the step awaited.
    void Tutorial(int index);
    // A new cart line of raw material: from the second in this scene on, step 10 is asked for.
    void AdToCartTutorial();

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, ObjectIndiction).MinLength(4);
        HM_FIELD(r, UIIndication).MinLength(8);
        HM_FIELD(r, BackButtonIndication);
        HM_FIELD(r, instructionText);
        HM_FIELD(r, InstructionImagel);
        HM_FIELD(r, counter);
        HM_FIELD(r, cartCounter);
        HM_FIELD(r, HintSeconds);
        HM_FIELD(r, BobHeight);
        HM_FIELD(r, BobSpeed);

        HM_OP(r, Tutorial);
        HM_OP(r, AdToCartTutorial);
    }

    // Is a hint shown at `step` hidden again by a later step? (Otherwise it goes by itself.)
    static bool HiddenLater(int step, char group, int index);

private:
    void ShowSteps(int step);
    void Linger(const Ref<GameObject>& hint);
    void Bob(float dt);
    void DropLingering(float dt);

    // A hint that no later step hides, with the game time it has left.
    struct Lingering {
        Ref<GameObject> hint;
        float left = 0.0f;  // s
        bool seen = false;  // has been on screen (its panel open) since it was shown
    };
    std::vector<Lingering> lingering_;
    std::vector<Vec3> bobBase_;  // each shop arrow's authored local position
    float bobPhase_ = 0.0f;      // turns, 0..1
};

}  // namespace hm
