// The furniture's shapes on the shipped shop: each piece's meshes fit the
// collider that blocks the player and customers, its preview is a ghost of
// the same shapes, the goods rest on the piece where their slots put them,
// and every floor place turns a piece's front into the shop.
#include <limits>

#include "engine/physics/colliders.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "interaction/hands_world.h"
#include "production/stiching_machine.h"

namespace hm::test {
namespace {

// Every MeshRenderer of a tree with its pose relative to the tree's root.
struct Drawn {
    const MeshRenderer* renderer;
    glm::mat4 pose;
};
std::vector<Drawn> DrawnIn(const GameObject* root) {
    std::vector<Drawn> out;
    const glm::mat4 toRoot = glm::inverse(root->transform().LocalToWorld());
    std::vector<const GameObject*> todo{root};
    while (!todo.empty()) {
        const GameObject* o = todo.back();
        todo.pop_back();
        if (auto* r = o->GetComponent<MeshRenderer>()) out.push_back({r, toRoot * o->transform().LocalToWorld()});
        for (const GameObject* c : o->children()) todo.push_back(c);
    }
    return out;
}

Vec3 At(const glm::mat4& m, const Vec3& p) { return Vec3(m * glm::vec4(p, 1.0f)); }

// The closest point to p on triangle abc (Ericson, Real-Time Collision Detection 5.1.5).
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// How far p (world) is from the surface of the object's own mesh.
float DistanceToMesh(const GameObject* o, const Vec3& p) {
    const MeshData* m = FindMesh(o->GetComponent<MeshRenderer>()->mesh);
    const glm::mat4 pose = o->transform().LocalToWorld();
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        const Vec3 a = At(pose, m->vertices[m->indices[i]].position);
        const Vec3 b = At(pose, m->vertices[m->indices[i + 1]].position);
        const Vec3 c = At(pose, m->vertices[m->indices[i + 2]].position);
        best = std::min(best, Distance(p, ClosestOnTriangle(p, a, b, c)));
    }
    return best;
}

class FurnitureLook : public HandsWorld {};

TEST_F(FurnitureLook, EveryPieceFitsItsColliderAndItsPreviewIsAGhostOfTheSameShapes) {
    StartShop();
    for (int kind = kDressRail; kind <= kFastMachine; ++kind) {
        const Shop_Product* product = inv().Furniture(kind);
        ASSERT_TRUE(product && product->Template && product->Dummy) << "kind " << kind;
        SCOPED_TRACE(product->Template->name());
        const auto piece = DrawnIn(product->Template.Get());
        const auto ghost = DrawnIn(product->Dummy.Get());
        const auto* box = product->Template->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        // What the player walks into, and what customers' paths go round, is the shape they see.
        const Vec3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
        Vec3 shapeLo(std::numeric_limits<float>::max()), shapeHi(-std::numeric_limits<float>::max());
        for (const Drawn& d : piece) {
            const MeshData* m = FindMesh(d.renderer->mesh);
            ASSERT_NE(m, nullptr) << d.renderer->mesh;
            for (const auto& v : m->vertices) {
                shapeLo = glm::min(shapeLo, At(d.pose, v.position));
                shapeHi = glm::max(shapeHi, At(d.pose, v.position));
            }
        }
        // No part stands out of the collider by more than a knob's width; the collider may be a little
        // larger than the bare piece, for the goods it carries (hat brims, skirts), but no more.
        constexpr float kOut = 0.02f, kRoom = 0.15f;  // m
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(shapeLo[a], lo[a] - kOut) << "axis " << a << ": a part stands out of the collider";
            EXPECT_LE(shapeHi[a], hi[a] + kOut) << "axis " << a << ": a part stands out of the collider";
            EXPECT_LE(shapeLo[a] - lo[a], kRoom) << "axis " << a << ": the collider is far larger than the piece";
            EXPECT_LE(hi[a] - shapeHi[a], kRoom) << "axis " << a << ": the collider is far larger than the piece";
        }
        const auto* ghostBox = product->Dummy->GetComponent<BoxCollider>();
        ASSERT_NE(ghostBox, nullptr);
        EXPECT_EQ(ghostBox->size, box->size);
        EXPECT_EQ(ghostBox->center, box->center);
        ASSERT_EQ(ghost.size(), piece.size());
        for (size_t i = 0; i < piece.size(); ++i) {
            EXPECT_EQ(ghost[i].renderer->mesh, piece[i].renderer->mesh);
            EXPECT_EQ(ghost[i].pose, piece[i].pose);
            EXPECT_LT(ghost[i].renderer->color.a, 0.6f) << "a preview is see-through";
        }
    }
}

