#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/particle_system.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/camera.h"
#include "engine/render/gl_api.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material_library.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_cache.h"
#include "engine/render/shaders.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/vehicle_hooks.h"

namespace mud {
namespace {

constexpr float kHaloMaxDistance = 250.0f;
// Metres: the pieces of terrains and roads. On a software rasteriser every draw has a fixed
// cost that outweighs drawing a few thousand triangles off screen, so a road is drawn whole
// unless a lamp reaches it: then as its pieces, so that only the pieces in the lamp's reach
// pay for it on every pixel. A ground on a collider's grid is always drawn as its pieces,
// each culled and as coarse as its distance allows.
constexpr float kChunkSize = 64.0f;
constexpr float kBoxTile = 40.0f;   // metres
constexpr uint32_t kDropped = ~0u;  // the mesh of an item replaced by its pieces
constexpr int kMaxTilesPerSide = 64;
constexpr float kStretchSpeed = 4.0f;   // world units per second before a particle streaks
constexpr float kStretchTime = 0.025f;  // seconds of motion a streak shows
constexpr Color kNoCameraColor{0.06f, 0.06f, 0.08f, 1};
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
// Pixels times lamps that items of one mesh and program variant may be lit by needlessly to share
// one draw; about what a draw costs, spread over the rasteriser's threads.
constexpr float kSharedLightPixels = 40000.0f;
constexpr float kScreenPixelsForLights = 1280.0f * 720.0f;

Vec3 column(const Mat4& m, int c) {
    return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]};
}

// Half sizes of the world-aligned box around a mesh box of these half sizes.
Vec3 worldExtent(const Mat4& model, Vec3 half) {
    auto along = [&](int i) {
        return std::abs(model.m[i]) * half.x + std::abs(model.m[4 + i]) * half.y +
               std::abs(model.m[8 + i]) * half.z;
    };
    return {along(0), along(1), along(2)};
}

float nightOf(Skybox::Look look) {
    switch (look) {
        case Skybox::Look::Night:
            return 1.0f;
        case Skybox::Look::Evening:
            return 0.4f;
        case Skybox::Look::Day:
            return 0.0f;
    }
    return 0;
}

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

// Whether a material needs the program variant with a reflection.
bool reflects(const Material& m) {
    return m.reflectivity > 0 && !m.unlit;
}

void setColor3(int loc, Color c) {
    glUniform3f(loc, c.r, c.g, c.b);
}

}  // namespace

void setAtlasSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool SceneRenderer::init() {
    // The plainest variant is built now, so a shader that cannot compile shows at start.
    if (!buildProgram(meshPrograms_[0][0][0], 0, 0, false)) return false;
    if (!billboard_.build("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment)) {
        return false;
    }
    bu_ = {billboard_.uniform("uViewProj"), billboard_.uniform("uCamPos"),
           billboard_.uniform("uFog"), billboard_.uniform("uCover"), billboard_.uniform("uAtlas")};
    billboard_.use();
    glUniform1i(bu_.atlas, 1);
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexel_);
    glBindTexture(GL_TEXTURE_2D, whiteTexel_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    setAtlasSampling();

    glGenBuffers(1, &instanceBuffer_);
    meshes_.setInstanceBuffer(instanceBuffer_);
    patterns_.create();
    buildSkyDome();

    glGenVertexArrays(1, &billboardVao_);
    glGenBuffers(1, &billboardVbo_);
    glBindVertexArray(billboardVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    const GLsizei stride = sizeof(BillboardVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BillboardVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BillboardVertex, r)));
    glBindVertexArray(0);
    lights_.resize(shaders::kMaxLights);
    return true;
}

void SceneRenderer::sceneUnloading() {
    meshes_.dropSceneMeshes();
    // The start scene's own load unloads an empty one first.
    if (frame_ > 0) {
        startupScene_ = false;
        prewarm_ = true;
    }
}

