#include "platform/window/draw_list.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/view/animation.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "platform/window/poses.h"

namespace hm {

namespace {

// A posed model reaches out of its rest bounds (a person's raised arms):
// animated items cull against bounds grown by this, metres.
constexpr float kPoseReach = 0.6f;

// Slabs thinner than this (metres, floors, roads, kerb tops, markings) cast
// no shadow worth drawing: what their thickness shades is nothing, and their
// undersides would fill every texel of a shadow map.
constexpr float kThinCaster = 0.06f;
// m from the eye to an item's box past which it is drawn with its mesh's far
// version: a 0.24 m head there is about 27 pixels tall at 720, where 8
// segments round it are within a pixel of 16.
constexpr float kFarMeshDistance = 6.0f;

int MeshIndexOf(const std::string& name) {
    const auto& names = MeshNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

int TextureIndexOf(const std::string& name) {
    const auto& names = TexturePatterns();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

void CopyMat(const glm::mat4& m, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m[c][r];
}

}  // namespace

// ---------------------------------------------------------------- Frustum

Frustum Frustum::FromMatrix(const glm::mat4& m) {
    const auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    return f;
}

bool Frustum::Touches(const Vec3& lo, const Vec3& hi) const {
    for (const Vec4& p : planes) {
        // The box corner furthest along the plane's normal.
        const Vec3 far(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
        if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.0f) return false;
    }
    return true;
}

// ---------------------------------------------------------------- items

struct DrawList::Item {
    const MeshRenderer* renderer = nullptr;
    const GameObject* object = nullptr;
    const Animator* animator = nullptr;  // the nearest up the tree, which poses it
    const GameObject* animatorObject = nullptr;
    const Outline* outline = nullptr;    // the nearest enabled one up the tree
    const GameObject* limb = nullptr;    // the joint of a figure built of parts it hangs under
    PosePart limbPart = PosePart::None;
    int mesh = -1;                       // index in MeshNames(); -1: unknown id
    int farMesh = -1;                    // its far version's (FarMeshOf), -1: none
    int faces = 0;                       // 1: a unit box's six faces; 2: the plane's one; 0: other
    int material = -1;                   // index in the MaterialSet's list; -1: none
    Vec3 localMin{0.0f}, localMax{0.0f};
    uint32_t still = 0;  // Updates in a row it was shown with the same matrix and pose
    bool settled = false;  // still for kSettleFrames and not posed by an animator
    // This frame's:
    bool shown = false;
    bool seeThrough = false;  // its colour's alpha is under kOpaque
    int texture = -1;
    DrawInstance instance{};
    Vec3 worldMin{0.0f}, worldMax{0.0f};
};

DrawList::DrawList() = default;
DrawList::~DrawList() = default;

void DrawList::Rebuild(const World& world) {
    world_ = &world;
    version_ = world.StructureVersion();
    ++rebuilds_;
    ++settledVersion_;
    items_.clear();
    cameras_.clear();
    lights_.clear();
    pointLights_.clear();
    lamps_.clear();
    materialSets_.clear();
    world.ForEachComponent([this](Component* c) {
        if (auto* cam = dynamic_cast<const Camera*>(c)) cameras_.push_back(cam);
        else if (auto* light = dynamic_cast<const Light*>(c)) lights_.push_back(light);
        else if (auto* lamp = dynamic_cast<const PointLight*>(c)) pointLights_.push_back(lamp);
        else if (auto* set = dynamic_cast<const MaterialSet*>(c)) materialSets_.push_back(set);
    });
    for (const GameObject* root : world.Roots()) Gather(root, nullptr);
    bucketRank_.assign(MeshNames().size() * (TexturePatterns().size() + 1) * 2, -1);
}

void DrawList::Gather(const GameObject* o, const Outline* outline) {
    // Objects switched off are left out: switching one on moves the version.
    if (!o->activeInHierarchy()) return;
    if (auto* ol = o->GetComponent<Outline>(); ol && ol->IsActiveAndEnabled()) outline = ol;
    for (const auto& c : o->components()) {
        auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
        if (!mr) continue;
        Item item;
        item.renderer = mr;
        item.object = o;
        item.outline = outline;
        // The nearest animator up the tree drives the pose; one switched off
        // holds the pose it reached (its time stands still).
        for (const GameObject* a = o; a && !item.animator; a = a->parent())
            if (auto* an = a->GetComponent<Animator>()) {
                item.animator = an;
                item.animatorObject = a;
            }
        // Under a joint of a figure built of parts, it swings with that joint.
        for (const GameObject* j = o; item.animator && j && j != item.animatorObject; j = j->parent())
            if (const PosePart part = LimbNamed(j->name()); part != PosePart::None) {
                item.limb = j;
                item.limbPart = part;
                break;
            }
        Resolve(item);
        items_.push_back(item);
    }
    for (const GameObject* child : o->children()) Gather(child, outline);
}

void DrawList::Resolve(Item& item) {
    item.mesh = MeshIndexOf(item.renderer->mesh);
    const std::string* far = FarMeshOf(item.renderer->mesh);
    item.farMesh = far ? MeshIndexOf(*far) : -1;
    const std::string& name = item.renderer->mesh;
    item.faces = item.animator || item.limb ? 0 : name == "box" ? 1 : name == "plane" ? 2 : 0;
    if (const MeshData* m = item.mesh >= 0 ? FindMesh(MeshNames()[item.mesh]) : nullptr) {
        item.localMin = m->boundsMin;
        item.localMax = m->boundsMax;
        if (item.animator) {
            item.localMin -= Vec3(kPoseReach);
            item.localMax += Vec3(kPoseReach);
        }
    }
}

void DrawList::RefreshMaterials() {
    if (!materials_) return;
    const auto& defs = materials_->materials;
    if (materialSlots_.size() < defs.size()) materialSlots_.resize(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        MaterialSlot& slot = materialSlots_[i];
        if (slot.resolved && slot.texture == defs[i].texture) continue;
        slot.texture = defs[i].texture;
        slot.textureIndex = TextureIndexOf(slot.texture);
        slot.resolved = true;
    }
}

// ---------------------------------------------------------------- per frame

void DrawList::Update(const World& world) {
    if (&world != world_ || world.StructureVersion() != version_) Rebuild(world);

    camera_ = nullptr;
    for (const Camera* c : cameras_)
        if (c->IsActiveAndEnabled() && (!camera_ || c->priority > camera_->priority)) camera_ = c;
    light_ = nullptr;
    for (const Light* l : lights_)
        if (l->IsActiveAndEnabled()) {
            light_ = l;
            break;
        }
    materials_ = nullptr;
    for (const MaterialSet* m : materialSets_)
        if (m->IsActiveAndEnabled()) {
            materials_ = m;
            break;
        }
    RefreshMaterials();

    const auto& meshNames = MeshNames();
    constexpr float kBig = std::numeric_limits<float>::max();
    sceneMin_ = Vec3(kBig);
    sceneMax_ = Vec3(-kBig);
    shown_ = 0;
    for (Item& item : items_) {
        const MeshRenderer& mr = *item.renderer;
        item.shown = mr.IsActiveAndEnabled();
        if (!item.shown) {
            Unsettle(item);
            continue;
        }
        // A mesh id changed in place (the console, a behaviour) is found again.
        if (item.mesh < 0 || mr.mesh != meshNames[item.mesh]) {
            Resolve(item);
            Unsettle(item);  // another shape: its shadow is drawn again
        }
        if (item.mesh < 0) {
            item.shown = false;
            Unsettle(item);
            continue;
        }
        Vec4 color = mr.color;
        float tiling = 0.0f;
        item.texture = -1;
        if (mr.material.empty() || !materials_) {
            item.material = -1;
        } else {
            const auto& defs = materials_->materials;
            if (item.material < 0 || item.material >= static_cast<int>(defs.size()) ||
                defs[item.material].name != mr.material) {
                item.material = -1;
                for (size_t i = 0; i < defs.size(); ++i)
                    if (defs[i].name == mr.material) {
                        item.material = static_cast<int>(i);
                        break;
                    }
            }
            if (item.material >= 0) {
                const MaterialDef& def = defs[item.material];
                item.texture = materialSlots_[item.material].textureIndex;
                if (item.texture >= 0) tiling = std::max(def.tiling, 1e-3f);
                color *= def.tint;
            }
        }

        // Turned see-through or back: no longer (or again) in the kept shadow maps.
        if (const bool seeThrough = color.a < kOpaque; seeThrough != item.seeThrough) {
            item.seeThrough = seeThrough;
            Unsettle(item);
        }

        const Pose pose = PoseFor(meshNames[item.mesh], item.animator);
        glm::mat4 model = item.object->transform().LocalToWorld();
        if (pose.hingeAngle != 0.0f && item.animatorObject) {
            const glm::mat4 hinge = item.animatorObject->transform().LocalToWorld();
            model = hinge * glm::rotate(glm::mat4(1.0f), -pose.hingeAngle, Vec3(0, 1, 0)) * glm::inverse(hinge) * model;
        }
        if (item.limb) {
            static const std::string kPerson = "person";
            const float angle = LimbAngle(PoseFor(kPerson, item.animator), item.limbPart);
            if (angle != 0.0f) {
                const Transform& joint = item.limb->transform();
                const Vec3 pivot = joint.position();
                const Vec3 axis = joint.rotation() * Vec3(1.0f, 0.0f, 0.0f);
                model = glm::translate(glm::mat4(1.0f), pivot) * glm::rotate(glm::mat4(1.0f), angle, axis) *
                        glm::translate(glm::mat4(1.0f), -pivot) * model;
            }
        }
        DrawInstance& inst = item.instance;
        const float* m = &model[0][0];
        const bool same = item.still > 0 && std::equal(m, m + 16, inst.model) && inst.pose[0] == pose.legSwing &&
                          inst.pose[1] == pose.leftArm && inst.pose[2] == pose.rightArm &&
                          inst.pose[3] == pose.needleOffset;
        if (!same) {
            Unsettle(item);
        } else if (item.still < kSettleFrames) {
            if (++item.still == kSettleFrames && !item.animator) {
                item.settled = true;
                ++settledVersion_;
            }
        }
        if (item.still == 0) item.still = 1;
        CopyMat(model, inst.model);
        inst.color[0] = color.r;
        inst.color[1] = color.g;
        inst.color[2] = color.b;
        inst.color[3] = color.a;
        inst.pose[0] = pose.legSwing;
        inst.pose[1] = pose.leftArm;
        inst.pose[2] = pose.rightArm;
        inst.pose[3] = pose.needleOffset;
        inst.extra[0] = tiling;
        inst.extra[1] = item.outline && item.outline->IsActiveAndEnabled() ? item.outline->width : 0.0f;
        inst.extra[2] = std::max(mr.emission, 0.0f);
        inst.extra[3] = 0.0f;

        // World box: the local box's centre moved, its half size through |M|.
        const Vec3 c = (item.localMin + item.localMax) * 0.5f, h = (item.localMax - item.localMin) * 0.5f;
        const Vec3 wc = Vec3(model * Vec4(c, 1.0f));
        const glm::mat3 m3(model);
        const Vec3 wh = glm::abs(m3[0]) * h.x + glm::abs(m3[1]) * h.y + glm::abs(m3[2]) * h.z;
        item.worldMin = wc - wh;
        item.worldMax = wc + wh;
        sceneMin_ = glm::min(sceneMin_, item.worldMin);
        sceneMax_ = glm::max(sceneMax_, item.worldMax);
        ++shown_;
    }
}

namespace {

// Whether every face of a box (faces 1) or the plane (faces 2) that the eye
// can see turns from the sun, so the sun adds nothing to it: its faces'
// normals are the model's axes (as the vertex shader turns them), and a face
// is seen when the eye is beyond it in the model's own frame.
bool TurnedFromSun(const float* m, int faces, const Vec3& eye, const Vec3& toSun) {
    const glm::mat4 model = glm::make_mat4(m);
    const glm::mat3 m3(model);
    if (glm::determinant(m3) <= 1e-12f) return false;  // mirrored or flat: left to the shadow read
    const Vec3 e = Vec3(glm::inverse(model) * Vec4(eye, 1.0f));
    constexpr float kEdge = 1e-4f;  // seen edge-on counts as seen
    if (faces == 2) return e.y <= -kEdge || glm::dot(m3[1], toSun) <= 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float lit = glm::dot(m3[a], toSun);
        if (e[a] > 0.5f - kEdge && lit > 0.0f) return false;
        if (e[a] < -0.5f + kEdge && lit < 0.0f) return false;
    }
    return true;
}

}  // namespace

void DrawList::Unsettle(Item& item) {
    item.still = 0;
    if (!item.settled) return;
    item.settled = false;
    ++settledVersion_;
}

void DrawList::Select(const Frustum& view, const Vec3& eye, bool nearFirst, DrawPass& out,
                      std::vector<OutlinedDraw>* outlined, const Vec3* toSun, DrawPass* seeThrough) {
    Pick(view, eye, nearFirst, Casters::All, out, outlined, toSun, seeThrough);
}

void DrawList::SelectCasters(const Frustum& sun, Casters which, DrawPass& out) {
    Pick(sun, Vec3(0.0f), false, which, out, nullptr, nullptr, nullptr);
}

void DrawList::Pick(const Frustum& view, const Vec3& eye, bool nearFirst, Casters which, DrawPass& out,
                    std::vector<OutlinedDraw>* outlined, const Vec3* toSun, DrawPass* seeThrough) {
    out.Clear();
    if (outlined) outlined->clear();
    if (seeThrough) seeThrough->Clear();
    visible_.clear();
    seeThrough_.clear();
    const bool casters = !nearFirst;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (!item.shown || !view.Touches(item.worldMin, item.worldMax)) continue;
        if (which != Casters::All && item.settled != (which == Casters::Settled)) continue;
        if (casters && (item.seeThrough || item.worldMax.y - item.worldMin.y < kThinCaster)) continue;
        if (seeThrough && item.seeThrough) {
            // Blended back to front: ordered by the box centre's distance.
            const Vec3 c = (item.worldMin + item.worldMax) * 0.5f - eye;
            seeThrough_.push_back({glm::dot(c, c), 0.0f, i, item.mesh, false});
            continue;
        }
        float d = 0.0f;
        if (nearFirst) {
            const Vec3 gap = glm::max(glm::max(item.worldMin - eye, eye - item.worldMax), Vec3(0.0f));
            d = glm::dot(gap, gap);
        }
        const Vec3 reach = glm::max(glm::abs(item.worldMin - eye), glm::abs(item.worldMax - eye));
        // The far version beyond kFarMeshDistance, and always in a shadow map.
        const bool far = item.farMesh >= 0 && (!nearFirst || d > kFarMeshDistance * kFarMeshDistance);
        const bool away = toSun && item.faces && TurnedFromSun(item.instance.model, item.faces, eye, *toSun);
        visible_.push_back({d, glm::dot(reach, reach), i, far ? item.farMesh : item.mesh, away});
    }
    if (nearFirst)
        std::sort(visible_.begin(), visible_.end(), [](const Visible& a, const Visible& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.item < b.item);
        });

