#pragma once
// Procedural fruit, cut-half and bomb meshes, built on the CPU once at start-up.
// Object space: radius about 0.5 around the origin, +y up. A cut half keeps the whole fruit's
// coordinates: side 0 is the part with x >= 0 and its flat face lies in the plane x = 0.

#include "engine/render_frame.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace mv {

// What the mesh shader does with a vertex; the numbers are shared with the shader source.
enum class MeshMaterial : uint8_t {
    Skin = 0,  // fruit peel: vertex colour plus a per-fruit pattern in the fragment shader
    Flesh = 1, // the flat cut face: pattern from the vertex's cut-face coordinates
    Shell = 2, // bomb body, very glossy
    Leaf = 3,
    Stem = 4,
    Fuse = 5,
    Metal = 6,
    Crown = 7, // pineapple leaves
};

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec3 color;   // sRGB albedo
    glm::vec4 surface; // x: MeshMaterial, y: bump strength, z: unused, w: gloss 0..1
    glm::vec3 cut;     // Flesh only: position in the cut plane relative to its centre (object
                       // units, x/y), and z = 0 at the centre rising to 1 at the peel
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices; // triangles, counter-clockwise seen from outside
    size_t fleshStart = 0;         // indices from here on are the cut face (MeshMaterial::Flesh)
    glm::vec3 sparkAt{0.0f};       // bombs: tip of the fuse, object space
    float radius = 0.5f;           // bounding radius, object space
};

// The one mesh a key stands for: fields a shape ignores (the fruit of a bomb, the side of a
// whole fruit) are cleared so equal meshes share a key.
MeshKey canonicalMeshKey(MeshKey key);

// Every distinct mesh the renderer can be asked for, in a fixed order.
std::vector<MeshKey> allMeshKeys();

MeshData buildMesh(const MeshKey& key);

} // namespace mv
