#pragma once
// Procedural meshes, built once at start from primitives; named by id in
// scene files (MeshRenderer.mesh, MeshCollider.mesh). Unit size: primitives
// fit a 1 m cube centred on the origin (the plane is 1 x 1 m at y = 0, facing
// up); composed models are built at their natural size in metres, standing on
// y = 0. Scale comes from the transform.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace hm {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    float shade = 1.0f;  // multiplies the renderer's colour: composed models get parts of different tone
};

struct MeshData {
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    Vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

// Every mesh id, primitives first.
const std::vector<std::string>& MeshNames();
// The id of a coarser version of the mesh for where its detail cannot be
// seen (far from the camera, in a shadow map), or nullptr when it has none.
// Spheres and capsules have one (heads, hands): a crowd's figures are most
// of the vertices a frame.
const std::string* FarMeshOf(const std::string& name);
// The mesh, or nullptr for an unknown id. Built on first use and kept.
const MeshData* FindMesh(const std::string& name);

}  // namespace hm
