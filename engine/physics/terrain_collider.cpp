/*
 * Holds a grid of heights, either given or generated from noise, and hands it to the physics shape
 * together with a version number. prepareShape picks the source and raises the version only when
 * the samples differ, so an unchanged terrain does not look new to its users. A second grid, with
 * its own resolution, tells which surface lies at a point and does not touch the shape.
 */
#include "engine/physics/terrain_collider.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/math/noise.h"

namespace mud {

namespace {

constexpr int kMaxSamplesPerSide = 4097;
constexpr int kOctaves = 4;

}  // namespace

TerrainCollider::TerrainCollider() {
    surface = Surface::Grass;
}

void TerrainCollider::describe(Schema<TerrainCollider>& s) {
    s.base<Collider>();
    s.field("width", &TerrainCollider::width);
    s.field("depth", &TerrainCollider::depth);
    s.field("columns", &TerrainCollider::columns);
    s.field("rows", &TerrainCollider::rows);
    s.field("heights", &TerrainCollider::heights);
    s.field("seed", &TerrainCollider::seed);
    s.field("amplitude", &TerrainCollider::amplitude);
    s.field("featureSize", &TerrainCollider::featureSize);
}

bool TerrainCollider::setHeights(int c, int r, std::vector<float> h) {
    // One cell needs two samples a side. The sides are checked first, so no negative number
    // reaches the casts, and the product is taken in size_t so that it does not overflow an int.
    if (c < 2 || r < 2 || h.size() != static_cast<size_t>(c) * static_cast<size_t>(r)) {
        Log::error("TerrainCollider on '" + gameObject().name() + "': " + std::to_string(h.size()) +
                   " heights do not fill " + std::to_string(c) + " x " + std::to_string(r));
        return false;
    }
    columns = c;
    rows = r;
    heights = std::move(h);
    // Run at once so that heightAt and samples answer from the new grid straight away.
    prepareShape();
    return true;
}

bool TerrainCollider::setSurfaces(int c, int r, std::vector<Surface> cells) {
    if (c < 1 || r < 1 || cells.size() != static_cast<size_t>(c) * static_cast<size_t>(r)) {
        Log::error("TerrainCollider on '" + gameObject().name() +
                   "': " + std::to_string(cells.size()) + " surface cells do not fill " +
                   std::to_string(c) + " x " + std::to_string(r));
        return false;
    }
    surfaceColumns_ = c;
    surfaceRows_ = r;
    surfaces_ = std::move(cells);
    return true;
}

Surface TerrainCollider::surfaceAt(Vec3 world) const {
    if (surfaces_.empty() || width <= 0 || depth <= 0) return surface;
    const Vec3 local = transform().inverseTransformPoint(world);
    // With width 100 and 50 columns, x = 37 gives 18.5 and so column 18. The far edge, x = 100,
    // gives 50 and is clamped to 49, as are points beyond the field.
    const int i = std::clamp(static_cast<int>(local.x / width * float(surfaceColumns_)), 0,
                             surfaceColumns_ - 1);
    const int j =
        std::clamp(static_cast<int>(local.z / depth * float(surfaceRows_)), 0, surfaceRows_ - 1);
    return surfaces_[static_cast<size_t>(j) * surfaceColumns_ + i];
}

void TerrainCollider::prepareShape() {
    // Copied before the early returns, so a new size reaches heightAt even when the samples stay
    // the same.
    field_.width = width;
    field_.depth = depth;
    if (!heights.empty()) {
        if (heights == field_.heights && field_.columns == columns && field_.rows == rows) return;
        // A recipe that no usable settings match, so emptying `heights` later generates the grid
        // again.
        generatedFrom_ = Recipe{-1, -1, 0, 0, 0, 0, 0};
        field_.heights = heights;
        field_.columns = columns;
        field_.rows = rows;
        ++version_;
        noteShapeWrite();
        return;
    }
    Recipe recipe{columns, rows, seed, amplitude, featureSize, width, depth};
    if (recipe == generatedFrom_ &&
        static_cast<size_t>(field_.columns) * field_.rows == field_.heights.size()) {
        return;
    }
    generatedFrom_ = recipe;
    // A side outside 2 to 4097 gives an empty grid instead of a division by zero or a huge
    // allocation.
    bool sane =
        columns >= 2 && rows >= 2 && columns <= kMaxSamplesPerSide && rows <= kMaxSamplesPerSide;
    int c = sane ? columns : 0, r = sane ? rows : 0;
    std::vector<float> generated(static_cast<size_t>(c) * static_cast<size_t>(r), 0.0f);
    if (sane && amplitude != 0) {
        // Keeps the division below finite when featureSize is zero or negative.
        float feature = std::max(featureSize, 1e-3f);
        for (int z = 0; z < r; ++z) {
            for (int x = 0; x < c; ++x) {
                // Dividing by c - 1 puts the last sample on the far edge: 65 columns over 100
                // units lie 1.5625 apart.
                float wx = width * float(x) / float(c - 1) / feature;
                float wz = depth * float(z) / float(r - 1) / feature;
                // Shifts noise of -1..1 to 0..1: with amplitude 8, a noise of 0.5 gives a height
                // of 6.
                float h = 0.5f + 0.5f * fractalNoise(wx, wz, seed, kOctaves);
                generated[static_cast<size_t>(z) * c + x] = amplitude * h;
            }
        }
    }
    // Different recipes can give equal grids, for example a new seed at zero amplitude; the
    // version then stays.
    if (generated == field_.heights && field_.columns == c && field_.rows == r) return;
    field_.heights = std::move(generated);
    field_.columns = c;
    field_.rows = r;
    ++version_;
    noteShapeWrite();
}

float TerrainCollider::heightAt(float x, float z) const {
    return field_.heightAt(x, z);
}

void TerrainCollider::shape(ShapeDesc& out) const {
    out.kind = ShapeDesc::Kind::HeightField;
    out.size = {width, 0, depth};
    // A pointer into this collider, not a copy, so it must not be used after the collider is gone.
    out.heights = &field_.heights;
    out.columns = field_.columns;
    out.rows = field_.rows;
    out.dataVersion = version_;
}

}  // namespace mud
