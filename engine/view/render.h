#pragma once
// What the windowed presenter draws: procedural meshes with a colour and a
// shared material, cameras (the active one with the highest priority draws),
// a directional light, and an outline highlight. Behaviours never draw; they
// only change these fields.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

// Mesh ids: primitives "box", "cylinder", "cone", "sphere", "capsule",
// "plane", and composed models "shelf", "machine", "cardbox", "garment",
// "person", "car", "truck", "building", "door", "counter", "computer",
// "dustbin", "sign", and the shop's products "dress_rail", "dress_rack",
// "hat_stand", "shoe_shelf", "dress", "shoe", "hat", "bag". See engine/view/meshes.h.
class MeshRenderer final : public Behaviour {
    HM_COMPONENT(MeshRenderer)
public:
    static void Reflect(Reflector<MeshRenderer>& r);
    bool Validate(std::string& error) const override;
    std::string mesh = "box";
    Vec4 color{1.0f};
    std::string material;  // "" = plain colour; else a name in the scene's MaterialSet
};

struct MaterialDef {
    HM_RECORD(MaterialDef)
    static void Reflect(Reflector<MaterialDef>& r);
    std::string name;
    std::string texture;  // generated pattern id (see TexturePatterns())
    Vec4 tint{1.0f};
    float tiling = 1.0f;  // pattern repeats per metre
};

// Texture ids the presenter generates: walls "wall_plain", "wall_brick",
// "wall_stripes", "wall_panels", "wall_tiles"; floors "floor_wood",
// "floor_tiles", "floor_checker", "floor_stone"; plus "fabric", "metal", "grass",
// "asphalt".
const std::vector<std::string>& TexturePatterns();

// The scene's shared materials: changing one texture changes every renderer using it.
class MaterialSet final : public Behaviour {
    HM_COMPONENT(MaterialSet)
public:
    static void Reflect(Reflector<MaterialSet>& r);
    bool Validate(std::string& error) const override;
    std::vector<MaterialDef> materials;
    const MaterialDef* Find(const std::string& name) const;
    // Replaces a material's main texture; false (and a warning) for unknown names.
    bool SetTexture(const std::string& material, const std::string& texture);
    uint32_t version = 0;  // bumped on every change, for the presenter
};

class Camera final : public Behaviour {
    HM_COMPONENT(Camera)
public:
    static void Reflect(Reflector<Camera>& r);
    int priority = 0;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.05f;
    float farClip = 300.0f;
    Vec4 clearColor{0.55f, 0.72f, 0.9f, 1.0f};
};
// The camera that draws: active and enabled, highest priority, first in scene order on a tie.
Camera* ActiveCamera(const World& world);

class Light final : public Behaviour {
    HM_COMPONENT(Light)
public:
    static void Reflect(Reflector<Light>& r);
    Vec3 direction{-0.4f, -1.0f, -0.3f};  // where the light shines to
    Vec3 color{1.0f, 0.97f, 0.9f};
    float ambient = 0.35f;
};

// Highlight drawn as an outline around the object's meshes while enabled.
class Outline final : public Behaviour {
    HM_COMPONENT(Outline)
public:
    static void Reflect(Reflector<Outline>& r);
    Vec4 color{1.0f, 0.85f, 0.1f, 1.0f};
    float width = 3.0f;  // pixels
};

}  // namespace hm
