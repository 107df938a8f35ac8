// What a frame draws: every active renderer, lamp, particle system and line in view.
//
// Index of this file:
//   [SECTION] Drawables and their meshes
//   [SECTION] Collection and culling
//   [SECTION] Pieces: tiles, ground chunks, parts
//   [SECTION] Occlusion

#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/math/height_field.h"
#include "engine/physics/particle_system.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material_library.h"
#include "engine/render/render_quality.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_cache.h"
#include "engine/render/scene_internal.h"
#include "engine/render/shaders.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace mud {

using namespace scene_internal;

namespace {

constexpr float kHaloMaxDistance = 250.0f;
// Metres: the pieces of terrains and roads. On a software rasteriser every draw has a fixed
// cost that outweighs drawing a few thousand triangles off screen, so a road is drawn whole
// unless a lamp reaches it: then as its pieces, so that only the pieces in the lamp's reach
// pay for it on every pixel. A ground on a collider's grid is always drawn as its pieces,
// each culled and as coarse as its distance allows.
constexpr float kChunkSize = 64.0f;
constexpr float kBoxTile = 40.0f;  // metres
constexpr int kMaxTilesPerSide = 64;
// Pixels across: a surface whose bounding sphere looks smaller covers a pixel or two at most
// and is left out, as every vertex costs the software rasteriser's one submitting thread. A
// glowing one (a far car's tail lamp at night) stays: it is what the eye picks out.
constexpr float kMinPixels = 2.0f;
// Solid boxes at least this thick every way (metres) and this wide on screen (pixels) hide
// what is behind them; the nearest few are enough, and each costs processor time.
constexpr float kOccluderHalfSize = 1.0f;
constexpr float kOccluderPixels = 24.0f;
constexpr size_t kMaxOccluders = 128;
// Metres to a piece of ground beyond which its half and then its quarter grid is drawn: at
// those distances a grid cell is a few pixels across, and the fog has begun.
constexpr float kHalfGroundDistance = 150.0f;
constexpr float kQuarterGroundDistance = 300.0f;

// Unit meshes are shared by every renderer of a kind; the shape's size goes into the matrix.
Vec3 unitScale(MeshShape& s) {
    using K = MeshShape::Kind;
    switch (s.kind) {
        case K::Box:
        case K::Wedge: {
            Vec3 scale = s.size;
            s.size = Vec3::one();
            return scale;
        }
        case K::Plane: {
            Vec3 scale{s.size.x, 1, s.size.z};
            s.size = Vec3::one();
            return scale;
        }
        case K::Sphere: {
            float r = s.radius;
            s.radius = 1;
            return {r, r, r};
        }
        case K::Cylinder:
        case K::Cone: {
            Vec3 scale{s.radius, s.height, s.radius};
            s.radius = 1;
            s.height = 1;
            return scale;
        }
        default:
            return Vec3::one();
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------
// [SECTION] Drawables and their meshes
// ------------------------------------------------------------------------------------------

void SceneRenderer::refreshDrawables() {
    World& world = World::get();
    if (drawablesAt_ == world.componentSetVersion()) return;
    drawablesAt_ = world.componentSetVersion();
    drawables_.clear();
    world.forEachComponent([&](Component& c) {
        if (const Role role = roleOf(c); role != Role::None) drawables_.push_back({&c, role});
    });
    std::vector<Renderer*> renderers(drawables_.size());
    for (size_t i = 0; i < drawables_.size(); ++i) {
        if (drawables_[i].role == Role::Renderer)
            renderers[i] = static_cast<Renderer*>(drawables_[i].component);
    }
    grid_.relist(renderers);
}

// What a component is to the renderer, found once per component type: most of a scene's
// components (colliders, scripts) are none of these, and each cast would cost a lookup.
SceneRenderer::Role SceneRenderer::roleOf(Component& c) {
    auto [at, added] = roles_.try_emplace(&c.typeInfo(), Role::None);
    if (added) {
        at->second = asComponent<Renderer>(&c)         ? Role::Renderer
                     : asComponent<Light>(&c)          ? Role::Light
                     : asComponent<ParticleSystem>(&c) ? Role::Particles
                     : asComponent<LineRenderer>(&c)   ? Role::Line
                                                       : Role::None;
    }
    return at->second;
}

void SceneRenderer::resolve(Renderer& r) {
    RendererCache& c = r.cache();
    // A terrain drawn from its object's height field (a terrain collider's) follows the field
    // when it changes.
    // Whether it is one is a shape field, so it is asked again only with the mesh's version.
    const bool stale =
        c.mesh < 0 || c.meshVersion != r.meshVersion() || c.generation != meshes_.generation();
    if (stale) c.fromCollider = r.heights.empty() && r.mesh == "terrain";
    unsigned gridVersion = 0;
    if (c.fromCollider) {
        if (const auto* field = r.gameObject().getComponent<HeightFieldSource>()) {
            gridVersion = field->heightFieldVersion();
        }
    }
    if (stale || c.gridVersion != gridVersion) {
        c.gridVersion = gridVersion;
        MeshShape shape;
        c.knownKind = MeshShape::fromRenderer(r, shape);
        if (!c.knownKind && std::find(reportedMeshes_.begin(), reportedMeshes_.end(), r.mesh) ==
                                reportedMeshes_.end()) {
            reportedMeshes_.push_back(r.mesh);
            Log::error("render: unknown mesh '" + r.mesh + "' on " + r.gameObject().path() +
                       "; drawing a box");
        }
        c.box = shape.kind == MeshShape::Kind::Box;
        c.shapeScale = unitScale(shape);
        bool perScene =
            shape.kind == MeshShape::Kind::Terrain || shape.kind == MeshShape::Kind::Road;
        c.mesh = meshes_.acquire(shape, perScene, kChunkSize);
        c.boundsMin = meshes_.entry(c.mesh).min;
        c.boundsMax = meshes_.entry(c.mesh).max;
        c.meshVersion = r.meshVersion();
        c.generation = meshes_.generation();
    }
}

// Material names are looked up again only for what is drawn, and compared once a frame (a big
// box goes in as many tiles): comparing every renderer's list each frame was a tenth of the
// main thread's frame in the town levels.
void SceneRenderer::resolveMaterials(const Renderer& r) {
    RendererCache& c = r.cache();
    if (c.materialsFrame == frame_) return;
    c.materialsFrame = frame_;
    if (c.materialNames == r.materials) return;
    c.materialNames = r.materials;
    c.materialIds.clear();
    auto& lib = MaterialLibrary::get();
    for (const auto& name : r.materials) c.materialIds.push_back(lib.materialIndex(name));
}

// ------------------------------------------------------------------------------------------
// [SECTION] Collection and culling
// ------------------------------------------------------------------------------------------

bool SceneRenderer::visible(Vec3 c, float radius) const {
    for (const auto& p : f_.planes) {
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    }
    return true;
}

bool SceneRenderer::culledWhole(Vec3 centre, float radius) const {
    return !visible(centre, radius) || distance(centre, f_.camPos) - radius > fogReach_;
}

void SceneRenderer::collect() {
    instances_.clear();
    opaque_.clear();
    transparent_.clear();
    alphaQuads_.clear();
    glowQuads_.clear();
    lightCount_ = 0;
    lampPairs_.clear();
    occluders_.clear();
    objectsDrawn_ = objectsCulled_ = 0;
    auto& lib = MaterialLibrary::get();
    lib.ensureLoaded();

    struct Lamp {
        const Light* light;
        Vec3 pos;
        float score;
    };
    static std::vector<Lamp> lamps;
    lamps.clear();
    bool sunFromLight = f_.sunFromCycle;
    // Beyond this the fog leaves under 2% of a surface's own colour.
    fogReach_ = f_.fog.a > 0 ? 1.98f / f_.fog.a : 1e30f;
    const float fogReach = fogReach_;

    refreshDrawables();
    grid_.sync(meshes_.generation());
    for (const uint32_t at : grid_.visits({f_.planes, f_.camPos, fogReach})) {
        const Drawable& d = drawables_[at];
        Component* comp = d.component;
        if (!comp->isActiveAndEnabled()) continue;
        const Role role = d.role;
        if (role == Role::Renderer) {
            auto* r = static_cast<Renderer*>(comp);
            RendererCache& c = r->cache();
            const Transform& own = r->transform();
            // Most of a world stands still out of view: it costs a sphere test, not its pieces.
            if (c.reachKnown && c.reachAt == own.version() && c.meshVersion == r->meshVersion() &&
                c.generation == meshes_.generation()) {
                grid_.settle(at, *r);  // still: visited from now on only while near the view
                if (culledWhole(c.reachCentre, c.reachRadius)) {
                    objectsCulled_ += c.reachPieces;
                    continue;
                }
            }
            resolve(*r);
            const Transform* t = &own;
            if (auto* sk = asComponent<SkinnedMeshRenderer>(r); sk && sk->rootBone) {
                t = &sk->rootBone->transform();
            }
            Mat4 model = t->localToWorld();
            for (int col = 0; col < 3; ++col) {
                float s = col == 0 ? c.shapeScale.x : col == 1 ? c.shapeScale.y : c.shapeScale.z;
                for (int i = 0; i < 3; ++i) model.m[col * 4 + i] *= s;
            }
            reachMin_ = Vec3{1e30f, 1e30f, 1e30f};
            reachMax_ = Vec3{-1e30f, -1e30f, -1e30f};
            reachPieces_ = 0;
            // A ground's pieces change their detail with distance: it is not skipped whole.
            const bool ground = !c.box && !meshes_.entry(c.mesh).coarse[0].empty();
            if (c.box) {
                addBox(*r, c, model);
            } else if (ground) {
                addGround(*r, c, model);
            } else {
                addMesh(*r, c, c.mesh, model);
            }
            c.reachKnown = !ground && !c.fromCollider && t == &own && reachPieces_ > 0;
            if (c.reachKnown) {
                c.reachAt = own.version();
                c.reachCentre = (reachMin_ + reachMax_) * 0.5f;
                // A little more, for rounding: skipped whole only where each piece would be.
                c.reachRadius = (reachMax_ - reachMin_).length() * 0.5f * 1.0001f + 1e-3f;
                c.reachPieces = reachPieces_;
            }
            grid_.culled(*r);
        } else if (role == Role::Light) {
            auto* l = static_cast<Light*>(comp);
            if (l->type == Light::Type::Directional) {
                if (!sunFromLight) {
                    sunFromLight = true;
                    f_.sunDir = l->transform().forward();
                    Color c = l->color * l->intensity;
                    f_.sunColor = {c.r, c.g, c.b, 1};
                }
                continue;
            }
            if (l->intensity <= 0 || (l->color.r + l->color.g + l->color.b) <= 0) continue;
            if (l->nightOnly && f_.night <= 0) continue;
            Vec3 pos = l->transform().position();
            if (!visible(pos, l->range) && !l->halo) continue;
            // A lamp whose whole reach lies deep in the fog shows nothing.
            if (distance(pos, f_.camPos) - l->range > fogReach) continue;
            lamps.push_back({l, pos, distance(pos, f_.camPos) - l->range});
        } else if (role == Role::Particles) {
            addParticles(*static_cast<ParticleSystem*>(comp));
        } else {
            auto* line = static_cast<LineRenderer*>(comp);
            if (line->points.size() < 2) continue;
            Color col = line->color;
            for (size_t i = 0; i + 1 < line->points.size(); ++i) {
                Vec3 a = line->points[i], b = line->points[i + 1];
                if (!line->useWorldSpace) {
                    a = line->transform().transformPoint(a);
                    b = line->transform().transformPoint(b);
                }
                Vec3 mid = (a + b) * 0.5f;
                Vec3 side = cross(b - a, f_.camPos - mid).normalized() * (line->width * 0.5f);
                if (side.sqrLength() == 0) continue;
                BillboardVertex v[4] = {
                    {a.x - side.x, a.y - side.y, a.z - side.z, -1, 0, col.r, col.g, col.b, col.a},
                    {a.x + side.x, a.y + side.y, a.z + side.z, -1, 0, col.r, col.g, col.b, col.a},
                    {b.x + side.x, b.y + side.y, b.z + side.z, -1, 0, col.r, col.g, col.b, col.a},
                    {b.x - side.x, b.y - side.y, b.z - side.z, -1, 0, col.r, col.g, col.b, col.a}};
                alphaQuads_.insert(alphaQuads_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
            }
        }
    }

    objectsCulled_ += grid_.skippedPieces();
    cullHidden();

    // The lamps nearest the camera light the scene; every visible one may show its halo.
    std::sort(lamps.begin(), lamps.end(),
              [](const Lamp& a, const Lamp& b) { return a.score < b.score; });
    const int maxLamps = std::min(RenderQuality::maxLamps(), shaders::kMaxLights);
    const bool halos = RenderQuality::lampHalos();
    for (const Lamp& lamp : lamps) {
        const Light& l = *lamp.light;
        if (lightCount_ < maxLamps && visible(lamp.pos, l.range)) {
            LightSlot& s = lights_[lightCount_++];
            Color c = l.color * l.intensity;
            s.pos[0] = lamp.pos.x, s.pos[1] = lamp.pos.y, s.pos[2] = lamp.pos.z;
            s.pos[3] = std::max(l.range, 0.01f);
            // The cone is smoothstep(outer, inner, cos) as t = bias + cos * scale.
            s.color[0] = c.r, s.color[1] = c.g, s.color[2] = c.b, s.color[3] = 0.0f;
            Vec3 d = l.transform().forward();
            s.dir[0] = d.x, s.dir[1] = d.y, s.dir[2] = d.z, s.dir[3] = 1.0f;
            if (l.type == Light::Type::Spot) {
                float halfAngle = std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
                const float outer = std::cos(halfAngle), inner = std::cos(halfAngle * 0.75f);
                const float scale = 1.0f / (inner - outer);
                s.color[3] = scale;
                s.dir[3] = -outer * scale;
                // A spot lamp the scene's programs were not built for (they are at its start).
                useCones(true);
            }
        }
        float dist = distance(lamp.pos, f_.camPos);
        if (halos && l.halo && dist < kHaloMaxDistance && visible(lamp.pos, 1.0f)) {
            float size =
                std::clamp(0.18f + 0.035f * l.range, 0.2f, 1.1f) * std::min(l.intensity, 2.0f);
            float fade = std::clamp(1.0f - dist / kHaloMaxDistance, 0.0f, 1.0f);
            Color c{l.color.r, l.color.g, l.color.b, 0.85f * fade};
            // Nudged towards the camera so the lamp's own body does not hide it.
            Vec3 at = lamp.pos + (f_.camPos - lamp.pos).normalized() * 0.15f;
            quad(at, f_.camRight * size, f_.camUp * size, c, Shape::Soft, glowQuads_);
        }
    }
    mergeCloseLamps();
}

// ------------------------------------------------------------------------------------------
// [SECTION] Pieces: tiles, ground chunks, parts
// ------------------------------------------------------------------------------------------

// A lamp lights every pixel of each instance it reaches, so a box larger than a tile (a
// street's asphalt, a pavement, a river bed) goes in as tiles of itself that are culled and
// lit on their own; the pattern offset keeps its pattern in place across the tiles.
void SceneRenderer::addBox(const Renderer& r, const RendererCache& c, const Mat4& model) {
    const float lx = column(model, 0).length(), lz = column(model, 2).length();
    const int nx = std::clamp(int(std::ceil(lx / kBoxTile)), 1, kMaxTilesPerSide);
    const int nz = std::clamp(int(std::ceil(lz / kBoxTile)), 1, kMaxTilesPerSide);
    if (nx == 1 && nz == 1) return addMesh(r, c, c.mesh, model);
    const Vec3 scale{lx, column(model, 1).length(), lz};
    Mat4 tile = model;
    for (int i = 0; i < 3; ++i) {
        tile.m[i] = model.m[i] / float(nx);
        tile.m[8 + i] = model.m[8 + i] / float(nz);
    }
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            const Vec3 o{(i + 0.5f) / float(nx) - 0.5f, 0, (j + 0.5f) / float(nz) - 0.5f};
            const Vec3 at = model.transformPoint(o);
            tile.m[12] = at.x, tile.m[13] = at.y, tile.m[14] = at.z;
            addMesh(r, c, c.mesh, tile, {o.x * scale.x, 0, o.z * scale.z});
        }
    }
}

// A ground goes in as its pieces, each as fine as its distance needs.
void SceneRenderer::addGround(const Renderer& r, const RendererCache& c, const Mat4& model) {
    const MeshCache::Entry& e = meshes_.entry(c.mesh);
    for (size_t k = 0; k < e.chunks.size(); ++k) {
        const MeshCache::Entry& piece = meshes_.entry(e.chunks[k]);
        const Vec3 centre = model.transformPoint((piece.max + piece.min) * 0.5f);
        const Vec3 ext = worldExtent(model, (piece.max - piece.min) * 0.5f);
        const Vec3 off{std::max(std::abs(centre.x - f_.camPos.x) - ext.x, 0.0f),
                       std::max(std::abs(centre.y - f_.camPos.y) - ext.y, 0.0f),
                       std::max(std::abs(centre.z - f_.camPos.z) - ext.z, 0.0f)};
        const float dist = off.length();
        int mesh = e.chunks[k];
        if (dist >= kHalfGroundDistance) {
            const int level = dist >= kQuarterGroundDistance ? 1 : 0;
            if (e.coarse[level][k] >= 0) mesh = e.coarse[level][k];
        }
        addMesh(r, c, mesh, model);
    }
}

// One mesh (or one piece of a big one) of a renderer: culled, then one item per part.
void SceneRenderer::addMesh(const Renderer& r, const RendererCache& c, int mesh, const Mat4& model,
                            Vec3 patternOffset) {
    const MeshCache::Entry& e = meshes_.entry(mesh);
    Vec3 half = (e.max - e.min) * 0.5f;
    Vec3 centre = model.transformPoint((e.max + e.min) * 0.5f);
    Vec3 ext{half.x * column(model, 0).length(), half.y * column(model, 1).length(),
             half.z * column(model, 2).length()};
    const float radius = ext.length();
    reachMin_ = {std::min(reachMin_.x, centre.x - radius), std::min(reachMin_.y, centre.y - radius),
                 std::min(reachMin_.z, centre.z - radius)};
    reachMax_ = {std::max(reachMax_.x, centre.x + radius), std::max(reachMax_.y, centre.y + radius),
                 std::max(reachMax_.z, centre.z + radius)};
    ++reachPieces_;
    if (!visible(centre, radius) || distance(centre, f_.camPos) - radius > fogReach_) {
        ++objectsCulled_;
        return;
    }
    resolveMaterials(r);
    const float depth = dot(centre - f_.camPos, f_.camForward);
    const bool tiny = !e.scene && f_.pixelsAtUnitDepth > 0 && depth > 0 &&
                      2.0f * radius * f_.pixelsAtUnitDepth < kMinPixels * depth;
    auto& lib = MaterialLibrary::get();
    auto materialOf = [&](uint32_t p) {
        return p < c.materialIds.size() ? c.materialIds[p]
                                        : (c.materialIds.empty() ? 0 : c.materialIds[0]);
    };
    if (tiny) {
        bool glows = false;
        for (uint32_t p = 0; p < e.parts.size() && !glows; ++p) {
            const Color em = lib.material(materialOf(p)).emission;
            glows = em.r + em.g + em.b > 0.05f;
        }
        if (!glows) {
            ++objectsCulled_;
            return;
        }
    }
    ++objectsDrawn_;
    InstanceData inst;
    inst.setModel(model);
    inst.patternOffset[0] = patternOffset.x;
    inst.patternOffset[1] = patternOffset.y;
    inst.patternOffset[2] = patternOffset.z;
    uint32_t first = kDropped;  // the first part's instance: an occluder's box
    bool solid = r.tint.a >= 0.999f;
    for (uint32_t p = 0; p < e.parts.size(); ++p) {
        if (e.parts[p].indexCount == 0) continue;
        const int mat = materialOf(p);
        const Material& m = lib.material(mat);
        solid = solid && m.color.a >= 0.999f;
        // Each part its own instance: the material goes with it.
        const uint32_t index = static_cast<uint32_t>(instances_.size());
        if (first == kDropped) first = index;
        materialInto(inst, m, r.tint);
        instances_.push_back(inst);
        // Materials that one program variant draws share runs: a draw is by mesh and variant.
        const uint64_t variant =
            (m.pattern != Material::Pattern::None ? 2u : 0u) | (reflects(m) ? 1u : 0u);
        DrawItem item{(variant << 40) | (uint64_t(mesh) << 16) | p,
                      depth,
                      centre,
                      radius,
                      worldExtent(model, half),
                      index,
                      uint32_t(mesh),
                      p,
                      uint32_t(mat),
                      0};
        bool seeThrough = m.color.a < 0.999f || r.tint.a < 0.999f;
        (seeThrough ? transparent_ : opaque_).push_back(item);
    }
    if (c.box && solid && first != kDropped &&
        std::min({ext.x, ext.y, ext.z}) >= kOccluderHalfSize &&
        2.0f * radius * f_.pixelsAtUnitDepth >= kOccluderPixels * depth) {
        occluders_.push_back({depth, first, mesh});
    }
}

// ------------------------------------------------------------------------------------------
// [SECTION] Occlusion
// ------------------------------------------------------------------------------------------

// Items wholly behind the nearest big solid boxes are dropped before they cost a vertex.
void SceneRenderer::cullHidden() {
    if (occluders_.empty() || f_.pixelsAtUnitDepth <= 0) return;
    std::sort(occluders_.begin(), occluders_.end(),
              [](const Occluder& a, const Occluder& b) { return a.depth < b.depth; });
    if (occluders_.size() > kMaxOccluders) occluders_.resize(kMaxOccluders);
    occlusion_.begin(f_.viewProj, f_.nearDepth);
    for (const Occluder& o : occluders_) {
        const MeshCache::Entry& e = meshes_.entry(o.mesh);
        const Mat4 model = instances_[o.instance].model();
        Vec3 corners[8];
        for (int i = 0; i < 8; ++i) {
            corners[i] =
                model.transformPoint({(i & 1) ? e.max.x : e.min.x, (i & 2) ? e.max.y : e.min.y,
                                      (i & 4) ? e.max.z : e.min.z});
        }
        occlusion_.addBox(corners, f_.camPos);
    }
    auto hidden = [&](const DrawItem& it) { return occlusion_.hidden(it.centre, it.extent); };
    std::erase_if(opaque_, hidden);
    std::erase_if(transparent_, hidden);
    // An object counts as drawn while any of its parts is.
    std::vector<char>& shown = shownScratch_;
    shown.assign(instances_.size(), 0);
    for (const auto* items : {&opaque_, &transparent_}) {
        for (const DrawItem& it : *items) shown[it.instance] = 1;
    }
    const int drawn = int(std::count(shown.begin(), shown.end(), 1));
    objectsCulled_ += objectsDrawn_ - drawn;
    objectsDrawn_ = drawn;
}

}  // namespace mud
