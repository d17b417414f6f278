#pragma once
// What the renderer keeps of a World between frames, and what it picks from
// it each frame. No GL here, so it is tested headless.
//
// The items (one per MeshRenderer under an active object) are resolved once:
// the mesh's index and bounds, the material, the animator that poses it and
// the outline around it. They are found again only when the World's
// StructureVersion() moved (objects or components came, went, were switched
// on or off or moved to another parent); a renderer whose mesh or material
// name was changed in place is resolved again on its own. So a steady frame
// walks no scene tree and looks nothing up by name: it reads each shown
// item's world matrix and pose, and culls its world box against the view
// (and the sun's box for the shadow pass).
//
// A pass comes out as instances packed per (mesh, texture) batch. For the
// main view the batches and the instances in each run nearest first, so the
// depth test throws away most of what lies behind (less shading per pixel).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace hm {

class World;
class GameObject;
class MeshRenderer;
class MaterialSet;
class Animator;
class Outline;
class Camera;
class Light;
class PointLight;

// One instance as the vertex shader reads it.
struct DrawInstance {
    float model[16];
    float color[4];  // the renderer's colour times the material's tint
    float pose[4];   // leg swing, left arm, right arm (radians), needle offset (metres)
    float extra[4];  // texture tiling per metre (0: none), outline width (pixels), emission, unused
};
static_assert(sizeof(DrawInstance) == 28 * sizeof(float));

// Six planes (x, y, z, w: a point p is inside when dot(xyz, p) + w >= 0)
// taken from a view-projection matrix; a box wholly outside one is culled.
struct Frustum {
    Vec4 planes[6];
    static Frustum FromMatrix(const glm::mat4& viewProj);
    bool Touches(const Vec3& boxMin, const Vec3& boxMax) const;
};

// A run of instances drawn with one call.
struct DrawBatch {
    int mesh = 0;     // index in MeshNames()
    int texture = -1; // index in TexturePatterns(), -1: none
    uint32_t first = 0, count = 0;  // into the pass's instances
    bool sunAway = false;           // every face the eye sees turns from the sun (Select's toSun)
    float farthest = 0.0f;          // metres from the eye to the furthest corner of an instance's box
    bool lamps = false;             // an instance's box is in reach of one of the frame's lamps
    float alpha = 1.0f;             // the instances' opacity (a see-through batch: under 1)
};

// A lamp lighting this frame: where, what it gives (colour times intensity) and how far.
struct LampLight {
    Vec3 position{0.0f};
    Vec3 color{0.0f};
    float range = 1.0f;  // m
};

struct DrawPass {
    std::vector<DrawInstance> instances;
    std::vector<DrawBatch> batches;
    void Clear() {
        instances.clear();
        batches.clear();
    }
};

struct OutlinedDraw {
    int mesh = 0;
    DrawInstance instance;
    Vec4 color{1.0f};
};

class DrawList {
public:
    DrawList();
    ~DrawList();

    // Brings the items in step with the world (rebuilt when its structure
    // changed) and works out each shown item's instance and world box for
    // this frame. Allocates only while rebuilding.
    void Update(const World& world);

    // The camera that draws (as ActiveCamera), the sun (the first active
    // Light) and the materials in use; null when there is none.
    const Camera* camera() const { return camera_; }
    const Light* light() const { return light_; }

    // The shown items whose world box touches `view`, batched, into `out`.
    // nearFirst: batches and instances ordered by distance from `eye`, and
    // each batch marked when it is in reach of a lamp picked by SelectLamps;
    // otherwise (a shadow pass) thin horizontal slabs are left out.
    // `outlined` (when given) gets those of them under an enabled Outline.
    // toSun (the main pass, when there is a sun): boxes and planes whose
    // every face the eye sees turns from the sun go into batches of their
    // own, marked sunAway (they need no shadow look-up).
    // seeThrough (when given) gets the items whose colour's alpha is under
    // kOpaque instead of `out`, farthest first, one batch per run of the
    // same mesh, texture and alpha, to be blended over what is drawn; they
    // are never shadow casters.
    void Select(const Frustum& view, const Vec3& eye, bool nearFirst, DrawPass& out,
                std::vector<OutlinedDraw>* outlined = nullptr, const Vec3* toSun = nullptr,
                DrawPass* seeThrough = nullptr);
    static constexpr float kOpaque = 0.999f;