void SceneRenderer::resolve(Renderer& r) {
    RendererCache& c = r.cache();
    // A terrain drawn from its TerrainCollider follows the collider's grid when it changes.
    // Whether it is one is a shape field, so it is asked again only with the mesh's version.
    const bool stale =
        c.mesh < 0 || c.meshVersion != r.meshVersion() || c.generation != meshes_.generation();
    if (stale) c.fromCollider = r.heights.empty() && r.mesh == "terrain";
    unsigned gridVersion = 0;
    if (c.fromCollider) {
        if (const auto* tc = r.gameObject().getComponent<TerrainCollider>()) {
            ShapeDesc d;
            tc->shape(d);
            gridVersion = d.dataVersion;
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

void SceneRenderer::setupFrame(Camera& cam, int width, int height, const Skybox& sky) {
    f_.view = cam.viewMatrix();
    f_.proj = cam.projectionMatrix();
    f_.viewProj = f_.proj * f_.view;
    const Transform& t = cam.transform();
    f_.camPos = t.position();
    Quat q = t.rotation();
    f_.camRight = q * Vec3::right();
    f_.camUp = q * Vec3::up();
    f_.camForward = q * Vec3::forward();
    (void)width;
    f_.nearDepth = cam.nearClipPlane;
    // Pixels per world unit at unit depth; 0 for an orthographic camera, where size alone
    // decides.
    f_.pixelsAtUnitDepth = f_.proj.m[15] == 0.0f ? f_.proj.m[5] * 0.5f * float(height) : 0.0f;

    // Frustum planes (a, b, c, d) with inside where a x + b y + c z + d >= 0.
    const float* m = f_.viewProj.m;
    auto row = [&](int r, int i) { return m[i * 4 + r]; };
    for (int p = 0; p < 6; ++p) {
        int r = p / 2;
        float sign = (p % 2) ? -1.0f : 1.0f;
        float v[4];
        for (int i = 0; i < 4; ++i) v[i] = row(3, i) + sign * row(r, i);
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 4; ++i) f_.planes[p][i] = v[i] / (len > 0 ? len : 1);
    }

    // The day-night cycle lights the scene when one runs; else a directional light (found in
    // collect) or the render settings.
    DayLight day;
    f_.sunFromCycle = dayNightLight(day);
    if (f_.sunFromCycle) {
        f_.sunDir = day.travel;
        f_.sunColor = day.color;
        f_.ambient = day.ambient;
        f_.night = std::max(day.night, nightOf(sky.look) * 0.5f);
    } else {
        f_.sunDir = RenderSettings::sunDirection();
        f_.sunColor = RenderSettings::sunColor();
        f_.ambient = RenderSettings::ambientLight();
        f_.night = nightOf(sky.look);
    }
    f_.envTint = MaterialLibrary::get().cubeMap(RenderSettings::customReflection()).tint;
    Color fog = RenderSettings::fogColorFollowsSky() ? sky.horizon : RenderSettings::fogColor();
    fog.a = RenderSettings::fog() ? RenderSettings::fogDensity() : 0.0f;
    f_.fog = fog;
}

bool SceneRenderer::visible(Vec3 c, float radius) const {
    for (const auto& p : f_.planes) {
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    }
    return true;
}

void SceneRenderer::collect() {
    instances_.clear();
    opaque_.clear();
    transparent_.clear();
    alphaQuads_.clear();
    glowQuads_.clear();
    lightCount_ = 0;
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
    for (const Drawable& d : drawables_) {
        Component* comp = d.component;
        if (!comp->isActiveAndEnabled()) continue;
        const Role role = d.role;
        if (role == Role::Renderer) {
            auto* r = static_cast<Renderer*>(comp);
            RendererCache& c = r->cache();
            const Transform& own = r->transform();
            // Most of a world stands still out of view: it costs a sphere test, not its pieces.
            if (c.reachKnown && c.reachAt == own.version() && c.meshVersion == r->meshVersion() &&
                c.generation == meshes_.generation() && culledWhole(c.reachCentre, c.reachRadius)) {
                objectsCulled_ += c.reachPieces;
                continue;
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
}

void SceneRenderer::refreshDrawables() {
    World& world = World::get();
    if (drawablesAt_ == world.componentSetVersion()) return;
    drawablesAt_ = world.componentSetVersion();
    drawables_.clear();
    world.forEachComponent([&](Component& c) {
        if (const Role role = roleOf(c); role != Role::None) drawables_.push_back({&c, role});
    });
}

bool SceneRenderer::culledWhole(Vec3 centre, float radius) const {
    return !visible(centre, radius) || distance(centre, f_.camPos) - radius > fogReach_;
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

// Round soft quads facing the camera; fast ones (rain, spray) stretch along their motion.
// Warm bright systems (fire, sparks) add light instead of covering what is behind.
void SceneRenderer::addParticles(const ParticleSystem& ps) {
    const auto& particles = ps.particles();
    if (particles.empty()) return;
    const Color hot = ps.startColor;
    const bool additive = hot.r > 0.7f && hot.b < 0.35f;
    auto& out = additive ? glowQuads_ : alphaQuads_;
    // A lower quality draws an even share of them: the spray keeps its shape, thinner.
    const float share = RenderQuality::particleShare();
    float owed = 0;
    for (const auto& p : particles) {
        if (share < 1) {
            owed += share;
            if (owed < 1) continue;
            owed -= 1;
        }
        float half = p.size * 0.5f;
        if (!visible(p.position, half + 0.5f)) continue;
        Vec3 right = f_.camRight * half, up = f_.camUp * half;
        Vec3 v = p.velocity;
        Vec3 onScreen = v - f_.camForward * dot(v, f_.camForward);
        float speed = onScreen.length();
        if (speed > kStretchSpeed) {
            Vec3 along = onScreen / speed;
            up = along * (half + speed * kStretchTime);
            right = cross(along, f_.camForward).normalized() * half;
        }
        quad(p.position, right, up, p.color, Shape::Soft, out);
    }
}

void SceneRenderer::quad(Vec3 c, Vec3 right, Vec3 up, Color col, Shape shape,
                         std::vector<BillboardVertex>& out) {
    float u0 = shape == Shape::Solid ? -1.0f : shape == Shape::Soft ? 0.0f : 2.0f;
    float u1 = shape == Shape::Solid ? -1.0f : u0 + 1.0f;
    Vec3 p0 = c - right - up, p1 = c + right - up, p2 = c + right + up, p3 = c - right + up;
    BillboardVertex v0{p0.x, p0.y, p0.z, u0, 0, col.r, col.g, col.b, col.a};
    BillboardVertex v1{p1.x, p1.y, p1.z, u1, 0, col.r, col.g, col.b, col.a};
    BillboardVertex v2{p2.x, p2.y, p2.z, u1, 1, col.r, col.g, col.b, col.a};
    BillboardVertex v3{p3.x, p3.y, p3.z, u0, 1, col.r, col.g, col.b, col.a};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
}

void SceneRenderer::materialInto(InstanceData& inst, const Material& m, Color tint) {
    const float color[4] = {m.color.r * tint.r, m.color.g * tint.g, m.color.b * tint.b,
                            m.color.a * tint.a};
    std::copy(color, color + 4, inst.tint);
    inst.patternColor[0] = m.patternColor.r * tint.r;
    inst.patternColor[1] = m.patternColor.g * tint.g;
    inst.patternColor[2] = m.patternColor.b * tint.b;
    inst.patternColor[3] =
        m.pattern == Material::Pattern::None ? -1.0f : float(PatternTextures::layerOf(m.pattern));
    inst.emission[0] = m.emission.r;
    inst.emission[1] = m.emission.g;
    inst.emission[2] = m.emission.b;

    int flags = (m.flatShaded ? shaders::kFlatShaded : 0) | (m.unlit ? shaders::kUnlit : 0);
    if (m.pattern == Material::Pattern::Windows) {
        flags |= shaders::kPatternOnSidesOnly | shaders::kEmissionByMaskAtNight;
    }
    inst.emission[3] = float(flags) + std::clamp(m.reflectivity, 0.0f, 0.999f);
    inst.patternOffset[3] = m.patternScale;
}

// Opaque items are grouped into instanced runs of one program variant, mesh and part, and the runs
// drawn nearest first, with the big per-scene meshes (terrain, roads) last, so that hidden
// pixels fail the depth test before they are shaded. See-through items go far to near.
void SceneRenderer::drawItems(std::vector<DrawItem>& items, bool transparent, RenderStats& stats) {
    if (items.empty()) return;
    runs_.clear();
    for (DrawItem& it : items) it.lights = lightMask(it);
    if (!transparent) {
        splitLitMeshes(items);
        shareLightSets(items);
    }
    if (transparent) {
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.key != b.key ? a.key < b.key : a.lights < b.lights;
        });
    } else {
        // Near to far inside a run too, so that the early depth test skips what is behind.
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.key != b.key) return a.key < b.key;
            return a.lights != b.lights ? a.lights < b.lights : a.depth < b.depth;
        });
    }
    for (uint32_t i = 0; i < items.size();) {
        uint32_t j = i + 1;
        float nearest = items[i].depth;
        while (j < items.size() && items[j].key == items[i].key &&
               items[j].lights == items[i].lights)
            nearest = std::min(nearest, items[j++].depth);
        bool late = !transparent && meshes_.entry(int(items[i].mesh)).scene;
        runs_.push_back({i, j, late ? 1e30f + nearest : nearest});
        i = j;
    }
    if (!transparent) {
        std::sort(runs_.begin(), runs_.end(),
                  [](const Run& a, const Run& b) { return a.order < b.order; });
    }
    sorted_.clear();
    for (const Run& r : runs_) {
        for (uint32_t k = r.begin; k < r.end; ++k) sorted_.push_back(instances_[items[k].instance]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    size_t bytes = sorted_.size() * sizeof(InstanceData);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, sorted_.data());

    int boundMesh = -1;
    const MeshProgram* bound = nullptr;
    size_t first = 0;
    for (const Run& r : runs_) {
        const DrawItem& it = items[r.begin];
        lightsFor(it.lights);
        const MeshCache::Entry& e = meshes_.entry(int(it.mesh));
        MeshProgram& prog = programFor(
            int(runLights_.size()), MaterialLibrary::get().material(int(it.material)), e.axisFaces);
        if (&prog != bound) {
            prog.program.use();
            mu_ = &prog.u;
            bound = &prog;
        }
        // A run lit by the lamps the last one was leaves the program's lamps as they are: each
        // change of a program's constants costs the software rasteriser ~10 us of set-up.
        if (prog.lights > 0 && (prog.lampFrame != frame_ || prog.lampMask != it.lights)) {
            prog.lampFrame = frame_;
            prog.lampMask = it.lights;
            float pos[shaders::kMaxLights * 4] = {}, col[shaders::kMaxLights * 4] = {},
                                            dir[shaders::kMaxLights * 4] = {};
            for (size_t k = 0; k < runLights_.size(); ++k) {
                const LightSlot& l = lights_[runLights_[k]];
                std::copy(l.pos, l.pos + 3, pos + k * 4);
                pos[k * 4 + 3] = 1.0f / (l.pos[3] * l.pos[3]);
                std::copy(l.color, l.color + 4, col + k * 4);
                std::copy(l.dir, l.dir + 4, dir + k * 4);
            }
            // Unused slots stay black, so they add nothing.
            for (int k = int(runLights_.size()); k < prog.lights; ++k) pos[k * 4 + 3] = 1;
            glUniform4fv(mu_->lightPos, prog.lights, pos);
            glUniform4fv(mu_->lightColor, prog.lights, col);
            glUniform4fv(mu_->lightDir, prog.lights, dir);
        }
        if (int(it.mesh) != boundMesh) {
            glBindVertexArray(e.vao);
            boundMesh = int(it.mesh);
        }
        // No base-instance draws in GL 3.3: point the instance attributes at this run.
        pointInstanceAttributes(first * sizeof(InstanceData));
        const MeshData::Part& part = e.parts[it.part];
        const GLsizei count = GLsizei(r.end - r.begin);
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(part.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(part.firstIndex) * sizeof(uint32_t)),
                                count);
        ++stats.drawCalls;
        stats.triangles += int(part.indexCount / 3) * count;
        first += count;
    }
    glBindVertexArray(0);
}

// Rings crowd towards the horizon, where the colours change fastest.
void SceneRenderer::buildSkyDome() {
    static const float kRings[] = {-90, -30, -12, -5, -1.5f, 0, 1.5f, 4, 8, 14, 22, 32, 45, 62, 90};
    constexpr uint32_t kAround = 48;
    std::vector<Vec3>& dirs = skyDirs_;
    dirs.clear();
    for (float el : kRings) {
        for (uint32_t j = 0; j <= kAround; ++j) {
            float az = 2 * kPi * float(j) / kAround, e = el * kDeg2Rad;
            dirs.push_back({std::cos(e) * std::cos(az), std::sin(e), std::cos(e) * std::sin(az)});
        }
    }
    std::vector<uint32_t>& idx = skyIndices_;
    idx.clear();
    const uint32_t w = kAround + 1;
    for (uint32_t r = 0; r + 1 < std::size(kRings); ++r) {
        for (uint32_t j = 0; j < kAround; ++j) {
            uint32_t a = r * w + j, b = a + 1, c = a + w, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    }

    // A fixed star field above the horizon.
    uint32_t h = 2166136261u;
    auto next = [&h] {
        h = h * 1664525u + 1013904223u;
        return float(h >> 8) / float(1 << 24);
    };
    while (stars_.size() < kStarCount) {
        float y = next(), az = 2 * kPi * next(), bright = 0.35f + 0.65f * next() * next();
        if (y < 0.06f) continue;
        float r = std::sqrt(1 - y * y);
        stars_.push_back({{r * std::cos(az), y, r * std::sin(az)}, bright});
    }
}

void SceneRenderer::setFrameUniforms(const MeshProgram& p) {
    const MeshUniforms& u = p.u;
    p.program.use();
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, f_.viewProj.m);
    glUniform3f(u.camPos, f_.camPos.x, f_.camPos.y, f_.camPos.z);
    glUniform3f(u.sunDir, f_.sunDir.x, f_.sunDir.y, f_.sunDir.z);
    setColor3(u.sunColor, f_.sunColor);
    setColor3(u.ambient, f_.ambient);
    setColor3(u.envTint, f_.envTint);
    glUniform1f(u.night, f_.night);
    glUniform4f(u.fog, f_.fog.r, f_.fog.g, f_.fog.b, f_.fog.a);
    glUniform1i(u.patterns, 0);
}

bool SceneRenderer::buildProgram(MeshProgram& mp, int lights, int pattern, bool reflect) {
    mp.built = true;
    mp.lights = lights;
    std::string fs = "#version 330 core\n#define LIGHTS " + std::to_string(lights) +
                     "\n#define PATTERN " + std::to_string(pattern) + "\n#define REFLECT " +
                     (reflect ? "1" : "0") + "\n" + shaders::kMeshFragment;
    if (!mp.program.build("mesh", shaders::kMeshVertex, fs.c_str())) return false;
    const GlProgram& m = mp.program;
    mp.u = {m.uniform("uViewProj"), m.uniform("uCamPos"),   m.uniform("uSunDir"),
            m.uniform("uSunColor"), m.uniform("uAmbient"),  m.uniform("uEnvTint"),
            m.uniform("uNight"),    m.uniform("uLightPos"), m.uniform("uLightColor"),
            m.uniform("uLightDir"), m.uniform("uFog"),      m.uniform("uPatterns")};
    return true;
}

SceneRenderer::MeshProgram& SceneRenderer::programFor(int lights, const Material& m,
                                                      bool axisFaces) {
    int v = 0;
    while (v + 1 < kVariants && shaders::kLightVariants[v] < lights) ++v;
    int pattern = m.pattern == Material::Pattern::None ? 0 : axisFaces ? 2 : 1;
    bool reflect = reflects(m);
    if (startupScene_ && v == 0 && !meshPrograms_[0][pattern][reflect].drawnIn[pass_]) {
        // A reflection at reflectivity 0 adds nothing, the pattern plane a box's vertices
        // name is the one its pixels find, and no pattern (-1) leaves a patterned program's
        // colour as it is: one program with all that the pass's unlit runs need draws each
        // of them as its own would, for one compile.
        if (unlitPattern_) pattern = 1;
        reflect = reflect || unlitReflect_;
    }
    MeshProgram& p = meshPrograms_[v][pattern][reflect];
    // A variant that fails to compile logs once and falls back to the plainest program.
    if (!p.built) buildProgram(p, shaders::kLightVariants[v], pattern, reflect);
    MeshProgram& use = p.program.id() ? p : meshPrograms_[0][0][0];
    if (use.frame != frame_) {
        setFrameUniforms(use);
        use.frame = frame_;
    }
    if (!use.drawnIn[pass_]) ++newVariants_;
    use.drawnIn[pass_] = true;
    return use;
}

void SceneRenderer::noteUnlitVariants() {
    unlitPattern_ = unlitReflect_ = false;
    if (!startupScene_) return;
    const auto& lib = MaterialLibrary::get();
    for (const auto* items : {&opaque_, &transparent_}) {
        for (const DrawItem& it : *items) {
            if (lightMask(it) != 0) continue;
            const Material& m = lib.material(int(it.material));
            unlitPattern_ = unlitPattern_ || m.pattern != Material::Pattern::None;
            unlitReflect_ = unlitReflect_ || reflects(m);
        }
    }
}

void SceneRenderer::splitLitMeshes(std::vector<DrawItem>& items) {
    const size_t count = items.size();
    bool split = false;
    for (size_t i = 0; i < count; ++i) {
        if (items[i].lights == 0) continue;
        const MeshCache::Entry& e = meshes_.entry(int(items[i].mesh));
        if (e.chunks.empty()) continue;
        split = true;
        const Mat4 model = instances_[items[i].instance].model();
        for (int chunk : e.chunks) {
            const MeshCache::Entry& piece = meshes_.entry(chunk);
            if (piece.parts[items[i].part].indexCount == 0) continue;
            DrawItem it = items[i];
            it.mesh = uint32_t(chunk);
            it.key = (it.key & ~(uint64_t(0xffffff) << 16)) | (uint64_t(chunk) << 16);
            const Vec3 half = (piece.max - piece.min) * 0.5f;
            it.centre = model.transformPoint((piece.max + piece.min) * 0.5f);
            it.radius = Vec3{half.x * column(model, 0).length(), half.y * column(model, 1).length(),
                             half.z * column(model, 2).length()}
                            .length();
            it.extent = worldExtent(model, half);
            if (!visible(it.centre, it.radius)) continue;
            it.depth = dot(it.centre - f_.camPos, f_.camForward);
            it.lights = lightMask(it);
            items.push_back(it);
        }
        items[i].mesh = kDropped;
    }
    if (split) {
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const DrawItem& it) { return it.mesh == kDropped; }),
                    items.end());
    }
}

