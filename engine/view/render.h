#pragma once
// What the windowed presenter draws: procedural meshes with a colour and a
// shared material, cameras (the active one with the highest priority draws),
// a directional light, and an outline highlight. Behaviours never draw; they
// only change these fields.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

// Draws a procedural mesh. Mesh ids: primitives "box", "cylinder", "cone", "sphere", "capsule",
// "plane", and composed models "shelf", "machine", "cardbox", "garment",
// "person", "car", "truck", "building", "door", "counter", "computer",
// "dustbin", "sign", the shop's products "dress_rail", "dress_rack",
// "hat_stand", "shoe_shelf", "dress", "shoe", "hat", "bag", the stitching machines
// "stitching_machine" and "fast_stitching_machine" on their "sewing_table", and the art kit: the
// vehicles' parts "car_glass", "car_wheels", "truck_box", "truck_glass",
// "truck_wheels"; the shop's shell "door_glass", "door_frame", "shop_window",
// "shop_window_glass", "skirting", "ceiling_lamp", "ceiling_lamp_light", "awning",
// "sign_board"; the checkout's "register", "scanner", "bill_display", "bill_screen",
// "computer_screen"; the street's
// "street_lamp", "tree_trunk", "tree_crown", "bench", "kerb", "lane_marking",
// "townhouse", "townhouse_windows"; and, fitting the unit cube like the
// primitives, "desk" and "barrier". See engine/view/meshes.h.
class MeshRenderer final : public Behaviour {
    HM_COMPONENT(MeshRenderer)
public:
    bool Validate(std::string& error) const override;
    std::string mesh = "box";  // a mesh id above
    Vec4 color{1.0f};          // RGBA 0..1, white by default; alpha under 1 draws it see-through (blended, casting no shadow)
    std::string material;      // "" = plain colour; else a name in the scene's MaterialSet
    float emission = 0.0f;     // light of its own, times its colour (a lamp's diffuser); 0 = none

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, mesh);
        HM_FIELD(r, color);
        HM_FIELD(r, material);
        HM_FIELD(r, emission);
    }
};

// One shared material of the scene.
struct MaterialDef {
    HM_RECORD(MaterialDef)
    std::string name;     // what renderers name it by
    std::string texture;  // generated pattern id (see TexturePatterns())
    Vec4 tint{1.0f};      // RGBA 0..1 times the pattern
    float tiling = 1.0f;  // pattern repeats per metre

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, name);
        HM_FIELD(r, texture);
        HM_FIELD(r, tint);
        HM_FIELD(r, tiling);
    }
};

// Texture ids the presenter generates: walls "wall_plain", "wall_brick",
// "wall_stripes", "wall_panels", "wall_tiles"; floors "floor_wood",
// "floor_tiles", "floor_checker", "floor_stone"; plus "fabric", "metal", "grass",
// "asphalt", "pavement".
const std::vector<std::string>& TexturePatterns();

// The scene's shared materials: changing one texture changes every renderer using it.
class MaterialSet final : public Behaviour {
    HM_COMPONENT(MaterialSet)
public:
    bool Validate(std::string& error) const override;
    std::vector<MaterialDef> materials;  // looked up by name
    const MaterialDef* Find(const std::string& name) const;
    // Replaces a material's main texture; false (and a warning) for unknown names.
    bool SetTexture(const std::string& material, const std::string& texture);
    uint32_t version = 0;  // bumped on every change, for the presenter

    static void Reflect(Reflector<Self>& r) { HM_FIELD(r, materials); }
};

// A view of the scene, looking along its object's forward.
class Camera final : public Behaviour {
    HM_COMPONENT(Camera)
public:
    int priority = 0;                           // the highest active camera draws
    float fieldOfView = 60.0f;                  // vertical, degrees
    float nearClip = 0.05f;                     // m
    float farClip = 300.0f;                     // m
    Vec4 clearColor{0.55f, 0.72f, 0.9f, 1.0f};  // RGBA 0..1 behind everything (the sky at the horizon), a sky blue by default
    Vec4 skyColor{0.0f};    // RGBA 0..1 the sky straight up, over the clear colour by its alpha; 0 = one colour
    float fogStart = 60.0f; // m of view depth where the fog (the clear colour) begins
    float fogEnd = 200.0f;  // m of view depth where it hides everything
    float exposure = 1.0f;  // scales the light before the tone map; 1 = as lit

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, priority);
        HM_FIELD(r, fieldOfView);
        HM_FIELD(r, nearClip);
        HM_FIELD(r, farClip);
        HM_FIELD(r, clearColor);
        HM_FIELD(r, skyColor);
        HM_FIELD(r, fogStart);
        HM_FIELD(r, fogEnd);
        HM_FIELD(r, exposure);
    }
};
// The camera that draws: active and enabled, highest priority, first in scene order on a tie.
Camera* ActiveCamera(const World& world);

// The scene's sunlight.
class Light final : public Behaviour {
    HM_COMPONENT(Light)
public:
    Vec3 direction{-0.4f, -1.0f, -0.3f};  // world direction the light shines to
    Vec3 color{1.0f, 0.97f, 0.9f};        // RGB 0..1, a warm white by default
    float ambient = 0.35f;                // 0..1, the light every face gets, sunlit or not (linear: 0.25 reads as half)

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, direction);
        HM_FIELD(r, color);
        HM_FIELD(r, ambient);
    }
};

// A lamp's light: a point at its object (plus `center`) lighting what lies
// within `range`, fading smoothly to nothing at the edge. No shadows: faces
// turned away from the lamps get none, and a lamp indoors is kept short
// enough not to reach far past the walls. The presenter adds the lamps up
// over the ground plan (a small map, remade only when a lamp changes), so
// any number of them costs a pixel one look-up.
class PointLight final : public Behaviour {
    HM_COMPONENT(PointLight)
public:
    bool Validate(std::string& error) const override;
    Vec3 color{1.0f, 0.86f, 0.68f};  // RGB 0..1, a warm white by default
    float intensity = 1.0f;          // times the colour on a surface facing it near the lamp; 0 = off
    float range = 5.5f;              // m, where the light has faded out
    Vec3 center{0.0f};               // m, the light's offset from its object (local axes)

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, color);
        HM_FIELD(r, intensity);
        HM_FIELD(r, range);
        HM_FIELD(r, center);
    }
};

// Highlight drawn as an outline around the object's meshes while enabled.
class Outline final : public Behaviour {
    HM_COMPONENT(Outline)
public:
    Vec4 color{1.0f, 0.85f, 0.1f, 1.0f};  // RGBA 0..1, yellow by default
    float width = 3.0f;                   // pixels

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, color);
        HM_FIELD(r, width);
    }
};

}  // namespace hm
