/*
 * Builds a terrain as one grid of world heights and cuts it into tiles that carry colliders and
 * meshes. ensureGenerated() runs the stages in a fixed order, each working on the ground the last
 * one left: noise, then landforms, then rivers and roads, then tiles. Laying a path also records
 * how far nearby samples are from its edge, stamps a finer grid of surface kinds and fits the
 * path's ribbon to the ground. The queries at the end take world positions and read those same
 * grids relative to origin_, the corner with the lowest x and z.
 */
#include "engine/content/terrain_generator.h"

#include <algorithm>
#include <cmath>

#include "engine/content/terrain_feature.h"
#include "engine/content/terrain_path.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/math/noise.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/mesh_renderer.h"

namespace mud {
namespace {

// Clearance of a sample that no path has come near.
constexpr float kFarAway = 1e9f;
// Samples per side and the tiles cut from them: a 1024-cell field is 8 MiB of heights and
// clearances, and each tile is a mesh and a collider.
constexpr int kMaxCells = 1024;
constexpr int kMaxTiles = 64;
constexpr int kMaxOctaves = 16;
constexpr float kRibbonStep = 2.0f;

// Eases from 0 to 1 with no slope at either end, so blended ground meets its surroundings without
// a crease.
float smoothstep01(float t) {
    t = clampf(t, 0, 1);
    return t * t * (3 - 2 * t);
}

// Averages a profile over a window of `metres` centred on each point.
std::vector<float> averaged(const std::vector<float>& values, const std::vector<float>& along,
                            float metres) {
    std::vector<float> out(values.size());
    const float half = metres * 0.5f;
    // The window [lo, hi) slides forward as along rises, so the whole pass is linear. It holds
    // point k itself, so the count is at least 1. With points 2 m apart and a 10 m window, a point
    // in the middle averages five values and the first point three.
    size_t lo = 0, hi = 0;
    // A double keeps the long run of additions and subtractions from drifting.
    double sum = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        while (hi < values.size() && along[hi] <= along[k] + half) sum += values[hi++];
        while (along[lo] < along[k] - half) sum -= values[lo++];
        out[k] = static_cast<float>(sum / static_cast<double>(hi - lo));
    }
    return out;
}

}  // namespace

void TerrainGenerator::describe(Schema<TerrainGenerator>& s) {
    s.field("width", &TerrainGenerator::width);
    s.field("depth", &TerrainGenerator::depth);
    s.field("cells", &TerrainGenerator::cells, 1, kMaxCells);
    s.field("tiles", &TerrainGenerator::tiles, 1, kMaxTiles);
    s.field("maxHeight", &TerrainGenerator::maxHeight);
    s.field("baseHeight", &TerrainGenerator::baseHeight);
    s.field("seed", &TerrainGenerator::seed);
    s.field("amplitude", &TerrainGenerator::amplitude);
    s.field("featureSize", &TerrainGenerator::featureSize);
    s.field("octaves", &TerrainGenerator::octaves, 0, kMaxOctaves);
    s.field("material", &TerrainGenerator::material);
}

TerrainGenerator* TerrainGenerator::find() {
    return World::get().findObjectOfType<TerrainGenerator>();
}

void TerrainGenerator::awake() {
    ensureGenerated();
}

void TerrainGenerator::ensureGenerated() {
    if (generated_) return;
    // Set before the work starts, so a call that arrives during generation returns at once instead
    // of starting over.
    generated_ = true;
    if (cells < 1 || width <= 0 || depth <= 0) {
        Log::error(gameObject().path() + ": TerrainGenerator needs cells >= 1 and a positive size");
        cells = std::max(cells, 1);
        width = std::max(width, 1.0f);
        depth = std::max(depth, 1.0f);
    }
    // Tiles take whole cells: 256 cells in 8 tiles gives 32 per side, while 7 tiles would leave 4
    // cells over.
    if (tiles < 1 || cells % tiles != 0) {
        Log::error(gameObject().path() + ": TerrainGenerator.tiles (" + std::to_string(tiles) +
                   ") must divide cells (" + std::to_string(cells) + "); drawing one tile");
        tiles = 1;
    }
    origin_ = transform().position() - Vec3{width * 0.5f, 0, depth * 0.5f};
    dx_ = width / cells;
    dz_ = depth / cells;
    shapeLand();
    applyFeatures();
    // Copying the ground gives clearance the same grid and extent, so one sample index serves both
    // fields; the copied heights are then overwritten.
    clearance_ = ground_;
    clearance_.heights.assign(ground_.heights.size(), kFarAway);
    surface_.assign(static_cast<size_t>(surfaceSide()) * surfaceSide(), Surface::Grass);
    auto paths = gameObject().getComponentsInChildren<TerrainPath>(true);
    // Rivers go first, so a road's profile is read from ground already cut by them, and where the
    // two cross the road's height and surface win. The sort is stable, so paths of one kind keep
    // their order.
    std::stable_sort(paths.begin(), paths.end(), [](TerrainPath* a, TerrainPath* b) {
        return a->kind == TerrainPath::Kind::River && b->kind != TerrainPath::Kind::River;
    });
    for (TerrainPath* p : paths) layPath(*p);
    for (float& h : ground_.heights) h = clampf(h, 0, maxHeight);
    buildTiles();
}