// Items of one mesh and program variant that different lamps reach would each need a draw of their
// own; a draw costs the one submitting thread far more than a lamp costs a few thousand
// pixels on the rasteriser's many, so they share the lamps of them all unless that would
// light a large area needlessly. A lamp adds nothing beyond its reach: the picture is the same.
void SceneRenderer::shareLightSets(std::vector<DrawItem>& items) const {
    std::sort(items.begin(), items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    const float screen = kScreenPixelsForLights;
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        uint32_t all = 0;
        bool mixed = false;
        for (; j < items.size() && items[j].key == items[i].key; ++j) {
            all |= items[j].lights;
            mixed = mixed || items[j].lights != items[i].lights;
        }
        if (mixed) {
            float extra = 0;  // pixels times lamps added
            const int shared = std::popcount(all);
            for (size_t k = i; k < j; ++k) {
                const float px =
                    items[k].radius * f_.pixelsAtUnitDepth / std::max(items[k].depth, f_.nearDepth);
                extra += std::min(kPi * px * px, screen) *
                         float(shared - std::popcount(items[k].lights));
            }
            if (extra <= kSharedLightPixels) {
                for (size_t k = i; k < j; ++k) items[k].lights = all;
            }
        }
        i = j;
    }
}

// Each instance pays only for the lamps that reach it: a run shares one light set, so items
// are split into runs by the set as well as by variant and mesh.
uint32_t SceneRenderer::lightMask(const DrawItem& item) const {
    uint32_t mask = 0;
    for (int l = 0; l < lightCount_; ++l) {
        const LightSlot& s = lights_[l];
        const Vec3 at{s.pos[0], s.pos[1], s.pos[2]};
        const float reach = item.radius + s.pos[3];
        if ((item.centre - at).sqrLength() >= reach * reach) continue;
        // The bounding sphere of a long pavement or facade takes in lamps far off its sides.
        const Vec3 off = item.centre - at;
        const Vec3 out{std::max(std::abs(off.x) - item.extent.x, 0.0f),
                       std::max(std::abs(off.y) - item.extent.y, 0.0f),
                       std::max(std::abs(off.z) - item.extent.z, 0.0f)};
        if (out.sqrLength() < s.pos[3] * s.pos[3]) mask |= 1u << l;
    }
    return mask;
}