    // Batches in the order their nearest instance comes; then the instances
    // into their batch's run, keeping their order.
    const int texSlots = static_cast<int>(TexturePatterns().size()) + 1;
    bucketOrder_.clear();
    for (const Visible& v : visible_) {
        const Item& item = items_[v.item];
        const uint32_t b = static_cast<uint32_t>((v.mesh * texSlots + item.texture + 1) * 2 + (v.away ? 1 : 0));
        if (bucketRank_[b] < 0) {
            bucketRank_[b] = static_cast<int>(out.batches.size());
            out.batches.push_back({v.mesh, item.texture, 0, 0});
            out.batches.back().sunAway = v.away;
            bucketOrder_.push_back(b);
        }
        DrawBatch& batch = out.batches[bucketRank_[b]];
        ++batch.count;
        batch.farthest = std::max(batch.farthest, v.reach);
        if (nearFirst && !batch.lamps) batch.lamps = InReachOfALamp(item);
    }
    uint32_t first = 0;
    for (DrawBatch& batch : out.batches) {
        batch.farthest = std::sqrt(batch.farthest);
        batch.first = first;
        first += batch.count;
        batch.count = 0;
    }
    out.instances.resize(visible_.size());
    for (const Visible& v : visible_) {
        const Item& item = items_[v.item];
        DrawBatch& batch = out.batches[bucketRank_[(v.mesh * texSlots + item.texture + 1) * 2 + (v.away ? 1 : 0)]];
        out.instances[batch.first + batch.count++] = item.instance;
        if (outlined && item.outline && item.outline->IsActiveAndEnabled())
            outlined->push_back({item.mesh, item.instance, item.outline->color});
    }
    for (uint32_t b : bucketOrder_) bucketRank_[b] = -1;
    if (seeThrough) PickSeeThrough(eye, *seeThrough, outlined);
}

