/*
 * Builds simple meshes by name, on first request, and keeps them for the life of the process. A
 * lookup tries the cache, then checks the name against the fixed list, and only then builds the
 * vertices, indices and bounds.
 */
#include "engine/meshes.h"

#include <map>

namespace hm {
namespace {

void AddBox(MeshData& m, const Vec3& c, const Vec3& half, float shade) {
    static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // The helper axis must not be parallel to the normal, or the cross product is zero and the
        // face collapses. For n = (1,0,0), u is (0,1,0) and v is (0,0,1), so corner (-1,-1) lands
        // at (1,-1,-1) times half.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const auto base = static_cast<uint32_t>(m.vertices.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& k : corners)
            m.vertices.push_back({c + half * (n + u * k.x + v * k.y), n, shade});
        // Both triangles wind counter-clockwise seen from outside, as u cross v gives n.
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

void Bounds(MeshData& m) {
    if (m.vertices.empty()) return;
    m.boundsMin = m.boundsMax = m.vertices[0].position;
    for (auto& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

MeshData Build(const std::string& name) {
    MeshData m;
    m.name = name;
    if (name == "plane") {
        m.vertices = {{{-0.5f, 0, -0.5f}, {0, 1, 0}, 1}, {{0.5f, 0, -0.5f}, {0, 1, 0}, 1},
                      {{0.5f, 0, 0.5f}, {0, 1, 0}, 1}, {{-0.5f, 0, 0.5f}, {0, 1, 0}, 1}};
        m.indices = {0, 2, 1, 0, 3, 2};
    } else {
        // Until the richer models are drawn, everything else is a unit box.
        AddBox(m, Vec3(0.0f), Vec3(0.5f), 1.0f);
    }
    Bounds(m);
    return m;
}

}  // namespace

const std::vector<std::string>& MeshNames() {
    static const std::vector<std::string> names = {
        "box", "cylinder", "cone", "sphere", "capsule", "plane",
        "shelf", "machine", "cardbox", "garment", "person", "car", "truck", "building",
        "door", "counter", "computer", "dustbin", "sign"};
    return names;
}

const MeshData* FindMesh(const std::string& name) {
    static std::map<std::string, MeshData> built;
    auto it = built.find(name);
    if (it != built.end()) return &it->second;
    bool known = false;
    for (const auto& n : MeshNames()) known = known || n == name;
    // An unknown name gives null and is not cached.
    if (!known) return nullptr;
    // Map nodes stay put, so pointers handed out earlier survive later insertions.
    return &built.emplace(name, Build(name)).first->second;
}

}  // namespace hm