void SceneRenderer::lightsFor(uint32_t mask) {
    runLights_.clear();
    for (int l = 0; l < lightCount_; ++l) {
        if (mask & (1u << l)) runLights_.push_back(l);
    }
}

// The sky's colour per direction of the dome, at the far plane where the scene left the
// pixels: drawn with the camera-facing quads' program and state, so that the frame compiles
// no program of its own for it.
void SceneRenderer::drawSkyDome(const Skybox& sky, RenderStats& stats) {
    const Vec3 toSun = -f_.sunDir;
    auto mix = [](Color a, Color b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    };
    auto smoothstep = [](float e0, float e1, float x) {
        const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3 - 2 * t);
    };
    skyColors_.resize(skyDirs_.size());
    for (size_t i = 0; i < skyDirs_.size(); ++i) {
        const Vec3 dir = skyDirs_[i];
        const float t = dir.y;
        Color c = t > 0 ? mix(sky.horizon, sky.zenith, std::pow(t, 0.55f))
                        : mix(sky.horizon, sky.ground, std::min(-t * 6.0f, 1.0f));
        const float s = std::max(dot(dir, toSun), 0.0f);
        if (sky.look == Skybox::Look::Evening) {
            const float glow = std::pow(s, 3.0f) * (1.0f - smoothstep(0.0f, 0.45f, std::abs(t)));
            c = {c.r + 0.55f * glow, c.g + 0.22f * glow, c.b + 0.05f * glow, 1};
        }
        if (sky.look != Skybox::Look::Night) {
            const float sun = std::pow(s, 10.0f) * 0.2f;
            c = {c.r + f_.sunColor.r * sun, c.g + f_.sunColor.g * sun, c.b + f_.sunColor.b * sun,
                 1};
        }
        if (f_.fog.a > 0) c = mix(c, f_.fog, (1.0f - smoothstep(0.0f, 0.18f, t)) * 0.85f);
        skyColors_[i] = c;
    }
    skyDome_.clear();
    for (uint32_t i : skyIndices_) {
        const Vec3 d = skyDirs_[i];
        const Color& c = skyColors_[i];
        skyDome_.push_back({d.x, d.y, d.z, -2, 0, c.r, c.g, c.b, 1});
    }
    drawBillboards(skyDome_, false, false, stats);
}

