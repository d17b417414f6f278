#pragma once
// The shop's name sign. Right after the building is bought the view leaves
// the player: the name camera flies to a point in front of the sign, a panel
// with an input field opens, and what the player types shows on the sign at
// once and is saved as "BuildingName". Save sends the camera back; when it is
// at the player again the player and the joystick return and the game counts
// as started ("FisrtInstall" = 1). At every start the sign shows the saved name.
//
// The name is cleaned wherever it comes from (typing, the console, a saved
// value read back): control characters and broken UTF-8 are dropped and it
// is cut to kMaxNameCharacters characters on a character boundary.
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

// The name as the sign shows it and the store keeps it (see above).
std::string CleanStoreName(std::string_view typed);

class StoreNameHandler final : public Behaviour {
    HM_COMPONENT(StoreNameHandler)
public:
    static constexpr int kMaxNameCharacters = 20;   // characters (not bytes) a shop name keeps
    static constexpr float kArriveDistance = 0.1f;  // m from the goal at which the camera has arrived
    static constexpr const char* kDefaultName = "Enter Name";  // shown until a name is saved

    Ref<Text> displayText;         // the text on the sign
    Ref<InputField> inputField;    // where the name is typed
    Ref<GameObject> NameCamera;    // the flying camera; its rotation is the scene's and never changes
    Ref<GameObject> NamePanel;     // the panel with the field and the Save button
    Ref<Transform> targetPosition; // where the camera stops in front of the sign; never moved
    float speed = 2.0f;            // m/s the camera flies, above 0
    bool isMoving = false;         // the camera is flying
    bool ISNameSet = true;         // true on the way out, false on the way back
    bool IsSave = false;           // the panel is open and the typing is copied to the sign and the store

    bool Validate(std::string& error) const override;
    void Awake() override;
    void Update() override;

    void BuidingName();  // the building was bought: the flight out starts
    void SaveBtn();      // the name is done: the flight back starts (only while naming)

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, displayText);
        HM_FIELD(r, inputField);
        HM_FIELD(r, NameCamera);
        HM_FIELD(r, NamePanel);
        HM_FIELD(r, targetPosition);
        HM_FIELD(r, speed);
        HM_FIELD(r, isMoving);
        HM_FIELD(r, ISNameSet);
        HM_FIELD(r, IsSave);

        HM_OP(r, BuidingName);
        HM_OP(r, SaveBtn);
    }

private:
    void Arrive();
    void CopyTyped();
    Vec3 PlayerView() const;

    Vec3 goal_{0.0f};        // where the flight now goes: the sign's target out, the player's view back
    std::string lastTyped_;  // the field's text when last copied, so an unchanged field costs nothing
    bool copied_ = false;    // something was copied since the panel opened
};

}  // namespace hm
