/*
 * Builds meshes from shape descriptions and checks their geometry by measurement: volume, winding,
 * bounds, heights and index ranges. Most tests start from one common shape and change the fields
 * they care about, then compare the built mesh with a second source, such as a formula, the
 * terrain height query or a collider on the same object. The later tests cut meshes into chunks
 * and thin out a terrain, and check that no triangle, part or border is lost on the way. The two
 * tests that need a renderer component reset the engine first and the world at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "support/process_state.h"

namespace mud {
namespace {

// One set of dimensions serves every kind. The height of 3 exceeds twice the radius, so a capsule
// keeps a straight middle of 1.5, and the three points give a road a bend.
MeshShape shape(MeshShape::Kind k) {
    MeshShape s;
    s.kind = k;
    s.size = {2, 1, 4};
    s.radius = 0.75f;
    s.height = 3;
    s.segments = 12;
    s.resolution = 8;
    s.points = {{0, 0, 0}, {0, 0, 20}, {10, 0, 35}};
    return s;
}

// A triangle is placed by its centre, so a chunk may reach a little past its cell.
constexpr float kRoadStepAllowance = 4.0f;

// Twice the signed volume of a closed mesh: positive when every face winds outwards.
double signedVolume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
             c = m.vertices[m.indices[i + 2]].position;
        // Each term is six times the signed volume of the tetrahedron between the origin and the
        // triangle, so dividing by 3 leaves twice the volume. A box of 8 sums to 48, returns 16,
        // and the caller halves it. A face wound inwards subtracts its share.
        v += dot(a, cross(b, c));
    }
    return v / 3.0;
}

TEST(RenderMesh, SolidsAreClosedOutwardWoundAndWithinTheirBounds) {
    using K = MeshShape::Kind;
    struct Case {
        K kind;
        double volume;  // exact, or the polygonal approximation's lower bound
        size_t parts;
    };
    const float r = 0.75f, h = 3;
    // Flat facets hold less than the round solid, hence the factors. A regular 12-gon covers about
    // 0.955 of its circle, so 0.9 leaves some slack.
    const Case cases[] = {
        {K::Box, 2 * 1 * 4, 1},
        {K::Wedge, 2 * 1 * 4 / 2.0, 1},
        {K::Sphere, 4.0 / 3 * kPi * r * r * r * 0.85, 1},
        {K::Cylinder, kPi * r * r * h * 0.9, 2},
        {K::Cone, kPi * r * r * h / 3 * 0.9, 2},
        {K::Capsule, (kPi * r * r * (h - 2 * r) + 4.0 / 3 * kPi * r * r * r) * 0.85, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        MeshShape s = shape(c.kind);
        MeshData m = buildMesh(s);
        ASSERT_EQ(m.parts.size(), c.parts);
        EXPECT_GE(signedVolume(m) / 2, c.volume * 0.999);  // closed and wound outwards
        // Flat-sided solids must match their volume to 0.1 %. For round ones the limit is 1.2
        // times the reduced figure: 1.02 of the true sphere, 1.08 of the true cylinder.
        EXPECT_LE(signedVolume(m) / 2,
                  c.kind == K::Box || c.kind == K::Wedge ? c.volume * 1.001 : c.volume * 1.2);
        Vec3 lo, hi;
        // These bounds come from the shape alone, without the built mesh, so the two must be kept
        // in step.
        meshBounds(s, lo, hi);
        EXPECT_NEAR(m.min.y, lo.y, 1e-4);
        EXPECT_NEAR(m.max.x, hi.x, 1e-4);
        EXPECT_NEAR(m.max.z, hi.z, 1e-4);
        for (auto& v : m.vertices) EXPECT_NEAR(v.normal.length(), 1.0f, 1e-3);
    }
}

TEST(RenderMesh, OpenSurfacesFaceUp) {
    using K = MeshShape::Kind;
    for (K k : {K::Plane, K::Terrain, K::Road}) {
        SCOPED_TRACE(int(k));
        MeshData m = buildMesh(shape(k));
        ASSERT_GT(m.triangleCount(), 0u);
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                 c = m.vertices[m.indices[i + 2]].position;
            // The cross product's y is positive when the winding faces up; a triangle with no area
            // gives 0 and fails too.
            ASSERT_GT(cross(b - a, c - a).y, 0) << "triangle " << i / 3;
        }
    }
    MeshData road = buildMesh(shape(K::Road));
    EXPECT_EQ(road.parts.size(), 2u) << "surface and verges";
    // The ribbon reaches the last point, and no further than its half width beyond it.
    EXPECT_GE(road.max.z, 35.0f);
    EXPECT_LE(road.max.z, 35.0f + 6.0f);
    EXPECT_LE(road.min.z, 0.0f);
}

TEST(RenderMesh, TerrainHeightFollowsTheTrianglesOfGivenOrSeededSamples) {
    MeshShape s = shape(MeshShape::Kind::Terrain);
    s.resolution = 2;
    s.size = {20, 10, 20};
    // Resolution 2 means 3 x 3 samples, stored row by row along x, on a grid centred on the origin
    // with cells 10 wide. Index 4 is the centre and index 7 lies at x 0, z 10, where 0.5 times the
    // height of 10 gives 5.
    s.heights = {0, 0, 0, 0, 1, 0, 0, 0.5f, 0};  // a peak in the middle
    auto samples = terrainSamples(s);
    EXPECT_FLOAT_EQ(terrainHeightAt(s, samples, 0, 0), 10);
    EXPECT_FLOAT_EQ(terrainHeightAt(s, samples, 0, 10), 5);
    // This is the middle of a cell whose corners are 0, 0, 0 and the peak. Only a diagonal running
    // to the peak gives 5; the other one would join two zeros and give 0.
    EXPECT_FLOAT_EQ(terrainHeightAt(s, samples, -5, -5), 5);
    EXPECT_EQ(terrainHeightAt(s, samples, 30, 0), 0) << "off the grid";

    // A wrong number of samples falls back to seeded hills, the same for the same seed.
    s.heights = {1, 2, 3};
    s.resolution = 16;
    auto a = terrainSamples(s), b = terrainSamples(s);
    ASSERT_EQ(a.size(), 17u * 17u);
    EXPECT_EQ(a, b);
    s.seed = 5;
    EXPECT_NE(terrainSamples(s), a);
    for (float v : a) EXPECT_TRUE(v >= 0 && v <= 1);

    // The renderer answers from the same samples the mesh is built from.
    test::resetEngine();
    MeshRenderer& r = World::get().createObject("Hills")->addComponent<MeshRenderer>();
    r.mesh = "terrain";
    r.resolution = 16;
    r.size = {64, 8, 64};
    MeshShape rs;
    ASSERT_TRUE(MeshShape::fromRenderer(r, rs));
    MeshData m = buildMesh(rs);
    for (int i : {0, 40, 150}) {
        Vec3 p = m.vertices[i].position;
        EXPECT_NEAR(r.terrainHeight(p.x, p.z), p.y, 1e-4);
    }
    World::get().reset();
}

TEST(RenderMesh, ATerrainOnATerrainColliderDrawsTheCollidersGround) {
    test::resetEngine();
    GameObject* o = World::get().createObject("Ground");
    auto& tc = o->addComponent<TerrainCollider>();
    tc.width = 64;
    tc.depth = 48;
    tc.columns = 17;
    tc.rows = 13;
    tc.amplitude = 6;
    tc.seed = 4;
    auto& r = o->addComponent<MeshRenderer>();
    r.mesh = "terrain";
    World::get().frame(1.0f / 60);
    ASSERT_EQ(tc.samples().size(), 17u * 13u);
    for (Vec2 p : {Vec2{1, 1}, Vec2{10.3f, 7.9f}, Vec2{33, 40}, Vec2{63.5f, 2}}) {
        // The second component of each probe is a z. They fall inside cells as well as on the
        // edges, so both sides must split their cells along the same diagonal.
        EXPECT_NEAR(r.terrainHeight(p.x, p.y), tc.heightAt(p.x, p.y), 1e-4) << p.x << "," << p.y;
    }
    Vec3 lo, hi;
    r.localBounds(lo, hi);
    // The ground starts at the object's origin and takes the collider's width and depth, unlike
    // the centred terrain that a shape with its own size gives.
    EXPECT_FLOAT_EQ(lo.x, 0);
    EXPECT_FLOAT_EQ(hi.z, 48);
    World::get().reset();
}

TEST(RenderMesh, BigMeshesSplitIntoChunksThatKeepEveryTriangleAndPartOnce) {
    MeshShape s = shape(MeshShape::Kind::Road);
    s.points = {{0, 0, 0}, {0, 0, 100}, {60, 0, 200}, {60, 0, 300}};
    MeshData whole = buildMesh(s);
    std::vector<MeshData> chunks = splitIntoChunks(whole, 64);
    ASSERT_GT(chunks.size(), 3u);
    size_t triangles = 0;
    std::vector<size_t> perPart(whole.parts.size());
    for (const MeshData& c : chunks) {
        // A chunk lists every part of the whole mesh, even one it has no triangles of, so a part's
        // index means the same in each chunk.
        ASSERT_EQ(c.parts.size(), whole.parts.size());
        triangles += c.triangleCount();
        for (size_t p = 0; p < c.parts.size(); ++p) perPart[p] += c.parts[p].indexCount;
        EXPECT_LE(c.max.z - c.min.z, 64 + 2 * kRoadStepAllowance);
        for (uint32_t i : c.indices) ASSERT_LT(i, c.vertices.size());
    }
    EXPECT_EQ(triangles, whole.triangleCount());
    // The total alone would miss a triangle that moved from one part to another.
    for (size_t p = 0; p < perPart.size(); ++p) EXPECT_EQ(perPart[p], whole.parts[p].indexCount);
    EXPECT_EQ(splitIntoChunks(buildMesh(shape(MeshShape::Kind::Box)), 64).size(), 1u);
}

// A distant ground is drawn from every second or fourth sample: the coarse grid keeps the
// fine one's samples, its pieces cover the same cells with the same borders, and each piece
// hangs a skirt from every border edge so that a finer neighbour's edge leaves no gap.
TEST(RenderMesh, ACoarseGroundKeepsTheFineSamplesAndMeetsItsPiecesOnTheSameBorders) {
    MeshShape fine = shape(MeshShape::Kind::Terrain);
    // 65 x 33 samples over 128 x 64 make 64 x 32 cells, each 2 units wide.
    fine.grid = HeightField{65, 33, 128, 64, {}};
    fine.size = {128, 1, 64};
    for (int j = 0; j < fine.grid.rows; ++j) {
        for (int i = 0; i < fine.grid.columns; ++i) {
            fine.grid.heights.push_back(std::sin(i * 0.7f) + j);
        }
    }
    MeshShape coarse;
    // Every fourth sample stays: 64 / 4 + 1 = 17 columns and 32 / 4 + 1 = 9 rows, so coarse sample
    // (3, 1) is fine sample (12, 4).
    ASSERT_TRUE(coarseTerrain(fine, 4, coarse));
    EXPECT_EQ(coarse.grid.columns, 17);
    EXPECT_EQ(coarse.grid.rows, 9);
    EXPECT_FLOAT_EQ(coarse.grid.at(3, 1), fine.grid.at(12, 4));
    EXPECT_NE(coarse.key(), fine.key());
    MeshShape odd;
    EXPECT_FALSE(coarseTerrain(fine, 3, odd)) << "64 cells do not divide by 3";

    std::vector<int> fineCells, coarseCells;
    const std::vector<MeshData> finePieces = splitIntoChunks(buildMesh(fine), 32, &fineCells);
    std::vector<MeshData> coarsePieces = splitIntoChunks(buildMesh(coarse), 32, &coarseCells);
    ASSERT_EQ(fineCells, coarseCells);
    // Pieces 32 units wide cut 128 x 64 into 4 x 2. A coarse cell is 8 units wide, which gives the
    // 4 x 4 cells per piece used below.
    ASSERT_EQ(fineCells.size(), 8u);
    for (size_t k = 0; k < finePieces.size(); ++k) {
        EXPECT_FLOAT_EQ(finePieces[k].min.x, coarsePieces[k].min.x);
        EXPECT_FLOAT_EQ(finePieces[k].max.x, coarsePieces[k].max.x);
        EXPECT_FLOAT_EQ(finePieces[k].min.z, coarsePieces[k].min.z);
        EXPECT_FLOAT_EQ(finePieces[k].max.z, coarsePieces[k].max.z);
    }

    // A piece of 4 x 4 cells has 16 border edges: a wall of two triangles under each.
    MeshData piece = coarsePieces[0];
    const size_t before = piece.triangleCount();
    const float lowest = piece.min.y;
    addSkirts(piece, 2.5f);
    EXPECT_EQ(piece.triangleCount(), before + 16 * 2);
    EXPECT_FLOAT_EQ(piece.min.y, lowest - 2.5f);
    // The last part must reach the end of the index list, or the skirt's triangles would belong to
    // no part.
    EXPECT_EQ(piece.parts.back().firstIndex + piece.parts.back().indexCount, piece.indices.size());
    for (uint32_t i : piece.indices) ASSERT_LT(i, piece.vertices.size());
}

TEST(RenderMesh, ShapeKeysTellMeshesApartAndUnknownKindsAreBoxes) {
    MeshShape a = shape(MeshShape::Kind::Box), b = a;
    EXPECT_EQ(a.key(), b.key());
    b.size.x = 3;
    EXPECT_NE(a.key(), b.key());
    MeshShape t = shape(MeshShape::Kind::Terrain), u = t;
    // One sample is the wrong number for this grid, yet the key must still change with it.
    u.heights = {0.5f};
    EXPECT_NE(t.key(), u.key());
    MeshShape::Kind k;
    EXPECT_FALSE(meshKindFromName("blob", k));
    // The output is set to a box even when the name is refused.
    EXPECT_EQ(k, MeshShape::Kind::Box);
    EXPECT_TRUE(meshKindFromName("ramp", k));
    EXPECT_EQ(k, MeshShape::Kind::Wedge);
}

}  // namespace
}  // namespace mud
