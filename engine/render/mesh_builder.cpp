/*
 * Turns a shape description into triangles with normals, material parts and bounds, and reworks
 * such meshes for drawing in pieces. buildMesh picks a builder by kind; the builder appends
 * vertices and indices through the shared Builder and closes its parts with endPart, after which
 * the bounds are measured. Terrain comes either from a collider grid, which takes precedence, or
 * from samples laid out around the origin. For ground drawn in pieces, splitIntoChunks comes
 * before addSkirts, since the skirts hang from the borders that splitting creates. terrainHeightAt
 * and meshBounds work from the shape instead of the mesh, so a change to a builder may need a
 * matching change there.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "engine/math/height_field.h"
#include "engine/math/noise.h"
#include "engine/render/renderer.h"

namespace mud {
namespace {

// A road of width 6 gets a verge of 1.32 on each side, so it spans 8.64 in all.
constexpr float kRoadVergeShare = 0.22f;  // verge width as a share of the road width
constexpr float kRoadVergeDrop = 0.25f;
constexpr float kRoadStep = 2.0f;  // metres between ribbon rows
constexpr int kHillOctaves = 4;

// Appends to one MeshData, which must outlive it. Indices are absolute positions in m.vertices, so
// builders note the vertex count before they start a block and offset from it.
struct Builder {
    MeshData& m;
    uint32_t partStart = 0;

    uint32_t vertex(Vec3 p, Vec3 n) {
        m.vertices.push_back({p, n});
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    // Winds the triangle so its face normal agrees with `outward`.
    void tri(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
        Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
        // A negative dot product means the corners run the wrong way round, and swapping two of
        // them turns the face over. Callers may pass corners in either order, as long as `outward`
        // is not at right angles to the face.
        if (dot(cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    // Takes the corners in order round the rim. The diagonal runs from a to c, so a crossed order
    // would give overlapping triangles.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec3 outward) {
        tri(a, b, c, outward);
        tri(a, c, d, outward);
    }
    // A flat quad of its own four vertices: centre c, half extents along u and v.
    void face(Vec3 c, Vec3 u, Vec3 v, Vec3 n) {
        // Four new vertices per face keep its normal unshared, which gives hard edges where faces
        // meet.
        uint32_t i0 = vertex(c - u - v, n), i1 = vertex(c + u - v, n), i2 = vertex(c + u + v, n),
                 i3 = vertex(c - u + v, n);
        quad(i0, i1, i2, i3, n);
    }
    // Makes one part of the indices added since the last call, so parts lie back to back.
    // Triangles added after the final call would belong to no part.
    void endPart() {
        uint32_t end = static_cast<uint32_t>(m.indices.size());
        m.parts.push_back({partStart, end - partStart});
        partStart = end;
    }
};

// Point on a level circle: angle 0 lies on +x and a quarter turn on +z.
Vec3 ring(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

void buildBox(Builder& b, Vec3 s) {
    Vec3 h = s * 0.5f;
    b.face({h.x, 0, 0}, {0, h.y, 0}, {0, 0, h.z}, {1, 0, 0});
    b.face({-h.x, 0, 0}, {0, h.y, 0}, {0, 0, h.z}, {-1, 0, 0});
    b.face({0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
    b.face({0, -h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, -1, 0});
    b.face({0, 0, h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
    b.face({0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
    b.endPart();
}

void buildWedge(Builder& b, Vec3 s) {
    Vec3 h = s * 0.5f;
    // Bottom, the tall end at +z, the slope, and two triangular sides.
    b.face({0, -h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, -1, 0});
    b.face({0, 0, h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
    // At right angles to the rise (0, h.y, h.z): for size (1, 2, 4) the rise is (0, 1, 2) and the
    // normal before scaling (0, 4, -2), so their dot product is 4 - 4 = 0.
    Vec3 slopeN = Vec3(0, s.z, -s.y).normalized();
    b.face({0, 0, 0}, {h.x, 0, 0}, {0, h.y, h.z}, slopeN);
    for (float side : {-1.0f, 1.0f}) {
        Vec3 n{side, 0, 0};
        uint32_t a = b.vertex({side * h.x, -h.y, -h.z}, n);
        uint32_t c = b.vertex({side * h.x, -h.y, h.z}, n);
        uint32_t d = b.vertex({side * h.x, h.y, h.z}, n);
        b.tri(a, c, d, n);
    }
    b.endPart();
}

void buildPlane(Builder& b, Vec3 s) {
    b.face({0, 0, 0}, {s.x * 0.5f, 0, 0}, {0, 0, s.z * 0.5f}, {0, 1, 0});
    b.endPart();
}

// Latitude bands from the north pole; `stretch` splits the sphere at the equator for capsules.
void buildSphereBands(Builder& b, float r, int seg, float stretch) {
    // The ring count is made even so that ring rings / 2 falls on the equator, where a capsule is
    // pulled apart. With 6 segments, 3 rings become 4.
    int rings = std::max(seg / 2, 2);
    if (rings % 2) ++rings;
    uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
    for (int i = 0; i <= rings; ++i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
        float y = r * std::cos(phi);
        float shift = i <= rings / 2 ? stretch : -stretch;
        // Column seg repeats the position of column 0, so a row has seg + 1 vertices and the index
        // loop needs no wrap-around.
        for (int j = 0; j <= seg; ++j) {
            float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(seg);
            Vec3 n = ring(std::sin(phi), a, std::cos(phi));
            b.vertex(Vec3(n.x * r, y + shift, n.z * r), n);
        }
        // Capsules repeat the equator so the straight part gets its own band.
        if (stretch > 0 && i == rings / 2) {
            for (int j = 0; j <= seg; ++j) {
                float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(seg);
                Vec3 n = ring(1, a, 0);
                b.vertex(Vec3(n.x * r, -stretch, n.z * r), n);
            }
        }
    }
    // The repeated equator adds one more row of quads, the straight wall between the two halves.
    int rows = rings + (stretch > 0 ? 1 : 0);
    uint32_t w = static_cast<uint32_t>(seg + 1);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < seg; ++j) {
            uint32_t a = first + i * w + j, c = a + w;
            // The shape is convex around the origin, so the middle of a cell, seen from there,
            // serves as its outward direction.
            Vec3 out = (b.m.vertices[a].position + b.m.vertices[c + 1].position) * 0.5f;
            // At a pole the whole ring sits on one point, so half of each quad would have no area;
            // only the other triangle is emitted.
            if (i == 0) {
                b.tri(a, c, c + 1, out);
            } else if (i == rows - 1) {
                b.tri(a, a + 1, c, out);
            } else {
                b.quad(a, a + 1, c + 1, c, out);
            }
        }
    }
    b.endPart();
}

// Sides (part 0) then caps (part 1). A cone is a cylinder whose top ring has radius 0.
void buildRevolved(Builder& b, float r, float h, int seg, bool cone) {
    float y0 = -h * 0.5f, y1 = h * 0.5f;
    float topR = cone ? 0.0f : r;
    // Tilts the side normal upwards to stay perpendicular to the side: with r = 1 and h = 2 the
    // side runs (-1, 2) and the normal (1, 0.5), giving -1 + 1 = 0.
    float slope = cone ? r / h : 0.0f;
    uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
    for (int j = 0; j <= seg; ++j) {
        float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(seg);
        Vec3 n = (ring(1, a, 0) + Vec3(0, slope, 0)).normalized();
        // Bottom and top vertices alternate, so a is a bottom vertex, a + 1 the top one of the
        // same column, and a + 2 and a + 3 the next column. A cone keeps one tip vertex per column
        // because each needs its own normal.
        b.vertex(ring(r, a, y0), n);
        b.vertex(ring(topR, a, y1), n);
    }
    for (int j = 0; j < seg; ++j) {
        uint32_t a = first + 2 * j;
        Vec3 out = ring(1, 2 * kPi * (j + 0.5f) / static_cast<float>(seg), 0);
        if (cone) {
            b.tri(a, a + 2, a + 1, out);
        } else {
            b.quad(a, a + 2, a + 3, a + 1, out);
        }
    }
    b.endPart();
    // A cone's top has no area, so it gets the lower cap only. Caps have their own rim vertices
    // because their normals point along y, unlike those of the sides.
    for (float side : cone ? std::vector<float>{-1.0f} : std::vector<float>{-1.0f, 1.0f}) {
        Vec3 n{0, side, 0};
        float y = side < 0 ? y0 : y1;
        uint32_t centre = b.vertex({0, y, 0}, n);
        uint32_t rim = static_cast<uint32_t>(b.m.vertices.size());
        for (int j = 0; j <= seg; ++j) {
            b.vertex(ring(r, 2 * kPi * static_cast<float>(j) / static_cast<float>(seg), y), n);
        }
        for (int j = 0; j < seg; ++j) b.tri(centre, rim + j, rim + j + 1, n);
    }
    b.endPart();
}

// A height field: origin at a corner, each cell split along its other diagonal.
void buildGridTerrain(Builder& b, const HeightField& f) {
    const int c = f.columns, r = f.rows;
    // Columns bound c - 1 cells: 5 columns over a width of 8 lie 2 apart. Both counts must be at
    // least 2, or this divides by zero.
    const float dx = f.width / float(c - 1), dz = f.depth / float(r - 1);
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, c - 1);
        j = std::clamp(j, 0, r - 1);
        return Vec3(i * dx, f.at(i, j), j * dz);
    };
    for (int j = 0; j < r; ++j) {
        for (int i = 0; i < c; ++i) {
            // Slopes come from the neighbours on either side; on the border the clamping in `at`
            // makes them one-sided. The order gz x gx matters, because +z x +x points up.
            Vec3 gx = at(i + 1, j) - at(i - 1, j), gz = at(i, j + 1) - at(i, j - 1);
            b.vertex(at(i, j), cross(gz, gx).normalized());
        }
    }
    const uint32_t w = static_cast<uint32_t>(c);
    for (int j = 0; j + 1 < r; ++j) {
        for (uint32_t i = 0; i + 1 < w; ++i) {
            uint32_t a = j * w + i, bb = a + 1, cc = a + w, d = cc + 1;
            // The shared diagonal runs from bb to cc, while buildTerrain splits from a to d.
            // Changing it would part the drawn ground from the triangles the wheels collide with.
            b.tri(a, bb, cc, {0, 1, 0});
            b.tri(d, cc, bb, {0, 1, 0});
        }
    }
    b.endPart();
}

// A valid grid replaces everything below: its heights are used unscaled and its corner is the
// origin. Otherwise samples are scaled by size.y and the ground is centred in x and z.
void buildTerrain(Builder& b, const MeshShape& s) {
    if (s.grid.valid()) return buildGridTerrain(b, s.grid);
    const int n = std::max(s.resolution, 1);
    std::vector<float> h = terrainSamples(s);
    const float dx = s.size.x / n, dz = s.size.z / n;
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, n);
        j = std::clamp(j, 0, n);
        return Vec3(-s.size.x * 0.5f + i * dx, h[j * (n + 1) + i] * s.size.y,
                    -s.size.z * 0.5f + j * dz);
    };
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            Vec3 gx = at(i + 1, j) - at(i - 1, j), gz = at(i, j + 1) - at(i, j - 1);
            b.vertex(at(i, j), cross(gz, gx).normalized());
        }
    }
    const uint32_t w = static_cast<uint32_t>(n + 1);
    for (int j = 0; j < n; ++j) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
            uint32_t a = j * w + i, bb = a + 1, c = a + w, d = c + 1;
            // terrainHeightAt interpolates over this same split from a to d, so the two must
            // change together.
            b.tri(a, bb, d, {0, 1, 0});
            b.tri(a, d, c, {0, 1, 0});
        }
    }
    b.endPart();
}

// A cubic that passes through p1 at t = 0 and p2 at t = 1, while p0 and p3 shape the bend. At t =
// 1 the other points cancel out and leave 2 * p2 * 0.5.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// The first and last points stand in for their own missing neighbours. No points give an empty
// line, and a single point comes back alone.
std::vector<Vec3> roadCentreLine(const std::vector<Vec3>& pts) {
    std::vector<Vec3> out;
    const size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec3 p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1];
        Vec3 p3 = pts[i + 2 < n ? i + 2 : n - 1];
        // A stretch of 5 metres gives ceil(2.5) = 3 steps. The minimum of one keeps a point that
        // coincides with the next.
        int steps = std::max(1, static_cast<int>(std::ceil(distance(p1, p2) / kRoadStep)));
        // Stops short of t = 1 because the next stretch starts there; the final point is added
        // after the loop.
        for (int k = 0; k < steps; ++k) out.push_back(catmullRom(p0, p1, p2, p3, float(k) / steps));
    }
    if (n) out.push_back(pts.back());
    return out;
}

// Makes one row per centre-line point and uses the rows for both parts. With fewer than two rows
// there are no quads, but both parts are still recorded, empty.
void buildRoad(Builder& b, const MeshShape& s) {
    std::vector<Vec3> line = roadCentreLine(s.points);
    const float half = s.width * 0.5f, verge = s.width * kRoadVergeShare;
    struct Row {
        Vec3 c, right;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < line.size(); ++i) {
        // Heading from the previous row to the next, one-sided at the ends. Dropping y keeps each
        // cross-section level on a slope.
        Vec3 ahead = line[std::min(i + 1, line.size() - 1)] - line[i == 0 ? 0 : i - 1];
        ahead.y = 0;
        Vec3 right = cross(Vec3::up(), ahead).normalized();
        // Replaces a zero vector, which would otherwise collapse the row to no width.
        if (right.sqrLength() == 0) right = Vec3::right();
        rows.push_back({line[i], right});
    }
    // Surface, then the verges that slope down from its edges.
    for (int part = 0; part < 2; ++part) {
        uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
        for (const Row& r : rows) {
            if (part == 0) {
                b.vertex(r.c - r.right * half, Vec3::up());
                b.vertex(r.c + r.right * half, Vec3::up());
            } else {
                Vec3 drop{0, -kRoadVergeDrop, 0};
                // Normal of the left verge in (right, up) terms, perpendicular to its rise (verge,
                // kRoadVergeDrop) towards the road. The right verge mirrors it by negating x.
                Vec3 nl = Vec3(-kRoadVergeDrop, verge, 0).normalized();
                b.vertex(r.c - r.right * (half + verge) + drop, r.right * nl.x + Vec3::up() * nl.y);
                b.vertex(r.c - r.right * half, r.right * nl.x + Vec3::up() * nl.y);
                b.vertex(r.c + r.right * half, r.right * -nl.x + Vec3::up() * nl.y);
                b.vertex(r.c + r.right * (half + verge) + drop,
                         r.right * -nl.x + Vec3::up() * nl.y);
            }
        }
        const uint32_t stride = part == 0 ? 2 : 4;
        for (uint32_t i = 0; i + 1 < rows.size(); ++i) {
            uint32_t a = first + i * stride, c = a + stride;
            // A verge row holds outer left, inner left, inner right and outer right. Stepping by 2
            // joins 0-1 and 2-3 and skips 1-2, which the surface covers.
            for (uint32_t k = 0; k + 1 < stride; k += part == 0 ? 1 : 2) {
                b.quad(a + k, a + k + 1, c + k + 1, c + k, Vec3::up());
            }
        }
        b.endPart();
    }
}

// Leaves min and max untouched when there are no vertices. Needs to run again after vertices are
// added, as addSkirts does.
void finishBounds(MeshData& m) {
    if (m.vertices.empty()) return;
    m.min = m.max = m.vertices[0].position;
    for (const auto& v : m.vertices) {
        m.min = {std::min(m.min.x, v.position.x), std::min(m.min.y, v.position.y),
                 std::min(m.min.z, v.position.z)};
        m.max = {std::max(m.max.x, v.position.x), std::max(m.max.y, v.position.y),
                 std::max(m.max.z, v.position.z)};
    }
}

}  // namespace

// The match is exact and case-sensitive, and "ramp" is a second name for the wedge. On a miss
// `kind` is still set, so the caller has something to draw.
bool meshKindFromName(std::string_view name, MeshShape::Kind& kind) {
    using K = MeshShape::Kind;
    static const std::pair<std::string_view, K> kNames[] = {
        {"box", K::Box},         {"sphere", K::Sphere}, {"cylinder", K::Cylinder},
        {"capsule", K::Capsule}, {"cone", K::Cone},     {"plane", K::Plane},
        {"wedge", K::Wedge},     {"ramp", K::Wedge},    {"terrain", K::Terrain},
        {"road", K::Road}};
    for (auto& [n, k] : kNames) {
        if (n == name) {
            kind = k;
            return true;
        }
    }
    kind = K::Box;
    return false;
}

bool MeshShape::fromRenderer(const Renderer& r, MeshShape& out) {
    bool known = meshKindFromName(r.mesh, out.kind);
    out.size = r.size;
    out.radius = r.radius;
    out.height = r.height;
    // Fewer than 3 segments enclose no area. The upper limits bound the mesh size: resolution 512
    // already means 513 * 513 = 263169 samples.
    out.segments = std::clamp(r.segments, 3, 64);
    out.resolution = std::clamp(r.resolution, 1, 512);
    out.seed = r.seed;
    out.heights = r.heights;
    out.points = r.points;
    out.width = r.width;
    // Heights given on the renderer win over the object's height field. The y size of 1 goes with
    // grid heights, which are already in world units.
    if (out.kind == MeshShape::Kind::Terrain && r.heights.empty()) {
        const auto* source = r.gameObject().getComponent<HeightFieldSource>();
        if (source && source->heightField().valid()) {
            out.grid = source->heightField();
            out.size = {out.grid.width, 1, out.grid.depth};
        }
    }
    return known;
}

// MeshCache::acquire finds existing meshes by this text, so a new field that changes a mesh must
// be added here, or a shape could get another's mesh.
std::string MeshShape::key() const {
    char buf[160];
    switch (kind) {
        case Kind::Box:
        case Kind::Plane:
        case Kind::Wedge:
            // The leading kind number keeps a box and a wedge of equal size apart; a default box
            // gives "0:1,1,1".
            std::snprintf(buf, sizeof buf, "%d:%g,%g,%g", int(kind), size.x, size.y, size.z);
            return buf;
        case Kind::Sphere:
        case Kind::Cylinder:
        case Kind::Capsule:
        case Kind::Cone:
            // Height is part of a sphere's key although its mesh ignores it, so spheres that
            // differ only in height are built separately.
            std::snprintf(buf, sizeof buf, "%d:%g,%g,%d", int(kind), radius, height, segments);
            return buf;
        case Kind::Terrain:
        case Kind::Road: {
            const std::vector<float>& samples = grid.valid() ? grid.heights : heights;
            size_t h = std::hash<std::string_view>{}(std::string_view(
                reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
            size_t p = std::hash<std::string_view>{}(std::string_view(
                reinterpret_cast<const char*>(points.data()), points.size() * sizeof(Vec3)));
            // The grid's width and depth reach the key only through `size`, where fromRenderer
            // puts them.
            std::snprintf(buf, sizeof buf, "%d:%g,%g,%g,%d,%d,%g,%zx,%zx,%dx%d", int(kind), size.x,
                          size.y, size.z, resolution, seed, width, h, p, grid.columns, grid.rows);
            return buf;
        }
    }
    return {};
}

std::vector<float> terrainSamples(const MeshShape& s) {
    if (s.grid.valid()) return s.grid.heights;
    const int n = std::max(s.resolution, 1);
    const size_t count = static_cast<size_t>(n + 1) * (n + 1);
    // Given heights of any other count are ignored, not padded: resolution 32 needs 33 * 33 =
    // 1089.
    if (s.heights.size() == count) return s.heights;
    std::vector<float> h(count);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            // Coordinates run from 0 to 4 across the ground at any resolution, so a finer grid
            // samples the same hills more closely.
            float hills = fractalNoise(4.0f * i / n, 4.0f * j / n, s.seed, kHillOctaves);
            h[j * (n + 1) + i] = clampf(0.5f + 0.5f * hills, 0, 1);
        }
    }
    return h;
}

// Without a grid, `h` must hold (n + 1) * (n + 1) samples, as terrainSamples returns for the same
// shape; with one it is not read.
float terrainHeightAt(const MeshShape& s, const std::vector<float>& h, float x, float z) {
    if (s.grid.valid()) return s.grid.contains(x, z) ? s.grid.heightAt(x, z) : 0;
    const int n = std::max(s.resolution, 1);
    if (s.size.x <= 0 || s.size.z <= 0) return 0;
    // Local coordinates are centred on the origin, so with n = 32, x = 0 lands at gx = 16.
    float gx = (x / s.size.x + 0.5f) * n, gz = (z / s.size.z + 0.5f) * n;
    if (gx < 0 || gz < 0 || gx > n || gz > n) return 0;
    // On the far edge gx equals n; taking the last cell with fx = 1 avoids reading beyond the
    // samples.
    int i = std::min(static_cast<int>(gx), n - 1), j = std::min(static_cast<int>(gz), n - 1);
    float fx = gx - i, fz = gz - j;
    auto at = [&](int a, int b) { return h[b * (n + 1) + a]; };
    float ha = at(i, j), hb = at(i + 1, j), hc = at(i, j + 1), hd = at(i + 1, j + 1);
    // The same split as the mesh: triangles (a, b, d) and (a, d, c).
    float v = fx > fz ? ha + (hb - ha) * fx + (hd - hb) * fz : ha + (hd - hc) * fx + (hc - ha) * fz;
    return v * s.size.y;
}

MeshData buildMesh(const MeshShape& s) {
    MeshData m;
    Builder b{m};
    using K = MeshShape::Kind;
    switch (s.kind) {
        case K::Box:
            buildBox(b, s.size);
            break;
        case K::Wedge:
            buildWedge(b, s.size);
            break;
        case K::Plane:
            buildPlane(b, s.size);
            break;
        case K::Sphere:
            buildSphereBands(b, s.radius, s.segments, 0);
            break;
        case K::Capsule:
            // Height counts the round ends: height 2 and radius 0.5 move each half by 0.5, so the
            // top lies at 1. A height below twice the radius leaves a plain sphere.
            buildSphereBands(b, s.radius, s.segments, std::max(s.height * 0.5f - s.radius, 0.0f));
            break;
        case K::Cylinder:
            buildRevolved(b, s.radius, s.height, s.segments, false);
            break;
        case K::Cone:
            buildRevolved(b, s.radius, s.height, s.segments, true);
            break;
        case K::Terrain:
            buildTerrain(b, s);
            break;
        case K::Road:
            buildRoad(b, s);
            break;
    }
    finishBounds(m);
    return m;
}

std::vector<MeshData> splitIntoChunks(const MeshData& m, float cell, std::vector<int>* cells) {
    if (cell <= 0 || m.vertices.empty() ||
        (m.max.x - m.min.x <= cell && m.max.z - m.min.z <= cell)) {
        if (cells) *cells = {0};
        return {m};
    }
    // Cells are counted from the mesh's lowest corner: a width of 100 with cells of 32 gives 4.
    // Meshes sharing that corner and cell size get comparable cell numbers, which MeshCache uses
    // to pair coarse pieces with fine ones.
    const int nx = std::max(1, static_cast<int>(std::ceil((m.max.x - m.min.x) / cell)));
    const int nz = std::max(1, static_cast<int>(std::ceil((m.max.z - m.min.z) / cell)));
    std::vector<MeshData> chunks(static_cast<size_t>(nx) * nz);
    std::vector<std::vector<uint32_t>> remap(chunks.size());
    for (size_t part = 0; part < m.parts.size(); ++part) {
        // Opens the part in every chunk, even one that gets none of its triangles, so part numbers
        // still match the material slots.
        for (auto& c : chunks) c.parts.push_back({static_cast<uint32_t>(c.indices.size()), 0});
        const MeshData::Part& pp = m.parts[part];
        for (uint32_t i = pp.firstIndex; i < pp.firstIndex + pp.indexCount; i += 3) {
            // Triangles are not cut: each goes whole to the cell of its centre, so a piece may
            // reach past its cell.
            Vec3 centre =
                (m.vertices[m.indices[i]].position + m.vertices[m.indices[i + 1]].position +
                 m.vertices[m.indices[i + 2]].position) /
                3.0f;
            int cx = std::clamp(static_cast<int>((centre.x - m.min.x) / cell), 0, nx - 1);
            int cz = std::clamp(static_cast<int>((centre.z - m.min.z) / cell), 0, nz - 1);
            size_t ci = static_cast<size_t>(cz) * nx + cx;
            MeshData& c = chunks[ci];
            auto& map = remap[ci];
            // Maps old vertex numbers to the chunk's own, with UINT32_MAX for one not copied yet.
            // It is allocated on a chunk's first triangle and kept across parts, so a vertex is
            // copied once per chunk.
            if (map.empty()) map.assign(m.vertices.size(), UINT32_MAX);
            for (int k = 0; k < 3; ++k) {
                uint32_t v = m.indices[i + k];
                if (map[v] == UINT32_MAX) {
                    map[v] = static_cast<uint32_t>(c.vertices.size());
                    c.vertices.push_back(m.vertices[v]);
                }
                c.indices.push_back(map[v]);
            }
            c.parts.back().indexCount += 3;
        }
    }
    std::vector<MeshData> out;
    if (cells) cells->clear();
    for (size_t i = 0; i < chunks.size(); ++i) {
        MeshData& c = chunks[i];
        if (c.indices.empty()) continue;
        finishBounds(c);
        out.push_back(std::move(c));
        if (cells) cells->push_back(int(i));
    }
    return out;
}

// `out` must not be the same object as `s`, because `fine` refers to s.grid and is still read
// while out.grid is rewritten.
bool coarseTerrain(const MeshShape& s, int step, MeshShape& out) {
    const HeightField& fine = s.grid;
    // The last row and column must survive so that the coarse ground covers the same area: 129
    // columns at step 4 give 33, while 130 fail because 129 % 4 is 1.
    if (s.kind != MeshShape::Kind::Terrain || !fine.valid() || step < 2 ||
        (fine.columns - 1) % step != 0 || (fine.rows - 1) % step != 0) {
        return false;
    }
    out = s;
    out.grid.columns = (fine.columns - 1) / step + 1;
    out.grid.rows = (fine.rows - 1) / step + 1;
    out.grid.heights.clear();
    for (int j = 0; j < fine.rows; j += step) {
        for (int i = 0; i < fine.columns; i += step) out.grid.heights.push_back(fine.at(i, j));
    }
    return true;
}

// Borders are found by vertex index, not position, so neighbouring triangles must share vertices;
// a seam of doubled vertices would count as a border and get walls.
void addSkirts(MeshData& m, float depth) {
    // An edge used by one triangle only lies on the piece's border.
    struct Edge {
        uint32_t a, b, c;  // the edge and the triangle's third corner
    };
    std::unordered_map<uint64_t, int> uses;
    std::vector<Edge> edges;
    auto keyOf = [](uint32_t a, uint32_t b) {
        // Neighbouring triangles walk their common edge in opposite directions, so the key ignores
        // direction and 3-7 equals 7-3.
        return (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
    };
    for (const MeshData::Part& part : m.parts) {
        for (uint32_t i = part.firstIndex; i < part.firstIndex + part.indexCount; i += 3) {
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = m.indices[i + k], b = m.indices[i + (k + 1) % 3];
                ++uses[keyOf(a, b)];
                edges.push_back({a, b, m.indices[i + (k + 2) % 3]});
            }
        }
    }
    // Skirts go into the last part, so that they take the ground's material.
    std::vector<uint32_t> added;
    // Walks the recorded list, not the map, so the order of the new triangles does not depend on
    // hashing.
    for (const Edge& e : edges) {
        if (uses[keyOf(e.a, e.b)] != 1) continue;
        // Copies, because the push_back calls below may move the vertices.
        const MeshData::Vertex va = m.vertices[e.a], vb = m.vertices[e.b];
        const Vec3 down{0, depth, 0};
        const uint32_t base = uint32_t(m.vertices.size());
        m.vertices.push_back(va);
        m.vertices.push_back(vb);
        // The lower corners keep the ground's normals, so the wall is lit like the edge it hangs
        // from.
        m.vertices.push_back({va.position - down, va.normal});
        m.vertices.push_back({vb.position - down, vb.normal});
        // Facing away from the triangle the edge belongs to: outwards, where a gap shows.
        const Vec3 out = (va.position + vb.position) * 0.5f - m.vertices[e.c].position;
        // Normal of the order base, base + 1, base + 2. For an edge (0,0,0) to (1,0,0), third
        // corner (0,0,1) and depth 2.5, n is (0, 0, -2.5) and out (0.5, 0, -1); the dot product
        // 2.5 keeps that order.
        const Vec3 n = cross(vb.position - va.position, (va.position - down) - va.position);
        if (dot(n, out) >= 0) {
            added.insert(added.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
        } else {
            added.insert(added.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        }
    }
    if (added.empty() || m.parts.empty()) return;
    MeshData::Part& last = m.parts.back();
    // Inserting at the end of the last part leaves the firstIndex of the earlier parts valid.
    const uint32_t at = last.firstIndex + last.indexCount;
    m.indices.insert(m.indices.begin() + at, added.begin(), added.end());
    last.indexCount += uint32_t(added.size());
    finishBounds(m);
}

// Shapes symmetric about the origin set only max, and min is mirrored from it at the end. Terrain
// and road set both and return early.
void meshBounds(const MeshShape& s, Vec3& min, Vec3& max) {
    using K = MeshShape::Kind;
    switch (s.kind) {
        case K::Box:
        case K::Wedge:
            max = s.size * 0.5f;
            break;
        case K::Plane:
            max = {s.size.x * 0.5f, 0, s.size.z * 0.5f};
            break;
        case K::Sphere:
            max = {s.radius, s.radius, s.radius};
            break;
        case K::Capsule:
            max = {s.radius, std::max(s.height * 0.5f, s.radius), s.radius};
            break;
        case K::Cylinder:
        case K::Cone:
            max = {s.radius, s.height * 0.5f, s.radius};
            break;
        case K::Terrain: {
            if (s.grid.valid()) {
                auto [lo, hi] = std::minmax_element(s.grid.heights.begin(), s.grid.heights.end());
                min = {0, *lo, 0};
                max = {s.grid.width, *hi, s.grid.depth};
                return;
            }
            // Takes the full sample range of 0..1, so the box may be taller than the ground
            // itself.
            min = {-s.size.x * 0.5f, 0, -s.size.z * 0.5f};
            max = {s.size.x * 0.5f, s.size.y, s.size.z * 0.5f};
            return;
        }
        case K::Road: {
            // The curve can swing outside its points and the verges add width and drop, so the
            // road is built in full to measure it, which makes this the costly case.
            MeshData m = buildMesh(s);
            min = m.min;
            max = m.max;
            return;
        }
    }
    min = max * -1.0f;
}

}  // namespace mud
