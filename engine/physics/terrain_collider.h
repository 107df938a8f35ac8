#pragma once

#include <vector>

#include "engine/math/height_field.h"
#include "engine/physics/collider.h"

namespace mud {

// A height field over x in [0, width] and z in [0, depth] from its object's origin. Heights
// come from `heights` (rows of `columns` samples, z by x), or when that is empty they are
// generated from `seed`, `amplitude` and `featureSize`: fractal value noise, 0..amplitude.
// A "terrain" mesh on the same object draws this grid.
class TerrainCollider : public Collider, public HeightFieldSource {
public:
    static void describe(Schema<TerrainCollider>& s);
    TerrainCollider();

    ShapeField<float> width = 100.0f;
    ShapeField<float> depth = 100.0f;
    int columns = 65;
    int rows = 65;
    std::vector<float> heights;
    int seed = 1;
    float amplitude = 0;
    float featureSize = 20;

    // Replaces the grid (rows x columns samples). A grid of the wrong size is refused with a
    // log line and the old one kept.
    bool setHeights(int columns, int rows, std::vector<float> heights);
    // Height in local units at local (x, z) on the triangles the wheels collide with, clamped
    // to the edges (see HeightField).
    float heightAt(float x, float z) const;
    // The surface grid: `columns` x `rows` cells over the whole field, row-major, z by x; its
    // resolution is its own. Empty (the default) leaves the field all `surface`.
    bool setSurfaces(int columns, int rows, std::vector<Surface> cells);
    Surface surfaceAt(Vec3 world) const override;
    // The grid in use (given or generated), rows x columns.
    const std::vector<float>& samples() const { return field_.heights; }
    const HeightField& heightField() const override { return field_; }
    unsigned heightFieldVersion() const override { return version_; }

    void shape(ShapeDesc& out) const override;

protected:
    void prepareShape() override;

private:
    std::vector<Surface> surfaces_;
    int surfaceColumns_ = 0;
    int surfaceRows_ = 0;
    HeightField field_;
    unsigned version_ = 0;
    // What the generated grid was made from, so that it is not made twice.
    struct Recipe {
        int columns, rows, seed;
        float amplitude, featureSize, width, depth;
        bool operator==(const Recipe&) const = default;
    };
    Recipe generatedFrom_{-1, -1, 0, 0, 0, 0, 0};
};

}  // namespace mud
