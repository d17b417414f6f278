/*
 * Checks the values of the drawing components and answers look-ups for shared materials and for
 * the camera in use. The validators stop at the first bad value, describe it in the error string
 * and leave the component as it is. Texture ids go through one list both when a material set is
 * validated and when a texture is swapped at run time, so both accept the same ids. The camera
 * choice keeps its list of candidates between calls but picks from it afresh each time.
 */
#include "engine/view/render.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/view/meshes.h"
#include "engine/core/world.h"

namespace hm {

bool MeshRenderer::Validate(std::string& error) const {
    if (FindMesh(mesh)) return true;
    error = "unknown mesh \"" + mesh + "\"";
    return false;
}

bool PointLight::Validate(std::string& error) const {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(range > 0.0f)) {
        error = "range: a lamp must reach above 0 m (it is " + std::to_string(range) + ")";
        return false;
    }
    if (!(intensity >= 0.0f)) {
        error = "intensity: a lamp cannot be darker than off, 0 (it is " + std::to_string(intensity) + ")";
        return false;
    }
    return true;
}

const std::vector<std::string>& TexturePatterns() {
    static const std::vector<std::string> patterns = {
        "wall_plain", "wall_brick", "wall_stripes", "wall_panels", "wall_tiles",
        "floor_wood", "floor_tiles", "floor_checker", "floor_stone",
        "fabric", "metal", "grass", "asphalt", "pavement"};
    return patterns;
}

namespace {
// The empty id passes as well, so a material may go without a pattern.
bool KnownPattern(const std::string& t) {
    const auto& p = TexturePatterns();
    return t.empty() || std::find(p.begin(), p.end(), t) != p.end();
}
}  // namespace

bool MaterialSet::Validate(std::string& error) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (!KnownPattern(materials[i].texture)) {
            error = "materials[" + std::to_string(i) + "]: unknown texture \"" + materials[i].texture + "\"";
            return false;
        }
    return true;
}

const MaterialDef* MaterialSet::Find(const std::string& name) const {
    for (const auto& m : materials)
        if (m.name == name) return &m;
    return nullptr;
}

// The id is checked before the search, so a refused texture leaves the materials and version
// untouched. Only the first material of that name is changed.
bool MaterialSet::SetTexture(const std::string& material, const std::string& texture) {
    if (!KnownPattern(texture)) {
        Log::Warning("unknown texture \"" + texture + "\"");
        return false;
    }
    for (auto& m : materials)
        if (m.name == material) {
            m.texture = texture;
            ++version;
            return true;
        }
    Log::Warning("no material \"" + material + "\" in " + gameObject()->Path());
    return false;
}

Camera* ActiveCamera(const World& world) {
    // The scene's cameras, in wake order, found again only when its structure
    // changed (a camera added, removed, switched on or off); the priorities
    // are fields and are read at each call. The presenter asks every frame.
    static struct {
        // The known flag makes the first call gather cameras even if the world's serial and
        // version both read 0.
        uint64_t serial = 0, version = 0;
        bool known = false;
        std::vector<Ref<Camera>> cameras;  // refs: a camera may go while the structure reads the same
    } seen;
    if (!seen.known || seen.serial != world.Serial() || seen.version != world.StructureVersion()) {
        seen.known = true;
        seen.serial = world.Serial();
        seen.version = world.StructureVersion();
        seen.cameras.clear();
        world.ForEachComponent([](Component* c) {
            if (auto* cam = dynamic_cast<Camera*>(c)) seen.cameras.emplace_back(cam);
        });
    }
    Camera* best = nullptr;
    for (const Ref<Camera>& ref : seen.cameras) {
        Camera* cam = ref.Get();
        if (!cam || !cam->IsActiveAndEnabled()) continue;
        // Strictly greater keeps the earlier camera on a tie: priorities 0, 2, 2 choose the
        // second.
        if (!best || cam->priority > best->priority) best = cam;
    }
    return best;
}

}  // namespace hm