    // The shadow casters touching `sun`, as Select(..., false, ...) picks
    // them, split by whether they have settled: kept still (the same world
    // matrix and pose, shown) for kSettleFrames Updates, and not posed by
    // an animator. Settled casters change only when settledVersion() moves,
    // so a renderer can keep their shadow map and draw only the moving ones
    // each frame.
    enum class Casters { All, Settled, Moving };
    void SelectCasters(const Frustum& sun, Casters which, DrawPass& out);
    static constexpr uint32_t kSettleFrames = 30;  // half a second at 60 frames a second
    uint64_t settledVersion() const { return settledVersion_; }

    // Gathers the enabled PointLights (scene order) and, when any of them
    // changed since last time, remakes the lamp map.
    void UpdateLamps();
    const std::vector<LampLight>& lamps() const { return lamps_; }
    // The lamps' light on the ground plan: kLampMapCells x kLampMapCells
    // cells (RGBA, linear, A unused) over every lamp's reach in x and z, each
    // cell the sum of the lamps' colour times intensity, faded by distance,
    // at kLampMapHeight above the cell. The renderer reads it per pixel, so
    // a floor of two triangles still shows each lamp's pool of light.
    static constexpr int kLampMapCells = 64;
    static constexpr float kLampMapHeight = 1.0f;  // m
    const std::vector<float>& lampMap() const { return lampMap_; }
    Vec2 lampMapOrigin() const { return lampMapOrigin_; }  // world x, z of the map's corner
    float lampMapSize() const { return lampMapSize_; }     // m a side
    uint64_t lampMapVersion() const { return lampMapVersion_; }

    // The world box around every shown item (empty: min > max).
    Vec3 sceneMin() const { return sceneMin_; }
    Vec3 sceneMax() const { return sceneMax_; }
    int shownItems() const { return shown_; }
    // How often the items were rebuilt (for tests: a steady scene keeps it).
    uint64_t rebuilds() const { return rebuilds_; }

private:
    struct Item;
    struct MaterialSlot {
        std::string texture;  // the texture id last seen, to notice a change in place
        int textureIndex = -1;
        bool resolved = false;
    };
    void Rebuild(const World& world);
    void Gather(const GameObject* o, const Outline* outline);
    void Resolve(Item& item);
    void Unsettle(Item& item);
    void RefreshMaterials();
    void Pick(const Frustum& view, const Vec3& eye, bool nearFirst, Casters which, DrawPass& out,
              std::vector<OutlinedDraw>* outlined, const Vec3* toSun, DrawPass* seeThrough);
    void PickSeeThrough(const Vec3& eye, DrawPass& out, std::vector<OutlinedDraw>* outlined);
    bool InReachOfALamp(const Item& item) const;  // its box within one of this frame's lamps' range

    std::vector<Item> items_;
    std::vector<const Camera*> cameras_;  // in wake order, as ActiveCamera breaks ties
    std::vector<const Light*> lights_;
    std::vector<const PointLight*> pointLights_;
    std::vector<LampLight> lamps_, lastLamps_;  // this frame's, and those the map was made from
    std::vector<float> lampMap_;
    Vec2 lampMapOrigin_{0.0f};
    float lampMapSize_ = 1.0f;
    uint64_t lampMapVersion_ = 0;
    std::vector<const MaterialSet*> materialSets_;
    std::vector<MaterialSlot> materialSlots_;
    const Camera* camera_ = nullptr;
    const Light* light_ = nullptr;
    const MaterialSet* materials_ = nullptr;
    uint64_t version_ = ~uint64_t{0};
    const World* world_ = nullptr;
    uint64_t rebuilds_ = 0;
    uint64_t settledVersion_ = 0;  // moves when a caster settles, or a settled one moves or hides
    int shown_ = 0;
    Vec3 sceneMin_{0.0f}, sceneMax_{0.0f};

    // Select's scratch, kept between frames.
    struct Visible {
        float distance;  // squared, to the nearest point of the box
        float reach;     // squared, to the furthest corner
        uint32_t item;
        int mesh;        // the item's, or its far version's
        bool away;       // its seen faces all turn from the sun
    };
    std::vector<Visible> visible_, seeThrough_;
    std::vector<int> bucketRank_;
    std::vector<uint32_t> bucketOrder_;
};

}  // namespace hm
