#include "engine/physics/terrain_collider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace mud {

namespace {

constexpr int kMaxSamplesPerSide = 4097;
constexpr int kOctaves = 4;

float lattice(int x, int z, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x1000000);
}

float valueNoise(float x, float z, int seed) {
    float fx0 = std::floor(x), fz0 = std::floor(z);
    int ix = static_cast<int>(fx0), iz = static_cast<int>(fz0);
    float fx = x - fx0, fz = z - fz0;
    float sx = fx * fx * (3 - 2 * fx), sz = fz * fz * (3 - 2 * fz);
    float a = lerpf(lattice(ix, iz, seed), lattice(ix + 1, iz, seed), sx);
    float b = lerpf(lattice(ix, iz + 1, seed), lattice(ix + 1, iz + 1, seed), sx);
    return lerpf(a, b, sz);
}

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
    if (c < 2 || r < 2 || h.size() != static_cast<size_t>(c) * static_cast<size_t>(r)) {
        Log::error("TerrainCollider on '" + gameObject().name() + "': " + std::to_string(h.size()) +
                   " heights do not fill " + std::to_string(c) + " x " + std::to_string(r));
        return false;
    }
    columns = c;
    rows = r;
    heights = std::move(h);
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
    const int i = std::clamp(static_cast<int>(local.x / width * float(surfaceColumns_)), 0,
                             surfaceColumns_ - 1);
    const int j =
        std::clamp(static_cast<int>(local.z / depth * float(surfaceRows_)), 0, surfaceRows_ - 1);
    return surfaces_[static_cast<size_t>(j) * surfaceColumns_ + i];
}

void TerrainCollider::prepareShape() {
    if (!heights.empty()) {
        if (heights == samples_ && sampleColumns_ == columns && sampleRows_ == rows) return;
        generatedFrom_ = Recipe{-1, -1, 0, 0, 0, 0, 0};
        samples_ = heights;
        sampleColumns_ = columns;
        sampleRows_ = rows;
        ++version_;
        noteShapeWrite();
        return;
    }
    Recipe recipe{columns, rows, seed, amplitude, featureSize, width, depth};
    if (recipe == generatedFrom_ &&
        static_cast<size_t>(sampleColumns_) * sampleRows_ == samples_.size()) {
        return;
    }
    generatedFrom_ = recipe;
    bool sane =
        columns >= 2 && rows >= 2 && columns <= kMaxSamplesPerSide && rows <= kMaxSamplesPerSide;
    int c = sane ? columns : 0, r = sane ? rows : 0;
    std::vector<float> generated(static_cast<size_t>(c) * static_cast<size_t>(r), 0.0f);
    if (sane && amplitude != 0) {
        float feature = std::max(featureSize, 1e-3f);
        float norm = 0;
        for (int o = 0; o < kOctaves; ++o) norm += std::ldexp(1.0f, -o);
        for (int z = 0; z < r; ++z) {
            for (int x = 0; x < c; ++x) {
                float wx = width * float(x) / float(c - 1) / feature;
                float wz = depth * float(z) / float(r - 1) / feature;
                float h = 0;
                for (int o = 0; o < kOctaves; ++o) {
                    float f = std::ldexp(1.0f, o);
                    h += valueNoise(wx * f, wz * f, seed + o) / f;
                }
                generated[static_cast<size_t>(z) * c + x] = amplitude * h / norm;
            }
        }
    }
    if (generated == samples_ && sampleColumns_ == c && sampleRows_ == r) return;
    samples_ = std::move(generated);
    sampleColumns_ = c;
    sampleRows_ = r;
    ++version_;
    noteShapeWrite();
}

// Interpolates on the same two triangles per cell as the physics height field, so a wheel
// and a placed object agree on the ground.
float TerrainCollider::heightAt(float x, float z) const {
    int c = sampleColumns_, r = sampleRows_;
    if (c < 2 || r < 2 || samples_.size() != static_cast<size_t>(c) * r) return 0;
    float gx = std::clamp(x / (width / float(c - 1)), 0.0f, float(c - 1));
    float gz = std::clamp(z / (depth / float(r - 1)), 0.0f, float(r - 1));
    int ix = std::min(static_cast<int>(gx), c - 2);
    int iz = std::min(static_cast<int>(gz), r - 2);
    float fx = gx - float(ix), fz = gz - float(iz);
    auto at = [&](int i, int j) { return samples_[static_cast<size_t>(j) * c + i]; };
    float h00 = at(ix, iz), h10 = at(ix + 1, iz), h01 = at(ix, iz + 1), h11 = at(ix + 1, iz + 1);
    if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
}

void TerrainCollider::shape(ShapeDesc& out) const {
    out.kind = ShapeDesc::Kind::HeightField;
    out.size = {width, 0, depth};
    out.heights = &samples_;
    out.columns = sampleColumns_;
    out.rows = sampleRows_;
    out.dataVersion = version_;
}

}  // namespace mud