void TerrainGenerator::shapeLand() {
    ground_ = HeightField{side(), side(), width, depth, {}};
    ground_.heights.assign(static_cast<size_t>(side()) * side(), baseHeight);
    const float size = std::max(featureSize, 1.0f);
    for (int j = 0; j < side(); ++j) {
        for (int i = 0; i < side(); ++i) {
            // Noise is sampled at world positions, so moving the terrain object changes the land
            // it gets as well as where it lies.
            float x = origin_.x + i * dx_, z = origin_.z + j * dz_;
            ground_.at(i, j) =
                baseHeight + amplitude * fractalNoise(x / size, z / size, seed, octaves);
        }
    }
}

// Landforms apply one after another, so their order matters: a Level flattens a Raise handled
// before it, while a Raise handled later adds its hill on top of the plateau.
void TerrainGenerator::applyFeatures() {
    for (TerrainFeature* f : gameObject().getComponentsInChildren<TerrainFeature>(true)) {
        const Vec3 centre = f->transform().position();
        const float reach = f->radius + (f->shape == TerrainFeature::Shape::Level ? f->falloff : 0);
        // Limits the work to the samples the landform can reach. The extra 1 on the upper bounds
        // makes up for truncation, and a landform wholly off the grid leaves an empty range.
        int i0 = std::max(0, static_cast<int>((centre.x - reach - origin_.x) / dx_));
        int i1 = std::min(cells, static_cast<int>((centre.x + reach - origin_.x) / dx_) + 1);
        int j0 = std::max(0, static_cast<int>((centre.z - reach - origin_.z) / dz_));
        int j1 = std::min(cells, static_cast<int>((centre.z + reach - origin_.z) / dz_) + 1);
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                float d =
                    std::hypot(origin_.x + i * dx_ - centre.x, origin_.z + j * dz_ - centre.z);
                float& h = ground_.at(i, j);
                if (f->shape == TerrainFeature::Shape::Raise) {
                    float t = d / std::max(f->radius, 0.01f);
                    // Full height at the centre, easing to nothing with no slope at the rim. A 20
                    // m hill adds 20 * 0.75 * 0.75 = 11.25 m at half its radius.
                    if (t < 1) h += f->height * (1 - t * t) * (1 - t * t);
                } else {
                    // The weight is 1 inside the radius and fades to 0 across the falloff. With
                    // radius 50 and falloff 30, a sample 65 m out has weight 0.5, so ground at 10
                    // m under a Level of 20 becomes 15.
                    float w = d <= f->radius
                                  ? 1
                                  : 1 - smoothstep01((d - f->radius) / std::max(f->falloff, 0.01f));
                    h = lerpf(h, f->height, w);
                }
            }
        }
    }
}

