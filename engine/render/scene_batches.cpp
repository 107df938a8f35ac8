// Items into instanced draws: each run one program variant, mesh, part and light set.
//
// Index of this file:
//   [SECTION] Instance data
//   [SECTION] Light sets
//   [SECTION] Runs and draws

#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/material_library.h"
#include "engine/render/scene_internal.h"
#include "engine/render/shaders.h"

namespace mud {

using namespace scene_internal;

namespace {

// Pixels times lamps that items of one mesh and program variant may be lit by needlessly to share
// one draw; about what a draw costs, spread over the rasteriser's threads.
constexpr float kSharedLightPixels = 40000.0f;
constexpr float kScreenPixelsForLights = 1280.0f * 720.0f;
// Two point lamps closer than this share of their reach (a car's headlights) light a surface
// as one lamp between them with both colours does: even on the ground under them the angles to
// them differ little, the light's wrap softens what they do, and the falloff is flat there.
constexpr float kMergeSpan = 0.15f;

}  // namespace

// ------------------------------------------------------------------------------------------
// [SECTION] Instance data
// ------------------------------------------------------------------------------------------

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

// ------------------------------------------------------------------------------------------
// [SECTION] Light sets
// ------------------------------------------------------------------------------------------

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
    // Each pixel pays for every lamp of its run: a close pair lights far surfaces as one.
    for (const LampPair& p : lampPairs_) {
        const uint32_t both = (1u << p.a) | (1u << p.b);
        if ((mask & both) == both) mask = (mask & ~both) | (1u << p.merged);
    }
    return mask;
}

void SceneRenderer::mergeCloseLamps() {
    lampPairs_.clear();
    uint32_t paired = 0;
    int slot = lightCount_;
    for (int a = 0; a < lightCount_ && slot < kLightSlots; ++a) {
        const LightSlot& la = lights_[a];
        // A spot's cone does not sum: only point lamps (cone scale 0) merge.
        if ((paired & (1u << a)) || la.color[3] != 0.0f) continue;
        for (int b = a + 1; b < lightCount_; ++b) {
            const LightSlot& lb = lights_[b];
            if ((paired & (1u << b)) || lb.color[3] != 0.0f) continue;
            const float reach = std::min(la.pos[3], lb.pos[3]);
            if (std::max(la.pos[3], lb.pos[3]) > 1.25f * reach) continue;
            const Vec3 pa{la.pos[0], la.pos[1], la.pos[2]}, pb{lb.pos[0], lb.pos[1], lb.pos[2]};
            const float span = distance(pa, pb);
            if (span > kMergeSpan * reach) continue;
            // Nearer the brighter one, by their shares of the light.
            const float wa = la.color[0] + la.color[1] + la.color[2];
            const float wb = lb.color[0] + lb.color[1] + lb.color[2];
            const float t = wa + wb > 0 ? wb / (wa + wb) : 0.5f;
            LightSlot& m = lights_[slot];
            m = la;
            const Vec3 at = pa + (pb - pa) * t;
            m.pos[0] = at.x, m.pos[1] = at.y, m.pos[2] = at.z;
            m.pos[3] = std::max(la.pos[3], lb.pos[3]);
            for (int c = 0; c < 3; ++c) m.color[c] = la.color[c] + lb.color[c];
            lampPairs_.push_back({a, b, slot});
            paired |= (1u << a) | (1u << b);
            ++slot;
            break;
        }
    }
}

// Runs that share their lamps may bring a merged lamp and one of its pair together: that lamp
// would light twice, so the pair lights as itself.
uint32_t SceneRenderer::eachLampOnce(uint32_t mask) const {
    for (const LampPair& p : lampPairs_) {
        const uint32_t both = (1u << p.a) | (1u << p.b), merged = 1u << p.merged;
        if ((mask & merged) && (mask & both)) mask = (mask & ~merged) | both;
    }
    return mask;
}

void SceneRenderer::lightsFor(uint32_t mask) {
    runLights_.clear();
    for (int l = 0; l < kLightSlots; ++l) {
        if (mask & (1u << l)) runLights_.push_back(l);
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
        all = eachLampOnce(all);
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

// ------------------------------------------------------------------------------------------
// [SECTION] Runs and draws
// ------------------------------------------------------------------------------------------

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

}  // namespace mud