bool DrawList::InReachOfALamp(const Item& item) const {
    for (const LampLight& l : lamps_) {
        const Vec3 gap = glm::max(glm::max(item.worldMin - l.position, l.position - item.worldMax), Vec3(0.0f));
        if (glm::dot(gap, gap) < l.range * l.range) return true;
    }
    return false;
}

void DrawList::PickSeeThrough(const Vec3& eye, DrawPass& out, std::vector<OutlinedDraw>* outlined) {
    std::sort(seeThrough_.begin(), seeThrough_.end(), [](const Visible& a, const Visible& b) {
        return a.distance > b.distance || (a.distance == b.distance && a.item < b.item);
    });
    out.instances.resize(seeThrough_.size());
    for (size_t k = 0; k < seeThrough_.size(); ++k) {
        const Item& item = items_[seeThrough_[k].item];
        const float alpha = item.instance.color[3];
        if (out.batches.empty() || out.batches.back().mesh != item.mesh || out.batches.back().texture != item.texture ||
            out.batches.back().alpha != alpha) {
            DrawBatch b;
            b.mesh = item.mesh;
            b.texture = item.texture;
            b.first = static_cast<uint32_t>(k);
            b.alpha = alpha;
            out.batches.push_back(b);
        }
        DrawBatch& batch = out.batches.back();
        ++batch.count;
        const Vec3 reach = glm::max(glm::abs(item.worldMin - eye), glm::abs(item.worldMax - eye));
        batch.farthest = std::max(batch.farthest, glm::length(reach));
        if (!batch.lamps) batch.lamps = InReachOfALamp(item);
        out.instances[k] = item.instance;
        if (outlined && item.outline && item.outline->IsActiveAndEnabled())
            outlined->push_back({item.mesh, item.instance, item.outline->color});
    }
}