// Shapes the ground to one path. It fixes the height profile first, then finds the nearest stretch
// of centre line for the samples in reach, and only then changes heights, so the path's own
// cutting cannot feed back into its profile.
void TerrainGenerator::layPath(TerrainPath& path) {
    std::vector<Vec3> control = path.controlPoints();
    if (control.size() < 2) {
        Log::error(path.gameObject().path() + ": TerrainPath needs two or more points; skipped");
        return;
    }
    Polyline line = Polyline::smooth(control, kRibbonStep);
    const auto& pts = line.points();
    const bool river = path.kind == TerrainPath::Kind::River;

    // The height profile along the centre: the ground's own, averaged; a river only falls.
    std::vector<float> natural(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) natural[k] = heightAt(pts[k]);
    std::vector<float> profile = averaged(natural, line.distances(), path.smoothing);
    if (river) {
        for (size_t k = 0; k < profile.size(); ++k) {
            profile[k] -= path.depth;
            // The running minimum follows the order of the control points, so a river has to be
            // listed from source to mouth. Averaged heights of 10, 12, 9 with a depth of 2 become
            // a bed at 8, 8, 7.
            if (k > 0) profile[k] = std::min(profile[k], profile[k - 1]);
        }
    }

    // Nearest centre point of every sample within reach.
    const float half = path.width * 0.5f;
    // A road is level a cell and a half beyond each edge, so that no triangle of the ground
    // under it is tilted by a sample of the slope outside.
    const float inner = half + (river ? 0.0f : 1.5f * std::max(dx_, dz_));
    // For a road 6 m wide on 2 m cells with a shoulder of 4, half is 3, inner 6 and reach 10:
    // level to 6 m from the centre, blended back to the natural ground by 10 m.
    const float reach = inner + path.shoulder;
    struct Touch {
        size_t index;
        float distance;
        float height;
    };
    std::vector<Touch> touched;
    // Maps a sample to its entry in touched, or -1. Neighbouring segments cover many of the same
    // samples; keeping one nearest entry means each sample is blended once, where blending per
    // segment would pile up.
    std::vector<int> slot(ground_.heights.size(), -1);
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        Vec3 a = pts[k], b = pts[k + 1];
        int i0 = std::max(0, static_cast<int>((std::min(a.x, b.x) - reach - origin_.x) / dx_));
        int i1 =
            std::min(cells, static_cast<int>((std::max(a.x, b.x) + reach - origin_.x) / dx_) + 1);
        int j0 = std::max(0, static_cast<int>((std::min(a.z, b.z) - reach - origin_.z) / dz_));
        int j1 =
            std::min(cells, static_cast<int>((std::max(a.z, b.z) + reach - origin_.z) / dz_) + 1);
        float ex = b.x - a.x, ez = b.z - a.z, len2 = ex * ex + ez * ez;
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                float px = origin_.x + i * dx_, pz = origin_.z + j * dz_;
                // Projects the sample onto the segment and holds it between the ends; a segment of
                // no length counts as its first point.
                float t = len2 > 0 ? clampf(((px - a.x) * ex + (pz - a.z) * ez) / len2, 0, 1) : 0;
                float d = std::hypot(px - (a.x + ex * t), pz - (a.z + ez * t));
                if (d > reach) continue;
                size_t s = static_cast<size_t>(j) * side() + i;
                float y = lerpf(profile[k], profile[k + 1], t);
                if (slot[s] < 0) {
                    slot[s] = static_cast<int>(touched.size());
                    touched.push_back({s, d, y});
                } else if (d < touched[slot[s]].distance) {
                    touched[slot[s]] = {s, d, y};
                }
            }
        }
    }
    for (const Touch& t : touched) {
        float w = t.distance <= inner
                      ? 1
                      : 1 - smoothstep01((t.distance - inner) / std::max(path.shoulder, 0.01f));
        float& h = ground_.heights[t.index];
        // A river only lowers ground, so land already below its bed stays as it is. A road pulls
        // samples both ways, cutting through rises and filling dips.
        h = river ? lerpf(h, std::min(h, t.height), w) : lerpf(h, t.height, w);
        float& clear = clearance_.heights[t.index];
        // Measured from the edge, so it is negative on the path itself: 1 m from the centre of a 6
        // m road gives -2. The minimum keeps the nearest of several paths.
        clear = std::min(clear, t.distance - half);
    }

    stampSurface(pts, half, river ? Surface::Water : Surface::Mud);

    // The ribbon on the finished surface (a river's water sits `lift` above its bed).
    std::vector<Vec3> surface = pts;
    for (size_t k = 0; k < surface.size(); ++k) {
        surface[k].y = (river ? profile[k] : heightAt(surface[k])) + path.lift;
    }
    // These points are already smoothed and closely spaced, so they are joined as they stand.
    path.line_ = Polyline::straight(surface);
    if (auto* ribbon = path.gameObject().getComponent<MeshRenderer>()) {
        std::vector<Vec3> local;
        local.reserve(surface.size());
        // The ribbon's points go in the path object's own space, so its transform has to be undone
        // here.
        for (Vec3 p : surface) local.push_back(path.transform().inverseTransformPoint(p));
        ribbon->mesh = "road";
        ribbon->points = std::move(local);
        ribbon->width = path.width;
        ribbon->markMeshDirty();
    }
    if (!river && path.snapRoute && path.route) {
        for (size_t c = 0; c < path.route->childCount(); ++c) {
            Transform& t = path.route->child(c)->transform();
            Vec3 p = t.position();
            // Route points move vertically only, and after the road has been cut, so they land on
            // its finished surface.
            p.y = heightAt(p);
            t.setPosition(p);
        }
    }
}

