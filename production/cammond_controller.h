#pragma once
// The production command panel: the shop's raw-material stock (one counter
// per raw material, saved as "RawMaterial" + index at every change), the
// panel on which the player picks a clothing type and a garment for the
// stitching machine last looked at, and the check that the garment's two
// raw materials are in stock. One CammondController lives in the shop scene;
// the look-at dispatcher, the order cart, the furniture placement and the
// machines reach it through their scene fields. Panels, recipes and labels
// are scene data (scenes/GamePlay.json).
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace hm {

class GameManager;
class StichingMachine;

// The recipes of one clothing type: for each garment (product index) the
// raw-material indices of its two materials; both may name the same one.
struct RawMaterial {
    HM_RECORD(RawMaterial)
    std::vector<int> RawIndex0;           // first raw material of each garment
    std::vector<int> RawIndex1;           // second raw material of each garment
    std::vector<Ref<Text>> RecipeText;    // per garment button: both materials with their stock; may be empty

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, RawIndex0);
        HM_FIELD(r, RawIndex1);
        HM_FIELD(r, RecipeText);
    }
};

class CammondController final : public Behaviour {
    HM_COMPONENT(CammondController)
public:
    static constexpr const char* kNoRawMaterial = "Buy raw material From Computer";

    int Type = 1;                                  // the clothing type shown; the scene's value is shown first
    int MachineIndex = 0;                          // floor place of the machine looked at last (set by the look-at)
    Ref<GameObject> CommandPanel;                  // the panel itself
    Ref<GameObject> OtherPanel;                    // up whenever the panel is down
    std::vector<Ref<GameObject>> ProductTypePanel; // one per clothing type, indexed like Type
    Ref<GameObject> button;                        // the machine's context button, opens the panel
    std::vector<Ref<GameObject>> stichingMachine;  // placed machines by floor place; empty where none stands
    std::vector<hm::RawMaterial> rawMaterial;      // recipes, one record per clothing type
    std::vector<int> RawMaterialQuantity;          // units in stock per raw material; restored at creation
    std::vector<Ref<Text>> RawMaterialText;        // "x" + stock per raw material

    void Awake() override;
    void Start() override;
    bool Validate(std::string& error) const override;

    // Buttons.
    void SelectProductType(int type);
    void ProduceButton(int index);
    void ActiveCommandPanelButton();
    void ExitButton();
    // One unit of raw material index used up; nothing at a stock of 0 or below.
    void RawMaterial(int index);
    // Units of raw material index added (an order); saturates at the int range.
    void AddRawMaterial(int index, int quantity);
    // The machine standing at a floor place; null where none (or none with a StichingMachine) stands.
    hm::StichingMachine* Machine(int place) const;
    // The recipe of a garment; false when type or index names none.
    bool Recipe(int type, int index, int& a, int& b) const;
    bool IsRawMaterial(int index) const;
    // Renews every recipe label from the stock and the catalogue's names.
    void ShowRecipes();

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Type);
        HM_FIELD(r, MachineIndex);
        HM_FIELD(r, CommandPanel);
        HM_FIELD(r, OtherPanel);
        HM_FIELD(r, ProductTypePanel);
        HM_FIELD(r, button);
        HM_FIELD(r, stichingMachine);
        HM_FIELD(r, rawMaterial);
        HM_FIELD(r, RawMaterialQuantity);
        HM_FIELD(r, RawMaterialText);

        HM_OP(r, SelectProductType);
        HM_OP(r, ProduceButton);
        HM_OP(r, ActiveCommandPanelButton);
        HM_OP(r, ExitButton);
        HM_OP(r, RawMaterial);
        HM_OP(r, ShowRecipes);
    }

private:
    void SetStock(int index, int count);
    std::string MaterialName(int index) const;
    void Warn(const std::string& message);

    Ref<GameManager> GM;  // taken at start
};

}  // namespace hm
