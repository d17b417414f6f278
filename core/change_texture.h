#pragma once
// The shop's decoration, on the computer's Decor tab. A wall style costs
// `price`: the view moves to the decoration camera while the progress bar
// (GameManager.slider) fills at `Speed` bars a second, then both wall
// materials take that style's textures at once, and a second later the
// player and the computer screen come back. A floor style is free and
// changes at once. Nothing is saved: a restart shows the scene's textures.
//
// Materials are named entries of the scene's MaterialSet; textures are the
// generated pattern ids (TexturePatterns() in engine/view/render.h).
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "engine/view/render.h"

namespace hm {

class GameManager;

class ChangeTexture123 final : public Behaviour {
    HM_COMPONENT(ChangeTexture123)
public:
    static constexpr float kReturnSeconds = 1.0f;  // s of view on the new walls before the computer returns

    Ref<GameManager> _UIManager;        // GameManager::GM, taken at creation
    Ref<MaterialSet> Materials;         // the scene's materials the names below are looked up in
    std::string Material1;              // first wall material
    std::string Material2;              // second wall material, changed with the first
    std::vector<std::string> texture1;  // wall styles for Material1
    std::vector<std::string> texture2;  // the same styles for Material2, same index, same length
    int index1 = 0;                     // the wall style being applied
    std::string GroundMaterial;         // the floor material
    std::vector<std::string> Groundtextue;  // floor styles, free
    int price = 0;                      // cash one wall change costs, 0 or more
    Ref<GameObject> Camera;             // the decoration camera, up while the walls change
    float Speed = 1.0f;                 // progress-bar fills a second, above 0
    bool Isslider = false;              // a wall change is under way
    float targetValue = 0.0f;           // the bar's fill, 0 to 1 (it may pass 1 on its last step)
    std::vector<Ref<Text>> PriceLabels; // the wall styles' price labels, written "$" + price at start

    bool Validate(std::string& error) const override;
    void Awake() override;
    void Update() override;

    void changewallTexture(int index);  // a wall-style button
    void GroundChange(int index);       // a floor-style button
    void ComputerScreenOn();            // a second after a wall change: player and computer back

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, _UIManager);
        HM_FIELD(r, Materials);
        HM_FIELD(r, Material1);
        HM_FIELD(r, Material2);
        HM_FIELD(r, texture1);
        HM_FIELD(r, texture2);
        HM_FIELD(r, index1);
        HM_FIELD(r, GroundMaterial);
        HM_FIELD(r, Groundtextue);
        HM_FIELD(r, price);
        HM_FIELD(r, Camera);
        HM_FIELD(r, Speed);
        HM_FIELD(r, Isslider);
        HM_FIELD(r, targetValue);
        HM_FIELD(r, PriceLabels);

        HM_OP(r, changewallTexture);
        HM_OP(r, GroundChange);
        HM_OP(r, ComputerScreenOn);
    }

private:
    GameManager* Manager();
    int WallStyles() const;
    void FinishWalls(GameManager& gm);
};

}  // namespace hm