// Where the moon is drawn: on the side its light comes from when the day-night cycle lights
// the night, held low enough over the horizon to be seen from a driving camera.
Vec3 SceneRenderer::moonDirection() const {
    constexpr float kHighestMoon = 0.2f;  // sine of its elevation, about 12 degrees
    const Vec3 fixed = Vec3(-0.45f, 0.55f, 0.7f).normalized();
    if (!f_.sunFromCycle || f_.sunDir.y >= 0) return fixed;
    const Vec3 toLight = -f_.sunDir;
    Vec3 flat{toLight.x, 0, toLight.z};
    if (flat.length() < 1e-3f) return fixed;
    flat = flat.normalized();
    const float up = std::min(toLight.y, kHighestMoon);
    return (flat * std::sqrt(1 - up * up) + Vec3::up() * up).normalized();
}

void SceneRenderer::drawSky(const Skybox& sky, const Camera& cam, RenderStats& stats) {
    const Vec3 toSun = -f_.sunDir;
    // Sun, moon and stars: quads far out along their directions, unfogged.
    skyGlow_.clear();
    skyCover_.clear();
    const float dist = cam.farClipPlane * 0.9f;
    auto at = [&](Vec3 dir) { return f_.camPos + dir * dist; };
    auto span = [&](float radians) { return dist * radians; };
    if (sky.look == Skybox::Look::Night) {
        for (const Star& st : stars_) {
            float r = span(0.0032f + 0.0022f * st.brightness);
            quad(at(st.dir), f_.camRight * r, f_.camUp * r, {0.9f, 0.93f, 1.0f, st.brightness},
                 Shape::Soft, skyGlow_);
        }
        const Vec3 toMoon = moonDirection();
        float r = span(0.03f);
        quad(at(toMoon), f_.camRight * r * 4, f_.camUp * r * 4, {0.35f, 0.4f, 0.55f, 0.35f},
             Shape::Soft, skyGlow_);
        quad(at(toMoon), f_.camRight * r, f_.camUp * r, {0.93f, 0.93f, 0.86f, 1}, Shape::Disc,
             skyCover_);
    } else if (toSun.y > -0.1f) {
        float r = span(0.028f);
        Color c = f_.sunColor;
        quad(at(toSun), f_.camRight * r * 5, f_.camUp * r * 5, {c.r, c.g, c.b, 0.35f}, Shape::Soft,
             skyGlow_);
        quad(at(toSun), f_.camRight * r, f_.camUp * r, {1, 0.98f, 0.9f, 1}, Shape::Disc, skyCover_);
    }
    glEnable(GL_BLEND);
    drawBillboards(skyCover_, false, false, stats);
    drawBillboards(skyGlow_, true, false, stats);
    glDisable(GL_BLEND);
}

