/*
 * Keeps the stock of raw materials and runs the panel from which garments are ordered on sewing
 * machines. Counts are loaded from the saved preferences in Awake, and later changes go through
 * SetStock, which updates the count, its label, the saved value and the recipe texts together. A
 * recipe is found by product type and garment index and names two raw materials. The selected type
 * and the machine place are shared state: SelectProductType sets the type, and ProduceButton reads
 * both, checks the order and hands it to the machine.
 */
#include "production/cammond_controller.h"

#include <cstdint>
#include <limits>
#include <string>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "interaction/object_id.h"
#include "production/stiching_machine.h"
#include "stock/store_inventory.h"

namespace hm {

namespace {

// Returns null for a negative or too large index, so callers can chain look-ups without range
// checks. The pointer refers into the vector and is valid only until the vector reallocates or
// shrinks.
template <class T>
const T* At(const std::vector<T>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

}  // namespace

// ---- creation

void CammondController::Awake() {
    // Only the size of RawMaterialQuantity matters on entry: each element is overwritten with the
    // saved count, or with 0 when nothing is saved.
    for (size_t i = 0; i < RawMaterialQuantity.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::string key = keys::Indexed(keys::RawMaterial, {index});
        int count = world().prefs().GetInt(key, 0);
        if (count < 0) {
            Log::Warning("CammondController: saved " + key + " = " + std::to_string(count) +
                         " is below 0; the stock is taken as 0");
            // The correction is made in memory only; the saved value stays negative until SetStock
            // next writes this index.
            count = 0;
        }
        RawMaterialQuantity[i] = count;
        if (i < RawMaterialText.size()) SetText(RawMaterialText[i], std::string("x").append(std::to_string(count)));
    }
}

void CammondController::Start() {
    // The recipe texts show quantities, so this relies on Awake having loaded them first.
    GM = GameManager::GM;
    ShowRecipes();
}

// Stops at the first problem and describes it in error, which is left untouched on success.
bool CammondController::Validate(std::string& error) const {
    const int materials = static_cast<int>(RawMaterialQuantity.size());
    if (RawMaterialText.size() != RawMaterialQuantity.size()) {
        error = "RawMaterialText has " + std::to_string(RawMaterialText.size()) + " labels; RawMaterialQuantity has " +
                std::to_string(materials) + " raw materials and each needs one";
        return false;
    }
    if (ProductTypePanel.size() != rawMaterial.size()) {
        error = "ProductTypePanel has " + std::to_string(ProductTypePanel.size()) + " panels; rawMaterial has " +
                std::to_string(rawMaterial.size()) + " recipe records and each type needs both";
        return false;
    }
    // An empty rawMaterial fails here for any Type, 0 included.
    if (Type < 0 || Type >= static_cast<int>(rawMaterial.size())) {
        error = "Type " + std::to_string(Type) + " names no recipe record";
        return false;
    }
    for (size_t t = 0; t < rawMaterial.size(); ++t) {
        // The hm:: is needed because inside this class the plain name RawMaterial finds the
        // method, not the type.
        const hm::RawMaterial& recipe = rawMaterial[t];
        const std::string where = "rawMaterial[" + std::to_string(t) + "]";
        if (recipe.RawIndex0.size() != recipe.RawIndex1.size()) {
            error = where + ": RawIndex0 has " + std::to_string(recipe.RawIndex0.size()) + " garments, RawIndex1 " +
                    std::to_string(recipe.RawIndex1.size()) + "; each garment needs two raw materials";
            return false;
        }
        // Recipe labels are optional as a whole: either none, or one for each garment.
        if (!recipe.RecipeText.empty() && recipe.RecipeText.size() != recipe.RawIndex0.size()) {
            error = where + ".RecipeText has " + std::to_string(recipe.RecipeText.size()) +
                    " labels for " + std::to_string(recipe.RawIndex0.size()) + " garments";
            return false;
        }
        for (size_t g = 0; g < recipe.RawIndex0.size(); ++g)
            for (const auto* field : {&recipe.RawIndex0, &recipe.RawIndex1}) {
                // With 5 raw materials, indices 0 to 4 pass and 5 is rejected, naming the record,
                // the field and the garment.
                const int m = (*field)[g];
                if (m < 0 || m >= materials) {
                    error = where + "." + (field == &recipe.RawIndex0 ? "RawIndex0" : "RawIndex1") + "[" +
                            std::to_string(g) + "] is " + std::to_string(m) + "; the raw materials are 0 to " +
                            std::to_string(materials - 1);
                    return false;
                }
            }
    }
    return true;
}

// ---- look-ups

hm::StichingMachine* CammondController::Machine(int place) const {
    const Ref<GameObject>* entry = At(stichingMachine, place);
    GameObject* o = entry ? Live(*entry) : nullptr;
    return o ? o->GetComponent<hm::StichingMachine>() : nullptr;
}

// Writes a and b only when both materials are valid; on false they keep the caller's values.
bool CammondController::Recipe(int type, int index, int& a, int& b) const {
    const hm::RawMaterial* recipe = At(rawMaterial, type);
    if (!recipe) return false;
    const int* first = At(recipe->RawIndex0, index);
    const int* second = At(recipe->RawIndex1, index);
    if (!first || !second || !IsRawMaterial(*first) || !IsRawMaterial(*second)) return false;
    a = *first;
    b = *second;
    return true;
}

bool CammondController::IsRawMaterial(int index) const {
    return index >= 0 && index < static_cast<int>(RawMaterialQuantity.size());
}

// The first catalogue type with a product at this index decides the name. Without a store or a
// match, index 3 gives "Material 3".
std::string CammondController::MaterialName(int index) const {
    // A raw material is named by its product index in any catalogue type other than furniture.
    if (const StoreInventory* store = StoreInventory::inventory.Get())
        for (size_t t = 1; t < store->product_Types.size(); ++t)
            if (const Shop_Product* p = At(store->product_Types[t]._Products, index)) return p->Name;
    return "Material " + std::to_string(index);
}

// Rebuilds the text of every recipe label from the current counts. With 3 of one material and 0 of
// another, a label reads like "A x3 + B x0" with "No stock" on a second line. Missing labels and
// invalid material indices are skipped, leaving any old text in place.
void CammondController::ShowRecipes() {
    for (const hm::RawMaterial& recipe : rawMaterial)
        for (size_t g = 0; g < recipe.RecipeText.size() && g < recipe.RawIndex0.size(); ++g) {
            Text* label = recipe.RecipeText[g].Get();
            if (!label) continue;
            const int a = recipe.RawIndex0[g], b = recipe.RawIndex1[g];
            if (!IsRawMaterial(a) || !IsRawMaterial(b)) continue;
            const int qa = RawMaterialQuantity[static_cast<size_t>(a)];
            const int qb = RawMaterialQuantity[static_cast<size_t>(b)];
            std::string text = MaterialName(a) + " x" + std::to_string(qa);
            if (b != a) text += " + " + MaterialName(b) + " x" + std::to_string(qb);
            else text += " (twice)";
            if (qa < 1 || qb < 1) text += "\nNo stock";
            label->text = std::move(text);
        }
}

// ---- the stock

void CammondController::SetStock(int index, int count) {
    const auto i = static_cast<size_t>(index);
    RawMaterialQuantity[i] = count;
    if (i < RawMaterialText.size()) SetText(RawMaterialText[i], std::string("x").append(std::to_string(count)));
    world().prefs().SetInt(keys::Indexed(keys::RawMaterial, {index}), count);
    ShowRecipes();
}

// Takes one unit from the stock; an invalid index is ignored.
void CammondController::RawMaterial(int index) {
    if (!IsRawMaterial(index)) return;
    const int count = RawMaterialQuantity[static_cast<size_t>(index)];
    if (count <= 0) return;  // a stock of 0 gives nothing and saves nothing
    SetStock(index, count - 1);
}

void CammondController::AddRawMaterial(int index, int quantity) {
    if (!IsRawMaterial(index) || quantity <= 0) return;
    // The sum is made in 64 bits so it cannot overflow, then capped: 2147483640 plus 10 is stored
    // as 2147483647.
    const int64_t sum = static_cast<int64_t>(RawMaterialQuantity[static_cast<size_t>(index)]) + quantity;
    const int64_t top = std::numeric_limits<int32_t>::max();
    SetStock(index, static_cast<int>(sum > top ? top : sum));
}

// ---- the panel

void CammondController::SelectProductType(int type) {
    if (type < 0 || type >= static_cast<int>(ProductTypePanel.size())) return;
    // Hiding comes before showing, so choosing the type already selected still ends with its panel
    // visible.
    if (const Ref<GameObject>* shown = At(ProductTypePanel, Type)) SetShown(*shown, false);
    Type = type;
    SetShown(ProductTypePanel[static_cast<size_t>(type)], true);
}

void CammondController::Warn(const std::string& message) {
    // Uses the manager cached by Start, or the global one while that is not set; with neither, the
    // message is dropped.
    GameManager* gm = GM ? GM.Get() : GameManager::GM.Get();
    if (!gm) return;
    SetText(gm->WarringText, message);
    SetShown(gm->WarringImage, true);
}

// Each check returns before anything changes, so a refused order leaves the panel open. Only a
// shortage of stock is shown to the player; a missing machine is just logged.
void CammondController::ProduceButton(int index) {
    int a = 0, b = 0;
    // A garment, a recipe and a placed machine, or nothing happens at all.
    if (!Recipe(Type, index, a, b)) return;
    const StoreInventory* store = StoreInventory::inventory.Get();
    // Without a store this check is skipped and the recipe alone decides whether the garment
    // exists.
    if (store && !store->Cloth(Type, index)) return;
    hm::StichingMachine* machine = Machine(MachineIndex);
    if (!machine) {
        Log::Info("CammondController.ProduceButton: no machine stands at place " + std::to_string(MachineIndex) +
                  "; nothing is ordered");
        return;
    }
    // The stock is only tested here; this method does not lower it.
    if (RawMaterialQuantity[static_cast<size_t>(a)] < 1 || RawMaterialQuantity[static_cast<size_t>(b)] < 1) {
        Warn(kNoRawMaterial);
        return;
    }
    // Closing first means ExitButton cannot undo any change produce makes to the same two panels.
    ExitButton();
    machine->produce(Type, index);
}

// CommandPanel and OtherPanel are swapped as a pair, and ExitButton does the reverse. The tutorial
// call is skipped when there is no game manager or tutorial.
void CammondController::ActiveCommandPanelButton() {
    SetShown(CommandPanel, true);
    SetShown(OtherPanel, false);
    ShowRecipes();
    if (GameManager* gm = GameManager::GM.Get())
        if (TutorialController* t = gm->tutorial.Get()) t->Tutorial(12);
}

void CammondController::ExitButton() {
    SetShown(CommandPanel, false);
    SetShown(OtherPanel, true);
}

}  // namespace hm