void DrawList::UpdateLamps() {
    lamps_.clear();
    for (const PointLight* l : pointLights_) {
        if (!l->IsActiveAndEnabled() || !(l->intensity > 0.0f) || !(l->range > 0.0f)) continue;
        lamps_.push_back({Vec3(l->transform().LocalToWorld() * Vec4(l->center, 1.0f)), l->color * l->intensity, l->range});
    }
    const auto same = [](const LampLight& a, const LampLight& b) {
        return a.position == b.position && a.color == b.color && a.range == b.range;
    };
    if (lamps_.size() == lastLamps_.size() && std::equal(lamps_.begin(), lamps_.end(), lastLamps_.begin(), same) &&
        !lampMap_.empty())
        return;
    lastLamps_ = lamps_;
    ++lampMapVersion_;
    constexpr int n = kLampMapCells;
    lampMap_.assign(static_cast<size_t>(n) * n * 4, 0.0f);
    if (lamps_.empty()) return;
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const LampLight& l : lamps_) {
        lo = glm::min(lo, Vec2(l.position.x, l.position.z) - Vec2(l.range));
        hi = glm::max(hi, Vec2(l.position.x, l.position.z) + Vec2(l.range));
    }
    lampMapOrigin_ = lo;
    lampMapSize_ = std::max(hi.x - lo.x, hi.y - lo.y);
    const float cell = lampMapSize_ / n;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Vec3 at(lo.x + (static_cast<float>(i) + 0.5f) * cell, kLampMapHeight,
                          lo.y + (static_cast<float>(j) + 0.5f) * cell);
            Vec3 sum(0.0f);
            for (const LampLight& l : lamps_) {
                const Vec3 d = l.position - at;
                const float fade = std::clamp(1.0f - glm::dot(d, d) / (l.range * l.range), 0.0f, 1.0f);
                // The colour as given is a display colour: squared into linear light.
                sum += l.color * glm::abs(l.color) * (fade * fade);
            }
            float* out = &lampMap_[(static_cast<size_t>(j) * n + i) * 4];
            out[0] = sum.r, out[1] = sum.g, out[2] = sum.b, out[3] = 1.0f;
        }
}

}  // namespace hm
