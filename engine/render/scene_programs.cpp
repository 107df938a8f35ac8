// The mesh program's variants (lamp count, pattern, reflection), built on first use, and
// their warm-up: a new scene's compiles land behind the loading screen and the briefing.
//
// Index of this file:
//   [SECTION] Building and choosing a variant
//   [SECTION] Warm-up

#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "engine/core/world.h"
#include "engine/render/gl_api.h"
#include "engine/render/light.h"
#include "engine/render/material_library.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_internal.h"
#include "engine/render/shaders.h"

namespace mud {

using namespace scene_internal;

namespace {

void setColor3(int loc, Color c) {
    glUniform3f(loc, c.r, c.g, c.b);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// [SECTION] Building and choosing a variant
// ------------------------------------------------------------------------------------------

void SceneRenderer::setFrameUniforms(const MeshProgram& p) {
    const MeshUniforms& u = p.u;
    p.program.use();
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, f_.viewProj.m);
    glUniform3f(u.camPos, f_.camPos.x, f_.camPos.y, f_.camPos.z);
    glUniform3f(u.sunDir, f_.sunDir.x, f_.sunDir.y, f_.sunDir.z);
    setColor3(u.sunColor, f_.sunColor);
    // The sky's share of the ambient light takes a little of its colour.
    const Color a = f_.ambient, e = f_.envTint;
    glUniform3f(u.skyLight, a.r * (0.65f + 0.35f * e.r), a.g * (0.65f + 0.35f * e.g),
                a.b * (0.65f + 0.35f * e.b));
    glUniform3f(u.envLight, a.r * e.r, a.g * e.g, a.b * e.b);
    glUniform1f(u.night, f_.night);
    glUniform4f(u.fog, f_.fog.r, f_.fog.g, f_.fog.b, f_.fog.a);
    glUniform1i(u.patterns, 0);
}

// Mesa's software rasteriser reads a fragment program's constants one pixel at a time, at
// about twenty instructions each; a flat input costs it next to nothing. A GPU reads constants
// for free, pays for every output a vertex writes and may have too few of them for the
// variants with the most lamps.
bool SceneRenderer::constantsAsInputs() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe"));
#endif
}

bool SceneRenderer::buildProgram(MeshProgram& mp, int lights, int pattern, bool reflect) {
    if (buildProgram(mp, lights, pattern, reflect, constantsAsInputs_)) return true;
    // Past the machine's count of a vertex's outputs: the constants stay constants.
    return constantsAsInputs_ && buildProgram(mp, lights, pattern, reflect, false);
}

bool SceneRenderer::buildProgram(MeshProgram& mp, int lights, int pattern, bool reflect,
                                 bool constantsAsInputs) {
    mp.built = true;
    mp.lights = lights;
    const std::string defines = "#version 330 core\n#define LIGHTS " + std::to_string(lights) +
                                "\n#define PATTERN " + std::to_string(pattern) +
                                "\n#define REFLECT " + (reflect ? "1" : "0") + "\n#define CONES " +
                                (cones_ ? "1" : "0") + "\n#define VARYING_CONSTANTS " +
                                (constantsAsInputs ? "1" : "0") + "\n";
    const std::string vs = defines + shaders::kMeshVertex, fs = defines + shaders::kMeshFragment;
    if (!mp.program.build("mesh", vs.c_str(), fs.c_str())) return false;
    const GlProgram& m = mp.program;
    mp.u = {m.uniform("uViewProj"), m.uniform("uCamPos"),   m.uniform("uSunDir"),
            m.uniform("uSunColor"), m.uniform("uSkyLight"), m.uniform("uEnvLight"),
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

// ------------------------------------------------------------------------------------------
// [SECTION] Warm-up
// ------------------------------------------------------------------------------------------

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
    bool spots = false;
    auto& lib = MaterialLibrary::get();
    for (Component* comp : World::get().liveComponents()) {
        const Role role = roleOf(*comp);
        if (role == Role::Light) {
            const auto* l = static_cast<const Light*>(comp);
            // Street lamps stay dark under a day sky.
            lamps += l->type != Light::Type::Directional && !(l->nightOnly && f_.night <= 0);
            spots = spots || l->type == Light::Type::Spot;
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
    useCones(spots);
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
                if (!kept) dropProgram(p);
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

void SceneRenderer::dropProgram(MeshProgram& p) {
    if (!p.built) return;
    p.program.reset();
    p.built = false;
    p.drawnIn[0] = p.drawnIn[1] = false;
    p.frame = p.lampFrame = 0;
    p.lampMask = 0;
}

void SceneRenderer::useCones(bool on) {
    if (on == cones_) return;
    cones_ = on;
    const bool plainest = meshPrograms_[0][0][0].built;
    for (auto& byPattern : meshPrograms_) {
        for (auto& byReflect : byPattern) {
            for (MeshProgram& p : byReflect) dropProgram(p);
        }
    }
    // The fallback of a variant that fails to build.
    if (plainest) buildProgram(meshPrograms_[0][0][0], 0, 0, false);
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
