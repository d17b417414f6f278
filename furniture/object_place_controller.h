#pragma once
// Furniture on the shop floor. Shelves and stitching machines arrive in boxes
// of product type 0 and stand only on fixed floor places, in two groups:
// group 0 takes the furniture kinds 0 to 3, group 1 the kinds from 4 on.
// While a furniture box is carried, a preview stands on every free place of
// its group; looking at one and pressing Place fills a short bar, at the end
// of which the piece stands there. A placed shelf can be packed back into a
// carried furniture box. Every place's state is saved
// ("FurnitureSavePosition" + group + place, "FurnitureSaveIndex" + group +
// place) and the furniture comes back at start.
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "production/cammond_controller.h"

namespace hm {

class CammondController;
class GameManager;
class PickUpHandler;
class ProductBox;
class StoreInventory;

// One group of floor places; the three arrays are equally long.
struct FurniturePosition {
    HM_RECORD(FurniturePosition)
    std::vector<Ref<GameObject>> Position;  // the places' markers: a piece or preview takes their position and turn
    std::vector<int> PositionLock;          // 1 where a piece stands; restored from the saved keys at start
    std::vector<int> IsActivefurniture;     // 1 once a restored shelf there holds goods, else 0; read by no one

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Position);
        HM_FIELD(r, PositionLock);
        HM_FIELD(r, IsActivefurniture);
    }
};

class ObjectPlaceController final : public Behaviour {
    HM_COMPONENT(ObjectPlaceController)
public:
    static constexpr int kFirstMachineKind = 4;  // furniture kinds from here on stand in group 1
    static constexpr int kBoxTakesUpTo = 9;      // a take-back needs the box to hold at most this many

    Ref<CammondController> cammondController;  // the production panel; a placed machine enters its stichingMachine
    Ref<AudioSource> PlaceSound;             // played when a piece is placed
    Ref<GameObject> DummyObject;             // the preview looked at, set by the dispatcher
    std::vector<hm::FurniturePosition> FurniturePosition;  // the place groups: 0 shelves, 1 machines
    Ref<GameObject> ParentTemplate;          // template of the previews' container
    Ref<Image> slider;                       // the fill bar shown while a placement is under way
    float Speed = 1.0f;                      // full bars per second
    Ref<GameObject> OriObject;               // the placed shelf looked at, set by the dispatcher
    int TotalCount = 0;                      // the highest group a placement used this run

    void Start() override;
    void Update() override;
    bool Validate(std::string& error) const override;

    void DummyActive(int type, int index);
    void DummyHide();
    void PlaceButton();
    void TakeButton();
    void ObjectPlaceInProgress();
    void ObjectPlaced();
    void GetValuePref();
    void PositionEnable(int FtypeIndex, int positionindex);
    void PositionDisable(int FtypeIndex, int positionindex);

    // The group of a furniture kind.
    static int GroupOf(int index) { return index >= kFirstMachineKind ? 1 : 0; }
    // Is place p of group g free? False for a place that does not exist.
    bool Free(int g, int p) const;
    GameObject* Previews() const { return parent.Get(); }
    int Group() const { return FtypeIndex; }

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, cammondController);
        HM_FIELD(r, PlaceSound);
        HM_FIELD(r, DummyObject);
        HM_FIELD(r, FurniturePosition);
        HM_FIELD(r, ParentTemplate);
        HM_FIELD(r, slider);
        HM_FIELD(r, Speed);
        HM_FIELD(r, OriObject);
        HM_FIELD(r, TotalCount);
        // State, read by the console.
        HM_FIELD(r, parent);
        HM_FIELD(r, FtypeIndex);
        HM_FIELD(r, Isslider);
        HM_FIELD(r, targetValue);

        HM_OP(r, DummyHide);
        HM_OP(r, PlaceButton);
        HM_OP(r, TakeButton);
        HM_OP(r, ObjectPlaceInProgress);
        HM_OP(r, ObjectPlaced);
        HM_OP(r, GetValuePref);
    }

private:
    ProductBox* CarriedFurnitureBox() const;
    void SavePlace(int g, int p, int kind, int occupied);
    void FreezeControls(bool frozen);
    // Makes a piece of furniture kind k at place p of group g; null (and a log line) when k names none.
    GameObject* MakePiece(int k, int g, int p, const Transform& at);

    Ref<StoreInventory> inventory;           // taken at start
    Ref<PickUpHandler> pickUpController;     // GameManager::pickUpController, taken at start
    Ref<GameManager> GM;                     // taken at start
    Ref<GameObject> parent;                  // the previews' container now
    int FtypeIndex = 0;                      // the group of the previews, and of the next placement
    bool Isslider = false;                   // a placement is filling
    float targetValue = 0.0f;                // the bar's fill, 0 to 1
    // The player's own look sensitivity, kept while the fill freezes the view.
    float savedLookX_ = 0.0f, savedLookY_ = 0.0f;
};

}  // namespace hm