void SceneRenderer::uploadQuads(const BillboardVertex* verts, size_t count) {
    glBindVertexArray(billboardVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    size_t bytes = count * sizeof(BillboardVertex);
    if (bytes > billboardCapacity_) {
        billboardCapacity_ = std::max(bytes, billboardCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, billboardCapacity_, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts);
}

void SceneRenderer::drawBillboards(std::vector<BillboardVertex>& verts, bool additive, bool fogged,
                                   RenderStats& stats) {
    if (verts.empty()) return;
    billboard_.use();
    glUniformMatrix4fv(bu_.viewProj, 1, GL_FALSE, f_.viewProj.m);
    glUniform3f(bu_.camPos, f_.camPos.x, f_.camPos.y, f_.camPos.z);
    glUniform4f(bu_.fog, f_.fog.r, f_.fog.g, f_.fog.b, fogged ? f_.fog.a : 0.0f);
    glUniform1f(bu_.cover, additive ? 0.0f : 1.0f);
    uploadQuads(verts.data(), verts.size());
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    glBindVertexArray(0);
    ++stats.drawCalls;
    stats.triangles += int(verts.size() / 3);
}

void SceneRenderer::bindAtlas() {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlas_ ? atlas_ : whiteTexel_);
    glActiveTexture(GL_TEXTURE0);
}

// In the quads' own state (tested, not written, premultiplied, both faces) at the near
// plane, so that it passes over the whole frame.
void SceneRenderer::drawFlat(const FlatBatch& batch, int width, int height) {
    if (batch.draws.empty() || width <= 0 || height <= 0) return;
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    bindAtlas();
    billboard_.use();
    // Pixels (y down) to clip space, every vertex at the near plane.
    const float w = float(width), h = float(height);
    const float pixels[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 0, 0, -1, 1, -1, 1};
    glUniformMatrix4fv(bu_.viewProj, 1, GL_FALSE, pixels);
    glUniform4f(bu_.fog, 0, 0, 0, 0);
    glUniform1f(bu_.cover, 1.0f);
    uploadQuads(batch.vertices.data(), batch.vertices.size());
    for (const FlatBatch::Draw& d : batch.draws) {
        const int x0 = std::max(0, int(std::floor(d.clip[0])));
        const int y0 = std::max(0, int(std::floor(d.clip[1])));
        const int x1 = std::min(width, int(std::ceil(d.clip[2])));
        const int y1 = std::min(height, int(std::ceil(d.clip[3])));
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(x0, height - y1, x1 - x0, y1 - y0);
        glDrawArrays(GL_TRIANGLES, GLint(d.first), GLsizei(d.count));
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::draw(int width, int height, RenderStats& stats) {
    stats = {};
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    Camera* cam = Camera::main();
    if (!cam) {
        glClearColor(kNoCameraColor.r, kNoCameraColor.g, kNoCameraColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Skybox& sky = MaterialLibrary::get().skybox(RenderSettings::skybox());
    setupFrame(*cam, width, height, sky);
    collect();
    if (prewarm_) {
        prewarm_ = false;
        prewarmScene();
    }
    // The sky dome covers every pixel the scene leaves, so only a solid-colour camera clears
    // colour.
    if (cam->clearFlags == Camera::Clear::SolidColor) {
        Color bg = cam->backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    bindAtlas();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, patterns_.texture());
    ++frame_;
    noteUnlitVariants();
    pass_ = 0;
    drawItems(opaque_, false, stats);

    if (cam->clearFlags == Camera::Clear::Skybox) {
        // In the quads' state: blended, tested, not written, both faces.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        drawSkyDome(sky, stats);
        drawSky(sky, *cam, stats);
    }

    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    if (!transparent_.empty()) {
        pass_ = 1;
        drawItems(transparent_, true, stats);
    }
    drawBillboards(alphaQuads_, false, true, stats);
    drawBillboards(glowQuads_, true, true, stats);

    if (Time::timeScale() == 0) warmNextVariant();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    stats.objectsDrawn = objectsDrawn_;
    stats.objectsCulled = objectsCulled_;
    stats.newVariants = newVariants_;
    newVariants_ = 0;
}

// While the game stands still (a briefing, the pause panel), each frame compiles one more
// lamp-count variant of a program kind the game has drawn, for the pass it drew it in: on a
// machine that has not compiled it before, the software rasteriser would otherwise stop the
// game for ~70 ms the first time that many lamps reach a surface. A draw that covers nothing
// compiles it; with Mesa's shader cache warm it costs a few milliseconds.
void SceneRenderer::warmNextVariant() {
    // The new scene's own list first, a few at a time: the briefing may close any moment.
    // Then more lamps than it has now: cars and lamps that start later bring their own.
    if (!compileWanted(wantedTop_, 20) || !compileWanted(kVariants - 1, 20)) return;
    for (int pass = 0; pass < 2; ++pass) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            for (int reflect = 0; reflect < 2; ++reflect) {
                bool drawn = false;
                for (int v = 0; v < kVariants && !drawn; ++v) {
                    drawn = meshPrograms_[v][pattern][reflect].drawnIn[pass];
                }
                if (!drawn) continue;
                for (int v = 0; v < kVariants; ++v) {
                    MeshProgram& p = meshPrograms_[v][pattern][reflect];
                    if (p.drawnIn[pass]) continue;
                    p.drawnIn[pass] = true;
                    if (!p.built) buildProgram(p, shaders::kLightVariants[v], pattern, reflect);
                    if (!p.program.id()) continue;  // logged; runs fall back to the plainest
                    compileFor(p, pass);
                    ++newVariants_;
                    return;
                }
            }
        }
    }
}

// A new scene's first frame compiles the variants its renderers are likeliest to ask for, while
// the previous frame (the loading screen) is still on show, and the briefing compiles the
// rest: on a machine that has not compiled them before, each would otherwise stop the game
// for 50-150 ms the first time it is drawn. The kinds come from the materials of every
// renderer that has started, in view or not, switched off since or not (hazards, fires and
// panels show up later); the lamp counts from the started lamps that can shine in the scene,
// up to the most one frame lights.
void SceneRenderer::prewarmScene() {
    std::fill(&wanted_[0][0][0], &wanted_[0][0][0] + sizeof wanted_, false);
    int lamps = 0;
    auto& lib = MaterialLibrary::get();
    for (Component* comp : World::get().liveComponents()) {
        const Role role = roleOf(*comp);
        if (role == Role::Light) {
            const auto* l = static_cast<const Light*>(comp);
            // Street lamps stay dark under a day sky.
            lamps += l->type != Light::Type::Directional && !(l->nightOnly && f_.night <= 0);
            continue;
        }
        if (role != Role::Renderer) continue;
        const auto* r = static_cast<const Renderer*>(comp);
        const bool box = r->mesh == "box";
        for (const std::string& name : r->materials) {
            const Material& m = lib.material(lib.materialIndex(name));
            const int pass = m.color.a < 0.999f || r->tint.a < 0.999f ? 1 : 0;
            const int pattern = m.pattern == Material::Pattern::None ? 0 : box ? 2 : 1;
            wanted_[pass][pattern][reflects(m) ? 1 : 0] = true;
        }
        if (r->materials.empty()) wanted_[r->tint.a < 0.999f ? 1 : 0][0][0] = true;
    }
    lamps = std::min(lamps, shaders::kMaxLights);
    wantedTop_ = 0;
    while (wantedTop_ + 1 < kVariants && shaders::kLightVariants[wantedTop_] < lamps) ++wantedTop_;
    // What the last scene compiled and this one cannot draw goes: each compiled program holds
    // about a megabyte of machine code.
    for (int v = 0; v < kVariants; ++v) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            for (int reflect = 0; reflect < 2; ++reflect) {
                MeshProgram& p = meshPrograms_[v][pattern][reflect];
                const bool kept = (v == 0 && pattern == 0 && reflect == 0) ||
                                  (v <= wantedTop_ &&
                                   (wanted_[0][pattern][reflect] || wanted_[1][pattern][reflect]));
                if (kept || !p.built) continue;
                p.program.reset();
                p.built = false;
                p.drawnIn[0] = p.drawnIn[1] = false;
                p.frame = p.lampFrame = 0;
                p.lampMask = 0;
            }
        }
    }
    // Up to two lamps on a surface now (most of what a drive meets), more in the briefing.
    int now = 0;
    while (now + 1 <= wantedTop_ && shaders::kLightVariants[now + 1] <= 2) ++now;
    compileWanted(now, 1e9);
}

// Compiles wanted variants with at most `top` lamps for up to `budgetMs`; true when none is
// left.
bool SceneRenderer::compileWanted(int top, double budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    for (int v = 0; v <= top; ++v) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int pattern = 0; pattern < 3; ++pattern) {
                for (int reflect = 0; reflect < 2; ++reflect) {
                    if (!wanted_[pass][pattern][reflect]) continue;
                    MeshProgram& p = meshPrograms_[v][pattern][reflect];
                    if (p.drawnIn[pass]) continue;
                    const std::chrono::duration<double, std::milli> spent =
                        std::chrono::steady_clock::now() - start;
                    if (spent.count() >= budgetMs) return false;
                    p.drawnIn[pass] = true;
                    if (!p.built) buildProgram(p, shaders::kLightVariants[v], pattern, reflect);
                    if (!p.program.id()) continue;  // logged; runs fall back to the plainest
                    compileFor(p, pass);
                    ++newVariants_;
                }
            }
        }
    }
    return true;
}

void SceneRenderer::compileFor(MeshProgram& p, int pass) {
    if (warmVbo_ == 0) {
        // A box's first triangle with an instance matrix of zeros, so every vertex lands on
        // one point: the mesh layout of every run, drawing nothing.
        warmMesh_ = meshes_.acquire(MeshShape{}, false);
        const InstanceData nothing{};
        glGenBuffers(1, &warmVbo_);
        glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof nothing, &nothing, GL_STATIC_DRAW);
    }
    // The pass's pipeline state, as drawItems meets it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (pass == 0) {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    } else {
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
    }
    p.program.use();
    setFrameUniforms(p);
    p.frame = frame_;
    glBindVertexArray(meshes_.entry(warmMesh_).vao);
    glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
    pointInstanceAttributes(0);
    glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
    glBindVertexArray(0);
}

}  // namespace mud
