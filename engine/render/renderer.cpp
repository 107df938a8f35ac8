/*
 * Describes a mesh component's fields to the schema, checks its material names and answers
 * questions about its geometry. The bounds and the terrain height both start from a MeshShape
 * built out of the current fields, so they follow edits without being told.
 */
#include "engine/render/renderer.h"

#include "engine/render/material_library.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/renderer_cache.h"

namespace mud {

Renderer::Renderer() : cache_(std::make_unique<RendererCache>()) {}
// Defined here because destroying cache_ needs RendererCache to be a complete type.
Renderer::~Renderer() = default;

void Renderer::markMeshDirty() {
    ++meshVersion_;
    // The renderer's index of still objects holds the old size.
    gameObject().reportChange();
}

void Renderer::checkContent(std::vector<std::string>& faults) const {
    for (const std::string& m : materials)
        MaterialLibrary::checkMaterialName("materials", m, faults);
}

void Renderer::describe(Schema<Renderer>& s) {
    s.field("mesh", &Renderer::mesh);
    s.field("size", &Renderer::size);
    s.field("radius", &Renderer::radius);
    s.field("height", &Renderer::height);
    s.field("segments", &Renderer::segments);
    s.field("resolution", &Renderer::resolution);
    s.field("seed", &Renderer::seed);
    s.field("heights", &Renderer::heights);
    s.field("points", &Renderer::points);
    s.field("width", &Renderer::width);
    s.field("materials", &Renderer::materials);
    s.field("tint", &Renderer::tint);
}

void Renderer::localBounds(Vec3& min, Vec3& max) const {
    MeshShape shape;
    MeshShape::fromRenderer(*this, shape);
    meshBounds(shape, min, max);
}

// Gives 0 for a shape that is not terrain. Samples are kept under the shape's key and made again
// when it differs, so repeated queries on unchanged terrain pay for the key and the lookup.
float Renderer::terrainHeight(float x, float z) const {
    MeshShape shape;
    MeshShape::fromRenderer(*this, shape);
    if (shape.kind != MeshShape::Kind::Terrain) return 0;
    std::string key = shape.key();
    if (key != cache_->terrainKey) {
        cache_->terrainSamples = terrainSamples(shape);
        cache_->terrainKey = std::move(key);
    }
    return terrainHeightAt(shape, cache_->terrainSamples, x, z);
}

}  // namespace mud