// Marks the surface cells under a path, overwriting what an earlier path put there. This grid is
// separate from the heights and is tested at cell centres, where heights sit on cell corners.
void TerrainGenerator::stampSurface(const std::vector<Vec3>& centre, float half, Surface kind) {
    const int n = surfaceSide();
    const float sx = width / float(n), sz = depth / float(n);
    // A cell the ribbon reaches into counts as the ribbon's, so its edges read as it.
    const float reach = half + 0.5f * std::max(sx, sz);
    for (size_t k = 0; k + 1 < centre.size(); ++k) {
        const Vec3 a = centre[k], b = centre[k + 1];
        const int i0 = std::max(0, static_cast<int>((std::min(a.x, b.x) - reach - origin_.x) / sx));
        // No extra cell is needed as it is for heights: the centre of the next cell lies half a
        // cell past its edge, already out of reach.
        const int i1 =
            std::min(n - 1, static_cast<int>((std::max(a.x, b.x) + reach - origin_.x) / sx));
        const int j0 = std::max(0, static_cast<int>((std::min(a.z, b.z) - reach - origin_.z) / sz));
        const int j1 =
            std::min(n - 1, static_cast<int>((std::max(a.z, b.z) + reach - origin_.z) / sz));
        const float ex = b.x - a.x, ez = b.z - a.z, len2 = ex * ex + ez * ez;
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                const float px = origin_.x + (float(i) + 0.5f) * sx;
                const float pz = origin_.z + (float(j) + 0.5f) * sz;
                const float t =
                    len2 > 0 ? clampf(((px - a.x) * ex + (pz - a.z) * ez) / len2, 0, 1) : 0;
                if (std::hypot(px - (a.x + ex * t), pz - (a.z + ez * t)) <= reach) {
                    surface_[static_cast<size_t>(j) * n + i] = kind;
                }
            }
        }
    }
}

// Each tile is a height field of its own, collider and mesh: the renderer draws a terrain
// from the collider on its object, so the ground drawn is the ground the wheels touch, and
// tiles out of view are culled.
void TerrainGenerator::buildTiles() {
    const int per = cells / tiles;
    const float tileW = per * dx_, tileD = per * dz_;
    for (int b = 0; b < tiles; ++b) {
        for (int a = 0; a < tiles; ++a) {
            char name[32];
            std::snprintf(name, sizeof name, "Tile_%02d_%02d", a, b);
            GameObject* tile = World::get().createObject(name, &gameObject());
            // A height field starts at its object's origin: the tile's corner.
            tile->transform().setLocalPosition(
                {a * tileW - width * 0.5f, 0, b * tileD - depth * 0.5f});
            std::vector<float> heights;
            heights.reserve(static_cast<size_t>(per + 1) * (per + 1));
            // Both ends are included, so neighbouring tiles share their border samples and meet
            // without a gap: at 32 cells per tile, the first uses samples 0 to 32 and the second
            // 32 to 64.
            for (int j = b * per; j <= (b + 1) * per; ++j) {
                // The grid holds world heights, while a tile sits at its parent's level, so the
                // parent's height is taken off.
                for (int i = a * per; i <= (a + 1) * per; ++i)
                    heights.push_back(ground_.at(i, j) - origin_.y);
            }
            auto& collider = tile->addComponent<TerrainCollider>();
            collider.width = tileW;
            collider.depth = tileD;
            collider.setHeights(per + 1, per + 1, std::move(heights));
            const int fine = per * kSurfaceCellsPerCell;
            std::vector<Surface> ground;
            ground.reserve(static_cast<size_t>(fine) * fine);
            // Surface kinds belong to cells, not corners, so these ranges stop short of the next
            // tile's first cell and nothing is shared.
            for (int j = b * fine; j < (b + 1) * fine; ++j) {
                for (int i = a * fine; i < (a + 1) * fine; ++i) {
                    ground.push_back(surface_[static_cast<size_t>(j) * surfaceSide() + i]);
                }
            }
            collider.setSurfaces(fine, fine, std::move(ground));
            auto& r = tile->addComponent<MeshRenderer>();
            r.mesh = "terrain";
            r.materials = {material};
        }
    }
}

float TerrainGenerator::heightAt(Vec3 world) const {
    // Before the land has been shaped there is nothing to sample, so callers get the flat base
    // height. layPath() relies on this query during generation, once shapeLand() has filled the
    // grid.
    if (!ground_.valid()) return baseHeight;
    return ground_.heightAt(world.x - origin_.x, world.z - origin_.z);
}

float TerrainGenerator::clearanceAt(Vec3 world) const {
    if (!clearance_.valid()) return kFarAway;
    return clearance_.heightAt(world.x - origin_.x, world.z - origin_.z);
}

Surface TerrainGenerator::surfaceAt(Vec3 world) const {
    const int n = surfaceSide();
    if (surface_.empty() || n < 1) return Surface::Grass;
    // Positions off the terrain take the kind of the nearest border cell; contains() tells whether
    // a point is really on it.
    const int i = std::clamp(static_cast<int>((world.x - origin_.x) / width * float(n)), 0, n - 1);
    const int j = std::clamp(static_cast<int>((world.z - origin_.z) / depth * float(n)), 0, n - 1);
    return surface_[static_cast<size_t>(j) * n + i];
}

bool TerrainGenerator::contains(Vec3 world) const {
    float lx = world.x - origin_.x, lz = world.z - origin_.z;
    return lx >= 0 && lz >= 0 && lx <= width && lz <= depth;
}

}  // namespace mud