TEST_F(FurnitureLook, GoodsHangOnTheRailsAndStandOnTheShelvesWhereTheirSlotsAre) {
    // Each shelf kind full of what it takes, as a saved game brings it back.
    struct Case {
        int place, kind, clothType, slots;
    };
    const Case cases[] = {{0, kDressRail, kDress, 8}, {1, kDressRack, kDress, 12}, {2, kHatStand, kHats, 8},
                          {3, kShoeBagShelf, kShoes, 12}, {4, kShoeBagShelf, kBags, 12}};
    std::vector<std::pair<std::string, int>> saved;
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.place) + "0" + std::to_string(c.kind);
        saved.insert(saved.end(), {{"FurnitureSavePosition0" + std::to_string(c.place), 1},
                                   {"FurnitureSaveIndex0" + std::to_string(c.place), c.kind},
                                   {"ProductCounter" + at, c.slots}, {"Product_Type" + at, c.clothType},
                                   {"Product_Index" + at, 1}});
    }
    StartShop(saved);
    int checked = 0;
    Walk([&](GameObject* o) {
        auto* shelf = o->GetComponent<ProductShelf>();
        if (!shelf || o->destroyed()) return;
        SCOPED_TRACE(o->name());
        EXPECT_EQ(shelf->ProductCounter, static_cast<int>(shelf->shelf.ProductObject.size())) << "the shelf is full";
        for (const Ref<GameObject>& ref : shelf->shelf.ProductObject) {
            const GameObject* item = ref.Get();
            ASSERT_NE(item, nullptr);
            const auto* drawn = item->GetComponent<MeshRenderer>();
            const MeshData* m = FindMesh(drawn->mesh);
            // A dress hangs by the top of its hook; shoes, bags and hats rest on their base.
            const bool hangs = drawn->mesh == "dress";
            const Vec3 support(0.0f, hangs ? m->boundsMax.y : m->boundsMin.y, 0.0f);
            EXPECT_LT(DistanceToMesh(o, item->transform().TransformPoint(support)), 0.015f)
                << item->name() << (hangs ? " does not hang on a bar" : " floats or sinks");
            ++checked;
        }
    });
    EXPECT_EQ(checked, 8 + 12 + 8 + 12 + 12);
}

TEST_F(FurnitureLook, AtEveryFloorPlaceAPieceFacesIntoTheShopWithRoomToStandInFront) {
    // The shelves with a back (the shoe and bag shelf) on every shelf place, machines on every machine place.
    std::vector<std::pair<std::string, int>> saved;
    for (int p = 0; p < 6; ++p)
        saved.insert(saved.end(), {{"FurnitureSavePosition0" + std::to_string(p), 1},
                                   {"FurnitureSaveIndex0" + std::to_string(p), kShoeBagShelf}});
    for (int p = 0; p < 3; ++p)
        saved.insert(saved.end(), {{"FurnitureSavePosition1" + std::to_string(p), 1},
                                   {"FurnitureSaveIndex1" + std::to_string(p), p == 1 ? kFastMachine : kMachine}});
    StartShop(saved);
    const Vec3 door = world->FindPath("/Shop/Door")->transform().position();
    int pieces = 0;
    for (GameObject* root : world->Roots()) {
        const bool furniture = root->GetComponent<ProductShelf>() || root->GetComponent<StichingMachine>();
        if (!furniture || root->destroyed()) continue;
        SCOPED_TRACE(root->name());
        ++pieces;
        const Transform& t = root->transform();
        const Vec3 front = t.forward();  // the meshes' front is their +z
        EXPECT_GT(glm::dot(front, door - t.position()), 0.0f) << "the front looks away from the door";
        // Someone stands in front of it: a ray from its front face at waist height meets nothing for 1.2 m.
        const auto* box = root->GetComponent<BoxCollider>();
        const Vec3 origin = t.TransformPoint(Vec3(0.0f, 1.0f, box->center.z + box->size.z * 0.5f + 0.02f));
        RaycastHit hit;
        if (Raycast(*world, origin, front, 1.2f, hit))
            ADD_FAILURE() << "only " << hit.distance << " m in front, to " << hit.gameObject()->Path();
    }
    EXPECT_EQ(pieces, 9);
}

}  // namespace
}  // namespace hm::test
