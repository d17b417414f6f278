#include "engine/view/meshes.h"

#include <cmath>
#include <map>

namespace hm {
namespace {

// Every part is written with outward normals and triangles whose
// (b - a) x (c - a) points along that normal.
constexpr float kPi = 3.14159265358979f;
constexpr int kRoundSegments = 16;  // around cylinders, cones, spheres and capsules
constexpr int kFarRoundSegments = 8;  // the far versions of spheres and capsules (a quarter of the triangles)

void Tri(MeshData& m, uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }

uint32_t Vertex(MeshData& m, const Vec3& p, const Vec3& n, float shade) {
    m.vertices.push_back({p, n, shade});
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

void AddBox(MeshData& m, const Vec3& c, const Vec3& half, float shade) {
    static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const auto base = static_cast<uint32_t>(m.vertices.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& k : corners) m.vertices.push_back({c + half * (n + u * k.x + v * k.y), n, shade});
        Tri(m, base, base + 1, base + 2);
        Tri(m, base, base + 2, base + 3);
    }
}

// Box from its min and max corners (handy for furniture parts).
void AddBlock(MeshData& m, const Vec3& lo, const Vec3& hi, float shade) {
    AddBox(m, (lo + hi) * 0.5f, (hi - lo) * 0.5f, shade);
}

// A box of half extents `half` about `c`, tilted by `angle` radians about the
// x axis (positive tips its +z end down), for sloped parts.
void AddTiltedBlock(MeshData& m, const Vec3& c, const Vec3& half, float angle, float shade) {
    const auto first = m.vertices.size();
    AddBox(m, Vec3(0.0f), half, shade);
    const float cs = std::cos(angle), sn = std::sin(angle);
    auto turn = [&](const Vec3& v) { return Vec3(v.x, v.y * cs - v.z * sn, v.y * sn + v.z * cs); };
    for (size_t i = first; i < m.vertices.size(); ++i) {
        m.vertices[i].position = turn(m.vertices[i].position) + c;
        m.vertices[i].normal = turn(m.vertices[i].normal);
    }
}

// Upright cylinder (or a cone when topRadius is 0, a frustum otherwise)
// from y0 to y1, with caps.
void AddFrustum(MeshData& m, const Vec3& base, float bottomRadius, float topRadius, float height, float shade,
                int segments = kRoundSegments) {
    const float slope = (bottomRadius - topRadius) / height;
    const auto ring0 = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir(std::cos(a), 0.0f, -std::sin(a));
        const Vec3 n = glm::normalize(dir + Vec3(0.0f, slope, 0.0f));
        Vertex(m, base + dir * bottomRadius, n, shade);
        Vertex(m, base + dir * topRadius + Vec3(0.0f, height, 0.0f), n, shade);
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t b0 = ring0 + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        Tri(m, b0, b1, t1);
        if (topRadius > 0.0f) Tri(m, b0, t1, t0);
    }
    auto cap = [&](float y, float r, const Vec3& n) {
        if (r <= 0.0f) return;
        const uint32_t centre = Vertex(m, base + Vec3(0.0f, y, 0.0f), n, shade);
        const auto first = static_cast<uint32_t>(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            Vertex(m, base + Vec3(std::cos(a) * r, y, -std::sin(a) * r), n, shade);
        }
        for (int i = 0; i < segments; ++i) {
            if (n.y > 0) Tri(m, centre, first + i, first + i + 1);
            else Tri(m, centre, first + i + 1, first + i);
        }
    };
    cap(height, topRadius, Vec3(0, 1, 0));
    cap(0.0f, bottomRadius, Vec3(0, -1, 0));
}

// Sphere, or a capsule when stretch > 0 (the two halves pulled apart by stretch).
void AddSphere(MeshData& m, const Vec3& c, float radius, float stretch, float shade, int segments = kRoundSegments) {
    const int rings = segments / 2;
    const auto first = static_cast<uint32_t>(m.vertices.size());
    // Rows from top to bottom; the equator is doubled for the capsule's straight part.
    int rows = 0;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        const int copies = (stretch > 0.0f && r == rings / 2) ? 2 : 1;
        for (int k = 0; k < copies; ++k) {
            const float lift = (stretch > 0.0f) ? ((r < rings / 2 || (r == rings / 2 && k == 0)) ? stretch : -stretch) : 0.0f;
            for (int s = 0; s <= segments; ++s) {
                const float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
                const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
                Vertex(m, c + n * radius + Vec3(0.0f, lift, 0.0f), n, shade);
            }
            ++rows;
        }
    }
    const uint32_t stride = segments + 1;
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = first + r * stride + s, b = a + 1, d = a + stride, e = d + 1;
            Tri(m, a, d, e);
            Tri(m, a, e, b);
        }
}

// Flat quad facing +y, centred at c.
void AddQuadUp(MeshData& m, const Vec3& c, float halfX, float halfZ, float shade) {
    const Vec3 n(0, 1, 0);
    const uint32_t a = Vertex(m, c + Vec3(-halfX, 0, -halfZ), n, shade);
    const uint32_t b = Vertex(m, c + Vec3(halfX, 0, -halfZ), n, shade);
    const uint32_t d = Vertex(m, c + Vec3(halfX, 0, halfZ), n, shade);
    const uint32_t e = Vertex(m, c + Vec3(-halfX, 0, halfZ), n, shade);
    Tri(m, a, e, d);
    Tri(m, a, d, b);
}

// A wheel: a cylinder on its side (axis along x), `width` wide from x, its
// centre `radius` up at z, and a hub cap on its outer face in `hubShade`.
void AddWheel(MeshData& m, float x, float z, float radius, float width, float shade, float hubShade, bool hubOnLeft) {
    MeshData wheel;
    AddFrustum(wheel, {0.0f, 0.0f, 0.0f}, radius, radius, width, shade, 12);
    const float hubY = hubOnLeft ? -0.01f : width;
    AddFrustum(wheel, {0.0f, hubY, 0.0f}, radius * 0.5f, radius * 0.5f, 0.01f, hubShade, 8);
    for (auto& v : wheel.vertices) {  // lay the cylinder on its side (axis along x)
        v.position = Vec3(v.position.y, v.position.x, v.position.z) + Vec3(x, radius, z);
        v.normal = Vec3(v.normal.y, v.normal.x, v.normal.z);
    }
    // Swapping two axes mirrors the triangles; turn them back.
    for (size_t i = 0; i < wheel.indices.size(); i += 3) std::swap(wheel.indices[i + 1], wheel.indices[i + 2]);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), wheel.vertices.begin(), wheel.vertices.end());
    for (uint32_t i : wheel.indices) m.indices.push_back(base + i);
}

// Moves the vertices from `first` on by a rotation (orthonormal columns,
// right-handed) and then an offset; normals turn with them.
void Place(MeshData& m, size_t first, const glm::mat3& turn, const Vec3& offset) {
    for (size_t i = first; i < m.vertices.size(); ++i) {
        m.vertices[i].position = turn * m.vertices[i].position + offset;
        m.vertices[i].normal = glm::normalize(turn * m.vertices[i].normal);
    }
}

