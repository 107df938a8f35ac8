#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/math/height_field.h"
#include "engine/physics/surface.h"

namespace mud {

class TerrainPath;

// Generates a height field at load: rolling value-noise hills, the landforms of its
// TerrainFeature descendants, then its TerrainPath descendants (rivers carved first, roads
// levelled last, so a road crossing a river runs on an embankment). The field is centred on
// this object, so its children are placed in the same coordinates as the rest of the world.
// The samples are cut into `tiles` x `tiles` child tiles, each a TerrainCollider with the
// "terrain" mesh drawn from it, so the renderer culls them one by one.
class TerrainGenerator : public Component {
public:
    static void describe(Schema<TerrainGenerator>& s);

    float width = 1000;
    float depth = 1000;
    int cells = 128;        // per side
    int tiles = 4;          // render tiles per side; must divide cells
    float maxHeight = 120;  // heights are kept in [0, maxHeight]
    float baseHeight = 20;
    int seed = 1;
    float amplitude = 10;  // metres of the noise hills either side of the base
    float featureSize = 150;
    int octaves = 4;
    std::string material = "grass";

    // Builds everything once; later calls do nothing. Other content helpers call it before
    // they ask for heights, so their order in the scene does not matter.
    void ensureGenerated();
    bool generated() const { return generated_; }

    // Ground height at a world point, on the triangles the tiles collide with and draw.
    float heightAt(Vec3 world) const;
    // Horizontal distance from the nearest road or river edge (negative on it); large far
    // from every path.
    float clearanceAt(Vec3 world) const;
    bool contains(Vec3 world) const;
    // The surface the tiles give a wheel at a world point: mud on a road, water in a river's
    // bed, grass elsewhere.
    Surface surfaceAt(Vec3 world) const;
    const std::vector<float>& samples() const { return ground_.heights; }

    // The first live generator, for helpers without an explicit reference.
    static TerrainGenerator* find();

    void awake() override;

private:
    int side() const { return cells + 1; }
    void shapeLand();
    void applyFeatures();
    void layPath(TerrainPath& path);
    void buildTiles();
    void stampSurface(const std::vector<Vec3>& centre, float half, Surface kind);
    int surfaceSide() const { return cells * kSurfaceCellsPerCell; }

    HeightField ground_;     // (cells + 1)^2 samples over the whole field, from its corner
    HeightField clearance_;  // on the same grid
    // The ground the wheels feel: grass, the roads' mud and the rivers' beds, finer than the
    // height cells so that a wheel on the ribbon's edge reads the ribbon.
    static constexpr int kSurfaceCellsPerCell = 4;
    std::vector<Surface> surface_;
    Vec3 origin_;
    float dx_ = 1, dz_ = 1;
    bool generated_ = false;
};

}  // namespace mud
