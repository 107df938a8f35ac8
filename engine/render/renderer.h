#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

struct RendererCache;

// What a renderer draws: a procedural mesh chosen by `mesh`, shaped by the fields below.
// Kinds and the fields they read:
//   "box"       size
//   "sphere"    radius, segments
//   "cylinder"  radius, height, segments (slot 0 sides, slot 1 caps)
//   "capsule"   radius, height (end to end), segments
//   "cone"      radius, height, segments (slot 0 sides, slot 1 base)
//   "plane"     size.x by size.z, facing up
//   "wedge"     size; the box of that size cut to a ramp rising from its bottom at -z to
//               its top at +z
//   "terrain"   size (x and z extent, y = height scale), resolution, and either `heights`
//               ((resolution + 1)^2 samples in 0..1, row by row along +z) or `seed` hills;
//               with no `heights` and a TerrainCollider on the object, that collider's grid
//               exactly (its extent from the object's origin, its samples)
//   "road"      points (a spline through them, local space), width (slot 0 surface,
//               slot 1 verges)
// Solids are centred on the object; "plane" and "terrain" are centred in x and z with their
// base at y 0; a road lies along its points. An unknown kind logs one line and draws a box.
class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;
    static void describe(Schema<Renderer>& s);
    void checkContent(std::vector<std::string>& faults) const override;

    std::string mesh = "box";
    Vec3 size{1, 1, 1};
    float radius = 0.5f;
    float height = 2.0f;
    int segments = 16;
    int resolution = 32;
    int seed = 0;
    std::vector<float> heights;
    std::vector<Vec3> points;
    float width = 6.0f;

    // Material names by slot (content/materials.json); the renderer's own copy of the list.
    std::vector<std::string> materials;
    // Multiplies every slot's colour; lets one material serve many shades.
    Color tint{1, 1, 1, 1};

    // Call after changing a shape field at run time; material changes are seen on their own.
    void markMeshDirty();
    unsigned meshVersion() const { return meshVersion_; }

    // Local-space bounds of the current mesh (built on first use).
    void localBounds(Vec3& min, Vec3& max) const;

    // Terrain height at a local (x, z), from the same samples the mesh uses; 0 off the grid.
    float terrainHeight(float x, float z) const;

    // The renderer's own resolved mesh and materials; see scene_collect.cpp.
    RendererCache& cache() const { return *cache_; }

private:
    unsigned meshVersion_ = 0;
    std::unique_ptr<RendererCache> cache_;
};

}  // namespace mud
