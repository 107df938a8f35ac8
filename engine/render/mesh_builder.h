#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/height_field.h"
#include "engine/math/vec.h"

namespace mud {

class Renderer;

// The shape fields of a renderer, by value, so meshes can be built and cached away from it.
struct MeshShape {
    enum class Kind { Box, Sphere, Cylinder, Capsule, Cone, Plane, Wedge, Terrain, Road };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};
    float radius = 0.5f;
    float height = 2.0f;
    int segments = 16;
    int resolution = 32;
    int seed = 0;
    std::vector<float> heights;  // (resolution + 1)^2 samples in 0..1, times size.y
    std::vector<Vec3> points;
    float width = 6.0f;
    // A terrain drawn from its object's height field (the collider's grid, in world units),
    // on the triangles the wheels collide with; `size` is then {width, 1, depth}.
    HeightField grid;

    // False for an unknown kind name (the shape is then a box).
    static bool fromRenderer(const Renderer& r, MeshShape& out);
    // Equal keys build equal meshes.
    std::string key() const;
};

bool meshKindFromName(std::string_view name, MeshShape::Kind& kind);

// Position and normal per vertex; triangles wound so that (b - a) x (c - a) points outwards.
struct MeshData {
    struct Vertex {
        Vec3 position;
        Vec3 normal;
    };
    struct Part {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Part> parts;  // one per material slot
    Vec3 min, max;
    size_t triangleCount() const { return indices.size() / 3; }
};

MeshData buildMesh(const MeshShape& shape);
// Splits a mesh into square cells of `cell` in x and z (by triangle centre), each with the
// same parts, so that big meshes (terrain, long roads) are culled and lit piece by piece.
// Empty cells are left out; a mesh within one cell comes back whole.
// `cells`, when given, gets each piece's cell index (row by row along +z).
std::vector<MeshData> splitIntoChunks(const MeshData& mesh, float cell,
                                      std::vector<int>* cells = nullptr);
// A collider-grid terrain with every `step`-th sample each way; false when the grid does not
// divide by it.
bool coarseTerrain(const MeshShape& shape, int step, MeshShape& out);
// Walls hanging `depth` below every border edge of a piece of ground, so that a coarser
// neighbour's slightly different edge leaves no gap to see the sky through.
void addSkirts(MeshData& mesh, float depth);
// Bounds without building the mesh.
void meshBounds(const MeshShape& shape, Vec3& min, Vec3& max);

// Terrain samples, row by row along +z: a height field's own; else (resolution + 1)^2 in 0..1,
// the given heights when complete, else seeded hills (fractalNoise).
std::vector<float> terrainSamples(const MeshShape& shape);
// Height at a local (x, z) on the triangles the mesh draws; 0 off the grid.
float terrainHeightAt(const MeshShape& shape, const std::vector<float>& samples, float x, float z);

}  // namespace mud