// A right-handed frame whose second column (the local y) points along `dir`.
glm::mat3 FrameAlong(const Vec3& dir) {
    const Vec3 y = glm::normalize(dir);
    const Vec3 ref = std::abs(y.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 x = glm::normalize(glm::cross(y, ref));
    return glm::mat3(x, y, glm::cross(x, y));
}

// A round bar from a to b (tubes, poles, rails), with caps.
void AddTube(MeshData& m, const Vec3& a, const Vec3& b, float radius, float shade, int segments = 8) {
    const auto first = m.vertices.size();
    AddFrustum(m, Vec3(0.0f), radius, radius, glm::length(b - a), shade, segments);
    Place(m, first, FrameAlong(b - a), a);
}

// A square bar from a to b, `half` thick on each side (struts, hanger arms).
void AddStrut(MeshData& m, const Vec3& a, const Vec3& b, float half, float shade) {
    const auto first = m.vertices.size();
    const float length = glm::length(b - a);
    AddBox(m, Vec3(0.0f, length * 0.5f, 0.0f), Vec3(half, length * 0.5f, half), shade);
    Place(m, first, FrameAlong(b - a), a);
}

void Bounds(MeshData& m) {
    if (m.vertices.empty()) return;
    m.boundsMin = m.boundsMax = m.vertices[0].position;
    for (auto& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

// ---- composed models, in metres, standing on y = 0, front towards +z.

// 1.2 m wide, 1.8 m tall, 0.5 m deep; four shelf boards.
void BuildShelf(MeshData& m) {
    AddBlock(m, {-0.6f, 0.0f, -0.25f}, {-0.56f, 1.8f, 0.25f}, 0.8f);
    AddBlock(m, {0.56f, 0.0f, -0.25f}, {0.6f, 1.8f, 0.25f}, 0.8f);
    AddBlock(m, {-0.56f, 0.0f, -0.25f}, {0.56f, 1.8f, -0.22f}, 0.65f);
    for (int i = 0; i < 4; ++i) {
        const float y = 0.08f + 0.55f * static_cast<float>(i);
        AddBlock(m, {-0.56f, y, -0.22f}, {0.56f, y + 0.04f, 0.25f}, 1.0f);
    }
}

// A sewing machine on its table: 1.0 m wide table, the machine head on top.
// The needle is the thin block at x in [0.18, 0.2], y in [1.0, 1.12]: the
// windowed presenter bobs it while the machine plays.
void BuildMachine(MeshData& m) {
    AddBlock(m, {-0.5f, 0.72f, -0.3f}, {0.5f, 0.78f, 0.3f}, 1.0f);           // table top
    for (float x : {-0.45f, 0.41f})
        for (float z : {-0.26f, 0.22f}) AddBlock(m, {x, 0.0f, z}, {x + 0.04f, 0.72f, z + 0.04f}, 0.6f);
    AddBlock(m, {-0.3f, 0.78f, -0.12f}, {0.3f, 0.86f, 0.12f}, 0.85f);      // bed
    AddBlock(m, {-0.3f, 0.86f, -0.08f}, {-0.18f, 1.2f, 0.08f}, 0.9f);      // pillar
    AddBlock(m, {-0.3f, 1.2f, -0.08f}, {0.26f, 1.3f, 0.08f}, 0.9f);        // arm
    AddBlock(m, {0.14f, 1.12f, -0.06f}, {0.26f, 1.2f, 0.06f}, 0.75f);      // head
    AddBlock(m, {0.18f, 1.0f, -0.01f}, {0.2f, 1.12f, 0.01f}, 0.35f);       // needle
    AddFrustum(m, {-0.34f, 1.13f, 0.0f}, 0.07f, 0.07f, 0.03f, 0.5f);       // hand wheel
}

// A 0.5 x 0.4 x 0.4 m carton: the flaps' seam across the top, a tape strip
// over it and down both ends, and a lighter label face on the front (+z).
void BuildCardbox(MeshData& m) {
    AddBlock(m, {-0.25f, 0.0f, -0.2f}, {0.25f, 0.4f, 0.2f}, 0.88f);
    AddBlock(m, {-0.26f, 0.4f, -0.04f}, {0.26f, 0.41f, 0.04f}, 0.62f);      // tape over the seam
    AddBlock(m, {-0.26f, 0.3f, -0.04f}, {-0.25f, 0.4f, 0.04f}, 0.62f);      // and down the ends
    AddBlock(m, {0.25f, 0.3f, -0.04f}, {0.26f, 0.4f, 0.04f}, 0.62f);
    AddBlock(m, {-0.16f, 0.08f, 0.2f}, {0.16f, 0.28f, 0.205f}, 1.0f);        // label face
    AddBlock(m, {-0.13f, 0.2f, 0.205f}, {0.13f, 0.22f, 0.207f}, 0.5f);       // its printed lines
    AddBlock(m, {-0.13f, 0.14f, 0.205f}, {0.05f, 0.16f, 0.207f}, 0.5f);
}

// A shirt on a hanger, hanging from y = 1.0 (hook) down to 0.25.
void BuildGarment(MeshData& m) {
    AddBlock(m, {-0.22f, 0.3f, -0.03f}, {0.22f, 0.85f, 0.03f}, 1.0f);      // body
    AddBlock(m, {-0.38f, 0.62f, -0.025f}, {-0.22f, 0.85f, 0.025f}, 0.9f);  // sleeves
    AddBlock(m, {0.22f, 0.62f, -0.025f}, {0.38f, 0.85f, 0.025f}, 0.9f);
    AddBlock(m, {-0.08f, 0.8f, 0.03f}, {0.08f, 0.86f, 0.04f}, 0.75f);      // collar
    AddBlock(m, {-0.24f, 0.86f, -0.01f}, {0.24f, 0.88f, 0.01f}, 0.4f);     // hanger bar
    AddBlock(m, {-0.01f, 0.88f, -0.01f}, {0.01f, 1.0f, 0.01f}, 0.4f);      // hook
}

// A person 1.75 m tall. Hips at 0.9 m; legs are the parts below the hips at
// |x| in [0.04, 0.2], arms the parts with |x| > 0.24: the windowed presenter
// swings them while walking.
void BuildPerson(MeshData& m) {
    AddBlock(m, {-0.18f, 0.0f, -0.1f}, {-0.04f, 0.9f, 0.1f}, 0.55f);      // left leg
    AddBlock(m, {0.04f, 0.0f, -0.1f}, {0.18f, 0.9f, 0.1f}, 0.55f);        // right leg
    AddBlock(m, {-0.22f, 0.9f, -0.12f}, {0.22f, 1.45f, 0.12f}, 1.0f);     // torso
    AddBlock(m, {-0.33f, 0.85f, -0.07f}, {-0.25f, 1.42f, 0.07f}, 0.9f);   // arms
    AddBlock(m, {0.25f, 0.85f, -0.07f}, {0.33f, 1.42f, 0.07f}, 0.9f);
    AddBlock(m, {-0.05f, 1.45f, -0.05f}, {0.05f, 1.52f, 0.05f}, 0.8f);    // neck
    AddSphere(m, {0.0f, 1.63f, 0.0f}, 0.12f, 0.0f, 0.85f);                // head
    AddBlock(m, {-0.06f, 1.6f, 0.1f}, {0.06f, 1.64f, 0.125f}, 0.6f);      // face: shows which way it walks
}

// A small car, 4 m long along z (front at +z), 1.7 m wide: the painted body
// ("car"); its windows ("car_glass") and wheels ("car_wheels") are their own
// meshes so each takes its own colour.
void BuildCar(MeshData& m) {
    AddBlock(m, {-0.85f, 0.3f, -2.0f}, {0.85f, 0.85f, 2.0f}, 1.0f);       // lower body
    AddBlock(m, {-0.8f, 0.85f, -1.9f}, {0.8f, 0.95f, 1.95f}, 0.95f);      // shoulder line
    AddBlock(m, {-0.75f, 0.95f, -1.2f}, {0.75f, 1.42f, 0.6f}, 0.9f);      // cabin
    AddBlock(m, {-0.7f, 1.42f, -1.1f}, {0.7f, 1.46f, 0.5f}, 0.85f);       // roof
    AddBlock(m, {-0.88f, 0.28f, 1.95f}, {0.88f, 0.45f, 2.08f}, 0.35f);    // front bumper
    AddBlock(m, {-0.88f, 0.28f, -2.08f}, {0.88f, 0.45f, -1.95f}, 0.35f);  // rear bumper
    for (float x : {-0.7f, 0.45f}) {
        AddBlock(m, {x, 0.62f, 2.0f}, {x + 0.25f, 0.75f, 2.03f}, 1.0f);    // head lamps
        AddBlock(m, {x, 0.65f, -2.03f}, {x + 0.25f, 0.75f, -2.0f}, 0.5f);  // tail lamps
    }
    for (float x : {-0.87f, 0.85f})                                        // wheel arches
        for (float z : {-1.3f, 1.3f}) AddBlock(m, {x, 0.3f, z - 0.42f}, {x + 0.02f, 0.72f, z + 0.42f}, 0.3f);
}

void BuildCarGlass(MeshData& m) {
    AddBlock(m, {-0.7f, 0.98f, 0.6f}, {0.7f, 1.38f, 0.63f}, 1.0f);        // windscreen
    AddBlock(m, {-0.7f, 1.0f, -1.23f}, {0.7f, 1.36f, -1.2f}, 0.85f);      // rear window
    for (float x : {-0.78f, 0.75f}) {                                      // side windows, front and back
        AddBlock(m, {x, 1.0f, -0.25f}, {x + 0.03f, 1.38f, 0.5f}, 0.9f);
        AddBlock(m, {x, 1.0f, -1.1f}, {x + 0.03f, 1.38f, -0.35f}, 0.9f);
    }
}

void BuildCarWheels(MeshData& m) {
    for (float z : {-1.3f, 1.3f}) {
        AddWheel(m, -0.9f, z, 0.32f, 0.2f, 0.6f, 1.0f, true);
        AddWheel(m, 0.7f, z, 0.32f, 0.2f, 0.6f, 1.0f, false);
        AddBlock(m, {-0.7f, 0.28f, z - 0.04f}, {0.7f, 0.36f, z + 0.04f}, 0.4f);  // axle
    }
}

// A delivery truck, 7 m long along z (cab at +z): the painted cab and chassis
// ("truck"), the cargo box ("truck_box", its own colour), windows
// ("truck_glass") and six wheels ("truck_wheels").
void BuildTruck(MeshData& m) {
    AddBlock(m, {-1.0f, 0.45f, -3.5f}, {1.0f, 0.7f, 3.4f}, 0.35f);        // chassis
    AddBlock(m, {-1.1f, 0.6f, 1.7f}, {1.1f, 1.5f, 3.5f}, 1.0f);           // cab, lower
    AddBlock(m, {-1.05f, 1.5f, 1.7f}, {1.05f, 2.5f, 3.2f}, 0.95f);        // cab, upper
    AddBlock(m, {-1.05f, 2.5f, 1.7f}, {1.05f, 2.62f, 3.1f}, 0.85f);       // cab roof
    AddBlock(m, {-1.12f, 0.35f, 3.45f}, {1.12f, 0.7f, 3.62f}, 0.35f);     // bumper
    AddBlock(m, {-0.6f, 0.8f, 3.5f}, {0.6f, 1.3f, 3.53f}, 0.45f);         // grille
    for (float x : {-0.95f, 0.65f}) AddBlock(m, {x, 0.85f, 3.5f}, {x + 0.3f, 1.05f, 3.54f}, 1.0f);  // lamps
    for (float x : {-1.16f, 1.1f}) AddBlock(m, {x, 1.9f, 3.0f}, {x + 0.06f, 2.2f, 3.1f}, 0.35f);    // mirrors
}

void BuildTruckBox(MeshData& m) {
    AddBlock(m, {-1.15f, 0.7f, -3.5f}, {1.15f, 3.1f, 1.6f}, 1.0f);
    AddBlock(m, {-1.18f, 3.1f, -3.53f}, {1.18f, 3.18f, 1.63f}, 0.8f);     // top rail
    AddBlock(m, {-1.18f, 0.7f, -3.53f}, {1.18f, 0.8f, 1.63f}, 0.8f);      // bottom rail
    AddBlock(m, {-0.02f, 0.8f, -3.53f}, {0.02f, 3.1f, -3.5f}, 0.6f);      // rear doors' seam
    AddBlock(m, {-1.18f, 1.4f, -3.2f}, {-1.15f, 2.4f, 1.2f}, 0.9f);       // side panels for a livery
    AddBlock(m, {1.15f, 1.4f, -3.2f}, {1.18f, 2.4f, 1.2f}, 0.9f);
}

// The truck's open flatbed behind the cab (in place of the cargo box): the
// deck, its top at 0.8 m, from z -3.5 to 1.6, side and tail boards lower than a
// box and a head board against the cab, so the loaded boxes are seen riding on it.
void BuildTruckBed(MeshData& m) {
    AddBlock(m, {-1.15f, 0.7f, -3.5f}, {1.15f, 0.8f, 1.6f}, 0.8f);       // deck
    for (float x : {-1.15f, 1.07f}) AddBlock(m, {x, 0.8f, -3.5f}, {x + 0.08f, 0.98f, 1.6f}, 0.9f);  // side boards
    AddBlock(m, {-1.15f, 0.8f, -3.5f}, {1.15f, 0.98f, -3.42f}, 0.9f);    // tail board
    AddBlock(m, {-1.15f, 0.8f, 1.52f}, {1.15f, 2.2f, 1.6f}, 1.0f);       // head board
}

// The wholesale depot, 10 m wide along x, its front at z 0 facing -z (the
// street): a loading dock 1 m high, the back wall with two roller doors, and
// a canopy over the dock.
void BuildDepot(MeshData& m) {
    AddBlock(m, {-5.0f, 0.0f, 0.0f}, {5.0f, 1.0f, 3.0f}, 0.75f);         // dock
    AddBlock(m, {-5.0f, 0.0f, 3.0f}, {5.0f, 5.0f, 4.0f}, 1.0f);          // back wall
    for (float x : {-2.5f, 2.5f}) {
        AddBlock(m, {x - 1.6f, 1.0f, 2.95f}, {x + 1.6f, 3.8f, 3.0f}, 0.55f);  // roller door
        for (float y = 1.3f; y < 3.8f; y += 0.45f) AddBlock(m, {x - 1.6f, y, 2.93f}, {x + 1.6f, y + 0.05f, 2.95f}, 0.45f);
    }
    AddBlock(m, {-5.3f, 4.3f, -0.8f}, {5.3f, 4.5f, 4.0f}, 0.85f);        // canopy
    for (float x : {-4.9f, 4.7f}) AddBlock(m, {x, 1.0f, -0.7f}, {x + 0.2f, 4.3f, -0.5f}, 0.6f);  // canopy posts
    AddBlock(m, {-5.0f, 0.9f, -0.1f}, {5.0f, 1.0f, 0.0f}, 0.35f);        // bumper strip
}

void BuildTruckGlass(MeshData& m) {
    AddBlock(m, {-0.95f, 1.6f, 3.2f}, {0.95f, 2.4f, 3.23f}, 1.0f);        // windscreen
    for (float x : {-1.08f, 1.05f}) AddBlock(m, {x, 1.6f, 2.2f}, {x + 0.03f, 2.35f, 3.1f}, 0.9f);
}

void BuildTruckWheels(MeshData& m) {
    for (float z : {-2.6f, -1.6f, 2.6f}) {
        AddWheel(m, -1.1f, z, 0.45f, 0.3f, 0.6f, 1.0f, true);
        AddWheel(m, 0.8f, z, 0.45f, 0.3f, 0.6f, 1.0f, false);
        AddBlock(m, {-0.8f, 0.4f, z - 0.05f}, {0.8f, 0.5f, z + 0.05f}, 0.4f);  // axle
    }
}

// A shop front building 8 m wide, 5 m deep, 4 m tall with a roof edge.
void BuildBuilding(MeshData& m) {
    AddBlock(m, {-4.0f, 0.0f, -2.5f}, {4.0f, 4.0f, 2.5f}, 1.0f);
    AddBlock(m, {-4.2f, 4.0f, -2.7f}, {4.2f, 4.3f, 2.7f}, 0.7f);
    AddBlock(m, {-3.5f, 0.6f, 2.5f}, {-0.8f, 2.6f, 2.55f}, 0.4f);         // window
    AddBlock(m, {0.5f, 0.0f, 2.5f}, {1.7f, 2.4f, 2.55f}, 0.6f);           // door
}

// A door leaf 0.9 m wide and 2.1 m tall, hinged on its left edge at x = 0:
// a frame round a glass opening (the pane is "door_glass"), a kick panel
// and a push bar on both faces.
void BuildDoor(MeshData& m) {
    AddBlock(m, {0.0f, 0.0f, -0.025f}, {0.12f, 2.1f, 0.025f}, 1.0f);      // hinge stile
    AddBlock(m, {0.78f, 0.0f, -0.025f}, {0.9f, 2.1f, 0.025f}, 1.0f);      // lock stile
    AddBlock(m, {0.12f, 1.96f, -0.025f}, {0.78f, 2.1f, 0.025f}, 1.0f);    // top rail
    AddBlock(m, {0.12f, 0.0f, -0.025f}, {0.78f, 0.7f, 0.025f}, 0.9f);     // kick panel
    for (float z : {0.025f, -0.055f}) {
        AddBlock(m, {0.66f, 0.85f, z}, {0.7f, 1.25f, z + 0.03f}, 0.3f);   // push bars
        AddBlock(m, {0.2f, 0.25f, z}, {0.7f, 0.29f, z + 0.01f}, 0.7f);    // panel moulding
    }
}

// The door's glass pane, in the opening of "door".
void BuildDoorGlass(MeshData& m) { AddBlock(m, {0.12f, 0.7f, -0.01f}, {0.78f, 1.96f, 0.01f}, 1.0f); }

// Posts and lintel round a door opening 1.2 m wide and 2.42 m tall in a wall
// 0.3 m thick (centred on z = 0): closes the gap between the leaf and the wall.
void BuildDoorFrame(MeshData& m) {
    for (float s : {-1.0f, 1.0f}) {
        const float x0 = s < 0 ? -0.72f : 0.6f, x1 = s < 0 ? -0.6f : 0.72f;
        AddBlock(m, {x0, 0.0f, -0.2f}, {x1, 2.58f, 0.2f}, 1.0f);            // posts
    }
    AddBlock(m, {-0.72f, 2.42f, -0.2f}, {0.72f, 2.58f, 0.2f}, 1.0f);       // lintel
    AddBlock(m, {-0.6f, 0.0f, -0.2f}, {0.6f, 0.02f, 0.2f}, 0.6f);          // threshold
}

// A shop window 2 m wide and 1.6 m tall, standing on y = 0 (its sill), on the
// face of a wall: frame, a mullion and a sill ("shop_window_glass" is the pane).
void BuildShopWindow(MeshData& m) {
    AddBlock(m, {-1.0f, 0.0f, 0.0f}, {1.0f, 0.1f, 0.06f}, 1.0f);           // bottom
    AddBlock(m, {-1.0f, 1.5f, 0.0f}, {1.0f, 1.6f, 0.06f}, 1.0f);           // top
    AddBlock(m, {-1.0f, 0.1f, 0.0f}, {-0.92f, 1.5f, 0.06f}, 1.0f);         // sides
    AddBlock(m, {0.92f, 0.1f, 0.0f}, {1.0f, 1.5f, 0.06f}, 1.0f);
    AddBlock(m, {-0.03f, 0.1f, 0.0f}, {0.03f, 1.5f, 0.05f}, 0.9f);         // mullion
    AddBlock(m, {-1.08f, -0.06f, 0.0f}, {1.08f, 0.0f, 0.14f}, 0.8f);       // sill
}

void BuildShopWindowGlass(MeshData& m) {
    AddBlock(m, {-0.92f, 0.1f, 0.0f}, {0.92f, 1.5f, 0.02f}, 1.0f);
    AddBlock(m, {-0.9f, 1.2f, 0.02f}, {-0.5f, 1.45f, 0.025f}, 0.85f);      // a darker reflection band
}

// A skirting board 1 m long (scale x for length), 0.12 m tall, standing
// out 0.02 m from a wall face at z = 0, with a small top bevel.
void BuildSkirting(MeshData& m) {
    AddBlock(m, {-0.5f, 0.0f, 0.0f}, {0.5f, 0.1f, 0.02f}, 1.0f);
    AddBlock(m, {-0.5f, 0.1f, 0.0f}, {0.5f, 0.12f, 0.012f}, 0.8f);
}

// A ceiling lamp hanging from y = 0: a 1.2 m housing on two short rods ("ceiling_lamp_light" is
// the lit diffuser under it).
void BuildCeilingLamp(MeshData& m) {
    for (float x : {-0.45f, 0.43f}) AddBlock(m, {x, -0.3f, -0.01f}, {x + 0.02f, 0.0f, 0.01f}, 0.6f);  // rods
    AddBlock(m, {-0.6f, -0.38f, -0.15f}, {0.6f, -0.3f, 0.15f}, 1.0f);
    AddBlock(m, {-0.62f, -0.4f, -0.17f}, {0.62f, -0.38f, 0.17f}, 0.8f);     // rim
}

void BuildCeilingLampLight(MeshData& m) { AddBlock(m, {-0.56f, -0.42f, -0.12f}, {0.56f, -0.4f, 0.12f}, 1.0f); }

// A shop awning 4 m wide, slanting 1.2 m out from a wall at z = 0 (out
// towards +z) and down from y = 0 to -0.6, in stripes of two tones, with a
// scalloped valance and the two arms that hold it.
void BuildAwning(MeshData& m) {
    const float length = std::sqrt(1.2f * 1.2f + 0.6f * 0.6f), tilt = std::atan2(0.6f, 1.2f);
    const int stripes = 16;
    for (int i = 0; i < stripes; ++i) {
        const float x0 = -2.0f + 4.0f * static_cast<float>(i) / stripes, x1 = x0 + 4.0f / stripes;
        const float shade = i % 2 ? 1.0f : 0.62f;
        AddTiltedBlock(m, {(x0 + x1) * 0.5f, -0.3f, 0.6f}, {(x1 - x0) * 0.5f, 0.015f, length * 0.5f}, tilt, shade);
        AddBlock(m, {x0, -0.82f, 1.18f}, {x1, -0.6f, 1.22f}, shade);                   // valance
        AddBlock(m, {x0 + 0.04f, -0.88f, 1.18f}, {x1 - 0.04f, -0.82f, 1.22f}, shade);  // its scallops
    }
    for (float x : {-1.9f, 1.86f}) AddBlock(m, {x, -0.62f, 0.0f}, {x + 0.04f, -0.58f, 1.2f}, 0.3f);  // arms
}

// A board for a shop's name, 1 m wide and 0.6 m tall from y = 0, 0.08 m
// deep, with a raised frame and two wall brackets behind.
void BuildSignBoard(MeshData& m) {
    AddBlock(m, {-0.5f, 0.0f, -0.04f}, {0.5f, 0.6f, 0.04f}, 1.0f);
    AddBlock(m, {-0.52f, -0.02f, 0.04f}, {0.52f, 0.03f, 0.06f}, 0.55f);     // frame
    AddBlock(m, {-0.52f, 0.57f, 0.04f}, {0.52f, 0.62f, 0.06f}, 0.55f);
    AddBlock(m, {-0.52f, 0.03f, 0.04f}, {-0.47f, 0.57f, 0.06f}, 0.55f);
    AddBlock(m, {0.47f, 0.03f, 0.04f}, {0.52f, 0.57f, 0.06f}, 0.55f);
    for (float x : {-0.35f, 0.33f}) AddBlock(m, {x, 0.2f, -0.2f}, {x + 0.02f, 0.4f, -0.04f}, 0.4f);  // brackets
}

// The checkout counter: 2 m long, 1 m tall, with a top overhang, an inset
// front panel and a kick plate.
void BuildCounter(MeshData& m) {
    AddBlock(m, {-1.0f, 0.1f, -0.3f}, {1.0f, 0.95f, 0.3f}, 0.85f);
    AddBlock(m, {-1.05f, 0.95f, -0.35f}, {1.05f, 1.0f, 0.35f}, 1.0f);      // top
    AddBlock(m, {-0.98f, 0.0f, -0.28f}, {0.98f, 0.1f, 0.28f}, 0.45f);      // plinth
    AddBlock(m, {-0.9f, 0.2f, 0.3f}, {0.9f, 0.85f, 0.32f}, 0.7f);          // front panel
    AddBlock(m, {-0.9f, 0.2f, -0.32f}, {0.9f, 0.85f, -0.3f}, 0.7f);        // back panel
}

// A cash register on y = 0, 0.4 m wide: drawer, a sloped keypad and a
// small display on a neck, facing +z.
void BuildRegister(MeshData& m) {
    AddBlock(m, {-0.2f, 0.0f, -0.18f}, {0.2f, 0.1f, 0.18f}, 0.7f);         // drawer
    AddBlock(m, {-0.19f, 0.1f, -0.16f}, {0.19f, 0.16f, 0.12f}, 1.0f);      // body
    AddBlock(m, {-0.16f, 0.16f, -0.05f}, {0.16f, 0.18f, 0.11f}, 0.4f);     // keypad
    AddBlock(m, {-0.03f, 0.16f, -0.14f}, {0.03f, 0.26f, -0.1f}, 0.8f);     // neck
    AddBlock(m, {-0.12f, 0.26f, -0.15f}, {0.12f, 0.34f, -0.09f}, 0.9f);    // display
}

// A flat barcode scanner on the counter top: a pad with its window and an
// upright reader at the back, 0.3 m wide.
void BuildScanner(MeshData& m) {
    AddBlock(m, {-0.15f, 0.0f, -0.12f}, {0.15f, 0.03f, 0.12f}, 1.0f);
    AddBlock(m, {-0.1f, 0.03f, -0.06f}, {0.1f, 0.035f, 0.08f}, 0.45f);     // window
    AddBlock(m, {-0.1f, 0.03f, -0.12f}, {0.1f, 0.2f, -0.08f}, 0.85f);      // upright
    AddBlock(m, {-0.07f, 0.08f, -0.08f}, {0.07f, 0.17f, -0.075f}, 0.45f);
}

// A customer display for the bill: a foot, a post and a small screen turned
// towards +z, 0.45 m tall.
void BuildBillDisplay(MeshData& m) {
    AddBlock(m, {-0.08f, 0.0f, -0.06f}, {0.08f, 0.02f, 0.06f}, 0.6f);
    AddBlock(m, {-0.015f, 0.02f, -0.015f}, {0.015f, 0.3f, 0.015f}, 0.6f);
    AddBlock(m, {-0.14f, 0.28f, -0.03f}, {0.14f, 0.45f, 0.0f}, 0.7f);
    AddBlock(m, {-0.12f, 0.3f, 0.0f}, {0.12f, 0.43f, 0.008f}, 1.0f);       // screen
}

// A desktop computer: monitor on a stand and a keyboard, on y = 0 (put it on a table).
void BuildComputer(MeshData& m) {
    AddBlock(m, {-0.1f, 0.0f, -0.1f}, {0.1f, 0.02f, 0.05f}, 0.5f);        // foot
    AddBlock(m, {-0.02f, 0.02f, -0.06f}, {0.02f, 0.15f, -0.03f}, 0.5f);   // stand
    AddBlock(m, {-0.25f, 0.12f, -0.06f}, {0.25f, 0.42f, -0.02f}, 0.6f);   // monitor
    AddBlock(m, {-0.23f, 0.14f, -0.02f}, {0.23f, 0.40f, -0.015f}, 1.0f);  // screen, lit
    AddBlock(m, {-0.2f, 0.0f, 0.08f}, {0.2f, 0.02f, 0.22f}, 0.7f);        // keyboard
    AddBlock(m, {0.26f, 0.0f, 0.1f}, {0.32f, 0.02f, 0.18f}, 0.55f);       // mouse
    AddBlock(m, {-0.5f, 0.0f, -0.15f}, {-0.32f, 0.42f, 0.2f}, 0.45f);     // tower
    AddBlock(m, {-0.48f, 0.3f, 0.2f}, {-0.34f, 0.32f, 0.205f}, 0.9f);     // its drive slot
}

// The lit faces of "computer" and "bill_display", their own meshes so they
// take a screen's colour: the monitor's and the customer display's.
void BuildComputerScreen(MeshData& m) { AddBlock(m, {-0.22f, 0.15f, -0.015f}, {0.22f, 0.39f, -0.01f}, 1.0f); }
void BuildBillScreen(MeshData& m) { AddBlock(m, {-0.11f, 0.31f, 0.008f}, {0.11f, 0.42f, 0.012f}, 1.0f); }

// A pedal bin: a tapered body, a rim, a domed lid and the pedal.
void BuildDustbin(MeshData& m) {
    AddFrustum(m, {0.0f, 0.0f, 0.0f}, 0.18f, 0.22f, 0.6f, 1.0f);
    AddFrustum(m, {0.0f, 0.6f, 0.0f}, 0.235f, 0.235f, 0.04f, 0.7f);
    AddFrustum(m, {0.0f, 0.64f, 0.0f}, 0.22f, 0.12f, 0.06f, 0.85f);       // lid
    AddBlock(m, {-0.06f, 0.02f, 0.16f}, {0.06f, 0.05f, 0.26f}, 0.4f);     // pedal
}

// A standing sign: a 1 x 0.6 m framed board on two posts, 1.8 m tall, on feet.
void BuildSign(MeshData& m) {
    for (float x : {-0.45f, 0.41f}) {
        AddBlock(m, {x, 0.0f, -0.03f}, {x + 0.04f, 1.2f, 0.03f}, 0.5f);    // posts
        AddBlock(m, {x - 0.06f, 0.0f, -0.2f}, {x + 0.1f, 0.04f, 0.2f}, 0.4f);  // feet
    }
    AddBlock(m, {-0.5f, 1.2f, -0.03f}, {0.5f, 1.8f, 0.03f}, 1.0f);        // board
    AddBlock(m, {-0.52f, 1.18f, -0.04f}, {0.52f, 1.21f, 0.04f}, 0.6f);    // frame
    AddBlock(m, {-0.52f, 1.79f, -0.04f}, {0.52f, 1.82f, 0.04f}, 0.6f);
}

// A desk in the unit cube (like the primitives, so a scaled box's collider
// still fits it): a top, four legs, a modesty panel and a drawer unit.
void BuildDesk(MeshData& m) {
    AddBlock(m, {-0.5f, 0.42f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f);           // top
    for (float x : {-0.48f, 0.43f})
        for (float z : {-0.46f, 0.38f}) AddBlock(m, {x, -0.5f, z}, {x + 0.05f, 0.42f, z + 0.08f}, 0.7f);
    AddBlock(m, {-0.43f, -0.1f, 0.4f}, {0.43f, 0.42f, 0.44f}, 0.8f);        // modesty panel
    AddBlock(m, {0.1f, -0.45f, -0.44f}, {0.42f, 0.42f, 0.36f}, 0.85f);      // drawers
    for (int i = 0; i < 3; ++i) {
        const float y = -0.3f + 0.25f * static_cast<float>(i);
        AddBlock(m, {0.2f, y, -0.46f}, {0.32f, y + 0.04f, -0.44f}, 0.4f);    // handles
    }
}

// A yard barrier in the unit cube: two posts and two rails in alternating
// bands (scaled long, the bands stretch into warning stripes).
void BuildBarrier(MeshData& m) {
    for (float x : {-0.5f, 0.44f}) AddBlock(m, {x, -0.5f, -0.5f}, {x + 0.06f, 0.5f, 0.5f}, 0.55f);
    for (float y : {0.05f, 0.32f})
        for (int i = 0; i < 8; ++i) {
            const float x0 = -0.44f + 0.11f * static_cast<float>(i);
            AddBlock(m, {x0, y, -0.3f}, {x0 + 0.11f, y + 0.16f, 0.3f}, i % 2 ? 1.0f : 0.35f);
        }
}

// ---- the street, front towards +z.

// A street lamp 4.6 m tall: a base, a tapered pole, an arm out over +z and
// the lamp head, whose glass under it is the lightest part.
void BuildStreetLamp(MeshData& m) {
    AddFrustum(m, {0.0f, 0.0f, 0.0f}, 0.16f, 0.12f, 0.4f, 0.55f, 8);
    AddFrustum(m, {0.0f, 0.4f, 0.0f}, 0.07f, 0.05f, 4.2f, 0.6f, 8);
    AddBlock(m, {-0.03f, 4.45f, -0.05f}, {0.03f, 4.52f, 1.0f}, 0.6f);     // arm
    AddBlock(m, {-0.16f, 4.42f, 0.9f}, {0.16f, 4.56f, 1.4f}, 0.55f);      // head
    AddBlock(m, {-0.13f, 4.38f, 0.94f}, {0.13f, 4.42f, 1.36f}, 1.0f);     // glass
}

void BuildTreeTrunk(MeshData& m) {
    AddFrustum(m, {0.0f, 0.0f, 0.0f}, 0.18f, 0.12f, 2.2f, 1.0f, 8);
    AddBlock(m, {0.05f, 1.5f, -0.04f}, {0.5f, 1.58f, 0.04f}, 0.85f);      // a branch
}

// A low-poly crown over "tree_trunk": three overlapping lumps, 3 m across.
void BuildTreeCrown(MeshData& m) {
    AddSphere(m, {0.0f, 3.2f, 0.0f}, 1.3f, 0.0f, 1.0f, 8);
    AddSphere(m, {0.7f, 2.7f, 0.3f}, 0.85f, 0.0f, 0.85f, 8);
    AddSphere(m, {-0.6f, 2.8f, -0.4f}, 0.9f, 0.0f, 0.9f, 8);
}

// A park bench 1.6 m long: slatted seat and back on two cast legs.
void BuildBench(MeshData& m) {
    for (int i = 0; i < 3; ++i) {
        const float z = -0.2f + 0.14f * static_cast<float>(i);
        AddBlock(m, {-0.8f, 0.42f, z}, {0.8f, 0.46f, z + 0.11f}, 1.0f);     // seat slats
    }
    for (int i = 0; i < 2; ++i) {
        const float y = 0.55f + 0.16f * static_cast<float>(i);
        AddBlock(m, {-0.8f, y, -0.28f}, {0.8f, y + 0.11f, -0.24f}, 0.95f);  // back slats
    }
    for (float x : {-0.7f, 0.64f}) {
        AddBlock(m, {x, 0.0f, -0.24f}, {x + 0.06f, 0.42f, 0.22f}, 0.3f);    // legs
        AddBlock(m, {x, 0.42f, -0.3f}, {x + 0.06f, 0.86f, -0.24f}, 0.3f);   // back supports
    }
}

// A kerb stone 1 m long along x (scale x for a run), 0.15 m tall and 0.25 m
// deep, its front top edge bevelled towards +z.
void BuildKerb(MeshData& m) {
    AddBlock(m, {-0.5f, 0.0f, -0.125f}, {0.5f, 0.15f, 0.09f}, 1.0f);
    AddBlock(m, {-0.5f, 0.0f, 0.09f}, {0.5f, 0.11f, 0.125f}, 0.85f);
    for (int i = 0; i < 2; ++i)                                            // the joints between stones
        AddBlock(m, {-0.5f + 0.5f * static_cast<float>(i), 0.0f, 0.125f}, {-0.49f + 0.5f * static_cast<float>(i), 0.11f, 0.13f}, 0.6f);
}

// Centre line dashes over 24 m along x (four of them cover a long street):
// 3 m dashes with 3 m gaps, 0.15 m wide, 5 mm proud of the road.
void BuildLaneMarking(MeshData& m) {
    for (int i = 0; i < 4; ++i) {
        const float x = -12.0f + 6.0f * static_cast<float>(i);
        AddBlock(m, {x, 0.0f, -0.075f}, {x + 3.0f, 0.005f, 0.075f}, 1.0f);
    }
}

// A town house 8 m wide, 9 m tall and 6 m deep (front at +z): walls, a
// ground-floor shop front, a cornice and window frames; the panes are
// "townhouse_windows".
void BuildTownhouse(MeshData& m) {
    AddBlock(m, {-4.0f, 0.0f, -3.0f}, {4.0f, 9.0f, 3.0f}, 1.0f);
    AddBlock(m, {-4.15f, 9.0f, -3.15f}, {4.15f, 9.35f, 3.15f}, 0.75f);    // cornice
    AddBlock(m, {-4.05f, 3.2f, 3.0f}, {4.05f, 3.4f, 3.12f}, 0.8f);        // floor band
    AddBlock(m, {-4.0f, 0.0f, 3.0f}, {4.0f, 0.4f, 3.08f}, 0.6f);          // plinth
    AddBlock(m, {0.6f, 0.0f, 3.0f}, {1.8f, 2.4f, 3.05f}, 0.45f);          // door
    for (int floor = 0; floor < 2; ++floor)
        for (int i = 0; i < 3; ++i) {
            const float x = -2.7f + 2.7f * static_cast<float>(i), y = 4.2f + 2.4f * static_cast<float>(floor);
            AddBlock(m, {x - 0.7f, y - 0.1f, 3.0f}, {x + 0.7f, y + 1.6f, 3.06f}, 0.85f);  // frames
            AddBlock(m, {x - 0.8f, y - 0.18f, 3.0f}, {x + 0.8f, y - 0.1f, 3.16f}, 0.7f);  // sills
        }
}

void BuildTownhouseWindows(MeshData& m) {
    AddBlock(m, {-3.5f, 0.8f, 3.0f}, {0.2f, 2.6f, 3.07f}, 0.9f);          // shop window
    for (int floor = 0; floor < 2; ++floor)
        for (int i = 0; i < 3; ++i) {
            const float x = -2.7f + 2.7f * static_cast<float>(i), y = 4.2f + 2.4f * static_cast<float>(floor);
            AddBlock(m, {x - 0.6f, y, 3.06f}, {x - 0.02f, y + 1.5f, 3.08f}, 1.0f);
            AddBlock(m, {x + 0.02f, y, 3.06f}, {x + 0.6f, y + 1.5f, 3.08f}, 0.85f);
        }
}

// ---- the shop's products, front towards +z.

// An empty hanger on a bar along x, its width along z (the rails' slots turn
// the goods a quarter round): the hook from `top` down, sloped shoulders and
// a bottom bar, 0.4 m wide. It sits just inside the hanger a dress brings
// (hook to top - 0.12, bar 0.12 to 0.14 under it, 0.48 wide), so a hung
// dress hides it without faces fighting and an empty slot still shows one.
void AddHanger(MeshData& m, float x, float top, float shade) {
    AddBlock(m, {x - 0.006f, top - 0.115f, -0.006f}, {x + 0.006f, top - 0.004f, 0.006f}, shade);     // hook
    for (float z : {-0.2f, 0.2f})
        AddStrut(m, {x, top - 0.112f, 0.0f}, {x, top - 0.134f, z}, 0.006f, shade);                    // shoulders
    AddBlock(m, {x - 0.005f, top - 0.138f, -0.2f}, {x + 0.005f, top - 0.128f, 0.2f}, shade);          // bottom bar
}

// A chrome clothes rail on casters, 1.44 m between its uprights: the hanging
// bar at 1.468 m (a dress's hook top, 1.0 m above its slot at 0.48, rests on
// it), a hanger at each of the eight slots (x = -0.56 + 0.16 i), a low
// stretcher and two feet along z on four casters.
void BuildDressRail(MeshData& m) {
    for (float x : {-0.72f, 0.72f}) {
        AddTube(m, {x, 0.075f, 0.0f}, {x, 1.49f, 0.0f}, 0.018f, 0.95f);              // upright
        AddTube(m, {x, 0.075f, -0.28f}, {x, 0.075f, 0.28f}, 0.018f, 0.9f);           // foot
        AddSphere(m, {x, 1.49f, 0.0f}, 0.024f, 0.0f, 1.0f, 6);                        // finial
        for (float z : {-0.25f, 0.25f})                                                // casters
            AddBlock(m, {x - 0.012f, 0.0f, z - 0.03f}, {x + 0.012f, 0.06f, z + 0.03f}, 0.25f);
    }
    AddTube(m, {-0.74f, 1.468f, 0.0f}, {0.74f, 1.468f, 0.0f}, 0.016f, 1.0f);         // hanging bar
    AddTube(m, {-0.72f, 0.2f, 0.0f}, {0.72f, 0.2f, 0.0f}, 0.014f, 0.8f);             // stretcher
    for (int i = 0; i < 8; ++i) AddHanger(m, -0.56f + 0.16f * static_cast<float>(i), 1.48f, 0.4f);
}

// A wooden two-tier rack 1.65 m wide: square posts on feet, an upper bar for
// the six slots at 1.06 m and a lower one for those at 0.02 m (the upper
// skirts end 7 cm above the lower bar), hangers at x = -0.625 + 0.25 i, caps
// on the posts and a plinth rail at floor level.
void BuildDressRack(MeshData& m) {
    for (float x : {-0.8f, 0.8f}) {
        AddBlock(m, {x - 0.025f, 0.05f, -0.025f}, {x + 0.025f, 2.1f, 0.025f}, 0.9f);   // post
        AddBlock(m, {x - 0.035f, 0.0f, -0.3f}, {x + 0.035f, 0.05f, 0.3f}, 0.75f);      // foot
        AddBlock(m, {x - 0.035f, 2.1f, -0.035f}, {x + 0.035f, 2.13f, 0.035f}, 0.7f);   // cap
        AddSphere(m, {x, 2.15f, 0.0f}, 0.025f, 0.0f, 0.8f, 6);
    }
    for (float z : {-0.26f, 0.26f}) AddBlock(m, {-0.765f, 0.0f, z - 0.02f}, {0.765f, 0.04f, z + 0.02f}, 0.7f);
    for (float y : {2.048f, 1.008f}) AddTube(m, {-0.775f, y, 0.0f}, {0.775f, y, 0.0f}, 0.016f, 0.55f);  // metal bars
    for (float top : {2.06f, 1.02f})
        for (int i = 0; i < 6; ++i) AddHanger(m, -0.625f + 0.25f * static_cast<float>(i), top, 0.35f);
}

// A wooden hat tree 1.78 m tall: a stepped round base, a pole with a ball
// finial, and at each of the four levels two arms rising to a rounded head
// the hat rests on. The heads sit inside a hat's crown (slot at x = +-0.24,
// y = 0.73 + 0.3 i, the hat's brim at the slot), so a hat covers its head.
void BuildHatStand(MeshData& m) {
    AddFrustum(m, {0.0f, 0.0f, 0.0f}, 0.28f, 0.26f, 0.035f, 0.6f);                 // base
    AddFrustum(m, {0.0f, 0.035f, 0.0f}, 0.12f, 0.08f, 0.05f, 0.7f);                 // step
    AddFrustum(m, {0.0f, 0.085f, 0.0f}, 0.03f, 0.024f, 1.65f, 0.9f, 8);             // pole
    AddSphere(m, {0.0f, 1.75f, 0.0f}, 0.035f, 0.0f, 0.8f, 8);                       // finial
    for (int i = 0; i < 4; ++i) {
        const float y = 0.73f + 0.3f * static_cast<float>(i);
        for (float x : {-0.24f, 0.24f}) {
            AddStrut(m, {0.0f, y - 0.14f, 0.0f}, {x * 0.92f, y + 0.02f, 0.0f}, 0.011f, 0.85f);  // arm
            AddSphere(m, {x, y + 0.055f, 0.0f}, 0.05f, 0.0f, 1.0f, 6);                           // head
        }
    }
}

// A shoe and bag shelf 1.4 m wide, 1.35 m tall and 0.4 m deep, open at the
// front (+z): sides, a back panel, a top and three boards whose tops are the
// slots' heights (0.09, 0.49, 0.89 m), each with a low front lip, on a plinth.
void BuildShoeShelf(MeshData& m) {
    for (float x : {-0.7f, 0.67f}) AddBlock(m, {x, 0.0f, -0.2f}, {x + 0.03f, 1.35f, 0.2f}, 0.85f);  // sides
    AddBlock(m, {-0.67f, 0.06f, -0.2f}, {0.67f, 1.32f, -0.18f}, 0.62f);                               // back
    AddBlock(m, {-0.72f, 1.32f, -0.21f}, {0.72f, 1.35f, 0.21f}, 0.95f);                               // top
    AddBlock(m, {-0.67f, 0.0f, -0.18f}, {0.67f, 0.06f, 0.17f}, 0.5f);                                 // plinth
    for (int i = 0; i < 3; ++i) {
        const float y = 0.09f + 0.4f * static_cast<float>(i);
        AddBlock(m, {-0.67f, y - 0.03f, -0.18f}, {0.67f, y, 0.2f}, 1.0f);                              // board
        AddBlock(m, {-0.67f, y, 0.185f}, {0.67f, y + 0.018f, 0.2f}, 0.75f);                           // lip
    }
}

// A sewing machine's table: a 1.0 x 0.6 m top 0.78 m high with an apron,
// legs joined by a low rail, a drawer on the operator's left and a foot pedal
// under their right foot. The machines stand on it. The operator sits at the
// front (+z) facing -z, so their right is +x: the machines' pillar, hand
// wheel and motor are there, the needle towards -x.
void BuildSewingTable(MeshData& m) {
    AddBlock(m, {-0.5f, 0.74f, -0.3f}, {0.5f, 0.78f, 0.3f}, 1.0f);                    // top
    AddBlock(m, {-0.48f, 0.68f, -0.28f}, {0.48f, 0.74f, 0.28f}, 0.7f);                // apron
    for (float x : {-0.46f, 0.42f})
        for (float z : {-0.27f, 0.23f}) AddBlock(m, {x, 0.0f, z}, {x + 0.04f, 0.68f, z + 0.04f}, 0.75f);  // legs
    AddBlock(m, {-0.42f, 0.12f, -0.265f}, {0.42f, 0.15f, -0.235f}, 0.6f);             // low rail at the back
    AddBlock(m, {-0.42f, 0.56f, -0.2f}, {-0.1f, 0.68f, 0.285f}, 0.85f);               // drawer
    AddBlock(m, {-0.29f, 0.605f, 0.285f}, {-0.23f, 0.625f, 0.3f}, 0.4f);              // its handle
    AddTiltedBlock(m, {0.1f, 0.05f, 0.12f}, {0.07f, 0.02f, 0.1f}, 0.25f, 0.45f);      // foot pedal
}

// The needle of both machines: the thin block at x in [-0.2, -0.18], y in [1.0,
// 1.12], z in [-0.01, 0.01]; the windowed presenter bobs it while a machine plays.
void AddNeedle(MeshData& m) { AddBlock(m, {-0.2f, 1.0f, -0.01f}, {-0.18f, 1.12f, 0.01f}, 0.3f); }

// A domestic stitching machine, standing on "sewing_table" (its bed on the
// top at 0.78 m), front towards +z: bed with needle plate, pillar on the
// operator's right, arm and head over the needle, the hand wheel on the
// right end, a presser foot, a tension dial and a spool of thread on top.
void BuildStitchingMachine(MeshData& m) {
    AddBlock(m, {-0.3f, 0.78f, -0.13f}, {0.32f, 0.86f, 0.13f}, 0.85f);                // bed
    AddBlock(m, {-0.25f, 0.86f, -0.05f}, {-0.13f, 0.865f, 0.05f}, 1.0f);              // needle plate
    AddBlock(m, {0.16f, 0.86f, -0.085f}, {0.3f, 1.2f, 0.085f}, 0.95f);                // pillar
    AddBlock(m, {-0.25f, 1.16f, -0.08f}, {0.3f, 1.28f, 0.08f}, 1.0f);                 // arm
    AddBlock(m, {-0.23f, 1.28f, -0.06f}, {0.28f, 1.3f, 0.06f}, 0.9f);                 // its rounded top
    AddBlock(m, {-0.27f, 1.1f, -0.078f}, {-0.13f, 1.28f, 0.078f}, 0.92f);             // head
    AddBlock(m, {-0.215f, 0.885f, -0.006f}, {-0.205f, 1.1f, 0.006f}, 0.45f);          // presser bar
    AddBlock(m, {-0.23f, 0.865f, -0.025f}, {-0.17f, 0.885f, 0.035f}, 0.45f);          // presser foot
    AddNeedle(m);
    AddTube(m, {0.3f, 1.12f, 0.0f}, {0.37f, 1.12f, 0.0f}, 0.085f, 0.6f, 12);          // hand wheel
    AddTube(m, {0.37f, 1.12f, 0.0f}, {0.385f, 1.12f, 0.0f}, 0.03f, 0.4f);             // its hub
    AddTube(m, {-0.2f, 1.2f, 0.078f}, {-0.2f, 1.2f, 0.1f}, 0.03f, 0.5f, 10);          // tension dial
    AddTube(m, {0.25f, 1.0f, 0.085f}, {0.25f, 1.0f, 0.1f}, 0.035f, 0.5f, 10);         // stitch dial
    AddTube(m, {0.05f, 1.3f, 0.0f}, {0.05f, 1.4f, 0.0f}, 0.005f, 0.4f, 4);            // spool pin
    AddFrustum(m, {0.05f, 1.3f, 0.0f}, 0.032f, 0.032f, 0.008f, 0.7f, 10);             // spool
    AddFrustum(m, {0.05f, 1.308f, 0.0f}, 0.026f, 0.026f, 0.05f, 1.0f, 10);
    AddFrustum(m, {0.05f, 1.358f, 0.0f}, 0.032f, 0.032f, 0.008f, 0.7f, 10);
}

// An industrial fast stitching machine for "sewing_table": a flat bed, a
// long squared arm, a belt-driven pulley on the operator's right with the belt
// going down through the table to the motor hung under it, and a thread
// stand at the back right with two cones. Same needle as the domestic one.
void BuildFastStitchingMachine(MeshData& m) {
    AddBlock(m, {-0.32f, 0.78f, -0.14f}, {0.38f, 0.83f, 0.14f}, 0.85f);               // bed
    AddBlock(m, {-0.25f, 0.83f, -0.05f}, {-0.13f, 0.835f, 0.05f}, 1.0f);              // needle plate
    AddBlock(m, {0.2f, 0.83f, -0.09f}, {0.36f, 1.22f, 0.09f}, 0.95f);                 // pillar
    AddBlock(m, {-0.26f, 1.16f, -0.085f}, {0.36f, 1.3f, 0.085f}, 1.0f);               // arm
    AddBlock(m, {-0.28f, 1.08f, -0.085f}, {-0.12f, 1.3f, 0.085f}, 0.9f);              // head
    AddBlock(m, {-0.215f, 0.855f, -0.006f}, {-0.205f, 1.08f, 0.006f}, 0.45f);         // presser bar
    AddBlock(m, {-0.23f, 0.835f, -0.025f}, {-0.17f, 0.855f, 0.035f}, 0.45f);          // presser foot
    AddNeedle(m);
    AddBlock(m, {-0.14f, 1.3f, -0.03f}, {0.0f, 1.34f, 0.03f}, 0.6f);                  // thread guide
    AddTube(m, {0.36f, 1.2f, 0.0f}, {0.42f, 1.2f, 0.0f}, 0.07f, 0.55f, 12);           // pulley
    AddBlock(m, {0.4f, 0.5f, -0.02f}, {0.415f, 1.2f, 0.02f}, 0.3f);                   // belt
    AddBlock(m, {0.18f, 0.5f, -0.12f}, {0.48f, 0.66f, 0.12f}, 0.7f);                  // motor under the top
    AddTube(m, {0.18f, 0.58f, 0.0f}, {0.1f, 0.58f, 0.0f}, 0.06f, 0.6f, 10);           // its end bell
    AddBlock(m, {-0.06f, 0.63f, 0.28f}, {0.08f, 0.69f, 0.31f}, 0.5f);                 // switch box under the front
    AddBlock(m, {0.3f, 0.78f, -0.27f}, {0.46f, 0.79f, -0.17f}, 0.5f);                 // thread stand: base plate
    AddTube(m, {0.38f, 0.79f, -0.22f}, {0.38f, 1.5f, -0.22f}, 0.007f, 0.5f, 4);       // rod
    AddBlock(m, {0.3f, 1.48f, -0.225f}, {0.46f, 1.49f, -0.215f}, 0.5f);               // guide arm
    for (float x : {0.33f, 0.43f}) AddFrustum(m, {x, 0.79f, -0.22f}, 0.035f, 0.012f, 0.13f, 1.0f, 8);  // cones
}

// A dress on a hanger: a fitted top flaring out to a skirt, hook at y = 1.0.
void BuildDress(MeshData& m) {
    AddBlock(m, {-0.24f, 0.86f, -0.01f}, {0.24f, 0.88f, 0.01f}, 0.4f);     // hanger bar
    AddBlock(m, {-0.01f, 0.88f, -0.01f}, {0.01f, 1.0f, 0.01f}, 0.4f);      // hook
    AddBlock(m, {-0.05f, 0.8f, -0.01f}, {-0.03f, 0.86f, 0.01f}, 0.8f);     // straps
    AddBlock(m, {0.03f, 0.8f, -0.01f}, {0.05f, 0.86f, 0.01f}, 0.8f);
    AddBlock(m, {-0.15f, 0.55f, -0.04f}, {0.15f, 0.8f, 0.04f}, 1.0f);      // bodice
    const auto skirt = m.vertices.size();
    AddFrustum(m, {0.0f, 0.05f, 0.0f}, 0.3f, 0.15f, 0.5f, 0.95f, 12);      // skirt,
    for (size_t i = skirt; i < m.vertices.size(); ++i) {                  // hanging flat: 0.24 m deep
        m.vertices[i].position.z *= 0.4f;
        m.vertices[i].normal = glm::normalize(m.vertices[i].normal * Vec3(1.0f, 1.0f, 2.5f));
    }
}

// A shoe, 0.28 m long along z: sole, heel, the foot's body and a toe cap.
void BuildShoe(MeshData& m) {
    AddBlock(m, {-0.05f, 0.0f, -0.14f}, {0.05f, 0.02f, 0.14f}, 0.4f);      // sole
    AddBlock(m, {-0.045f, 0.02f, -0.14f}, {0.045f, 0.11f, -0.04f}, 1.0f);  // heel and ankle
    AddBlock(m, {-0.045f, 0.02f, -0.04f}, {0.045f, 0.06f, 0.12f}, 0.95f);  // vamp
    AddSphere(m, {0.0f, 0.045f, 0.11f}, 0.045f, 0.0f, 0.9f);               // toe
}

// A brimmed hat, 0.36 m across.
void BuildHat(MeshData& m) {
    AddFrustum(m, {0.0f, 0.0f, 0.0f}, 0.18f, 0.18f, 0.015f, 0.85f);        // brim
    AddFrustum(m, {0.0f, 0.015f, 0.0f}, 0.1f, 0.09f, 0.11f, 1.0f);         // crown
    AddFrustum(m, {0.0f, 0.02f, 0.0f}, 0.102f, 0.102f, 0.025f, 0.5f);      // band
}

// A handbag, 0.3 m wide, with a handle.
void BuildBag(MeshData& m) {
    AddBlock(m, {-0.15f, 0.0f, -0.05f}, {0.15f, 0.22f, 0.05f}, 1.0f);
    AddBlock(m, {-0.15f, 0.16f, 0.05f}, {0.15f, 0.22f, 0.06f}, 0.75f);     // flap
    AddBlock(m, {-0.1f, 0.22f, -0.01f}, {-0.08f, 0.32f, 0.01f}, 0.5f);     // handle
    AddBlock(m, {0.08f, 0.22f, -0.01f}, {0.1f, 0.32f, 0.01f}, 0.5f);
    AddBlock(m, {-0.1f, 0.3f, -0.01f}, {0.1f, 0.32f, 0.01f}, 0.5f);
}

MeshData Build(const std::string& name) {
    MeshData m;
    m.name = name;
    if (name == "box") AddBox(m, Vec3(0.0f), Vec3(0.5f), 1.0f);
    else if (name == "cylinder") AddFrustum(m, {0.0f, -0.5f, 0.0f}, 0.5f, 0.5f, 1.0f, 1.0f);
    else if (name == "cone") AddFrustum(m, {0.0f, -0.5f, 0.0f}, 0.5f, 0.0f, 1.0f, 1.0f);
    else if (name == "sphere") AddSphere(m, Vec3(0.0f), 0.5f, 0.0f, 1.0f);
    else if (name == "capsule") AddSphere(m, Vec3(0.0f), 0.25f, 0.25f, 1.0f);
    else if (name == "sphere_far") AddSphere(m, Vec3(0.0f), 0.5f, 0.0f, 1.0f, kFarRoundSegments);
    else if (name == "capsule_far") AddSphere(m, Vec3(0.0f), 0.25f, 0.25f, 1.0f, kFarRoundSegments);
    else if (name == "plane") AddQuadUp(m, Vec3(0.0f), 0.5f, 0.5f, 1.0f);
    else if (name == "shelf") BuildShelf(m);
    else if (name == "machine") BuildMachine(m);
    else if (name == "cardbox") BuildCardbox(m);
    else if (name == "garment") BuildGarment(m);
    else if (name == "person") BuildPerson(m);
    else if (name == "car") BuildCar(m);
    else if (name == "truck") BuildTruck(m);
    else if (name == "building") BuildBuilding(m);
    else if (name == "door") BuildDoor(m);
    else if (name == "counter") BuildCounter(m);
    else if (name == "computer") BuildComputer(m);
    else if (name == "dustbin") BuildDustbin(m);
    else if (name == "sign") BuildSign(m);
    else if (name == "dress_rail") BuildDressRail(m);
    else if (name == "dress_rack") BuildDressRack(m);
    else if (name == "hat_stand") BuildHatStand(m);
    else if (name == "shoe_shelf") BuildShoeShelf(m);
    else if (name == "dress") BuildDress(m);
    else if (name == "shoe") BuildShoe(m);
    else if (name == "hat") BuildHat(m);
    else if (name == "bag") BuildBag(m);
    else if (name == "sewing_table") BuildSewingTable(m);
    else if (name == "stitching_machine") BuildStitchingMachine(m);
    else if (name == "fast_stitching_machine") BuildFastStitchingMachine(m);
    else if (name == "car_glass") BuildCarGlass(m);
    else if (name == "car_wheels") BuildCarWheels(m);
    else if (name == "truck_box") BuildTruckBox(m);
    else if (name == "truck_bed") BuildTruckBed(m);
    else if (name == "depot") BuildDepot(m);
    else if (name == "truck_glass") BuildTruckGlass(m);
    else if (name == "truck_wheels") BuildTruckWheels(m);
    else if (name == "door_glass") BuildDoorGlass(m);
    else if (name == "door_frame") BuildDoorFrame(m);
    else if (name == "shop_window") BuildShopWindow(m);
    else if (name == "shop_window_glass") BuildShopWindowGlass(m);
    else if (name == "skirting") BuildSkirting(m);
    else if (name == "ceiling_lamp") BuildCeilingLamp(m);
    else if (name == "ceiling_lamp_light") BuildCeilingLampLight(m);
    else if (name == "awning") BuildAwning(m);
    else if (name == "sign_board") BuildSignBoard(m);
    else if (name == "register") BuildRegister(m);
    else if (name == "scanner") BuildScanner(m);
    else if (name == "bill_display") BuildBillDisplay(m);
    else if (name == "street_lamp") BuildStreetLamp(m);
    else if (name == "tree_trunk") BuildTreeTrunk(m);
    else if (name == "tree_crown") BuildTreeCrown(m);
    else if (name == "bench") BuildBench(m);
    else if (name == "kerb") BuildKerb(m);
    else if (name == "lane_marking") BuildLaneMarking(m);
    else if (name == "townhouse") BuildTownhouse(m);
    else if (name == "townhouse_windows") BuildTownhouseWindows(m);
    else if (name == "desk") BuildDesk(m);
    else if (name == "barrier") BuildBarrier(m);
    else if (name == "computer_screen") BuildComputerScreen(m);
    else if (name == "bill_screen") BuildBillScreen(m);
    Bounds(m);
    return m;
}

}  // namespace

const std::vector<std::string>& MeshNames() {
    static const std::vector<std::string> names = {
        "box", "cylinder", "cone", "sphere", "capsule", "plane",
        "shelf", "machine", "cardbox", "garment", "person", "car", "truck", "building",
        "door", "counter", "computer", "dustbin", "sign",
        "dress_rail", "dress_rack", "hat_stand", "shoe_shelf", "dress", "shoe", "hat", "bag",
        "sewing_table", "stitching_machine", "fast_stitching_machine",
        // the art kit: vehicles' parts, the shop's shell, the checkout, the street
        "car_glass", "car_wheels", "truck_box", "truck_glass", "truck_wheels",
        "door_glass", "door_frame", "shop_window", "shop_window_glass", "skirting", "ceiling_lamp",
        "ceiling_lamp_light", "awning", "sign_board", "register", "scanner", "bill_display",
        "street_lamp", "tree_trunk", "tree_crown", "bench", "kerb", "lane_marking", "townhouse",
        "townhouse_windows", "desk", "barrier", "computer_screen", "bill_screen",
        // the wholesale road
        "truck_bed", "depot",
        // far versions (FarMeshOf)
        "sphere_far", "capsule_far"};
    return names;
}

const std::string* FarMeshOf(const std::string& name) {
    static const std::string sphere = "sphere_far", capsule = "capsule_far";
    if (name == "sphere") return &sphere;
    if (name == "capsule") return &capsule;
    return nullptr;
}

const MeshData* FindMesh(const std::string& name) {
    static std::map<std::string, MeshData> built;
    auto it = built.find(name);
    if (it != built.end()) return &it->second;
    bool known = false;
    for (const auto& n : MeshNames()) known = known || n == name;
    if (!known) return nullptr;
    return &built.emplace(name, Build(name)).first->second;
}

}  // namespace hm
