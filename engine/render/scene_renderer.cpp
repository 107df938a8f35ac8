// The 3D pass, frame by frame (SceneRenderer's top; its parts live beside it):
//   scene_renderer.cpp  init, the frame's camera and light, the pass order
//   scene_collect.cpp   what the frame draws: drawables, culling, pieces, occluders, lamps
//   scene_batches.cpp   light sets and instanced runs of opaque and see-through items
//   scene_programs.cpp  mesh program variants and their warm-up behind the loading screen
//   scene_sky.cpp       sky dome, sun, moon and stars
//   scene_quads.cpp     camera-facing quads (halos, particles, lines) and the 2D layer
//
// Index of this file:
//   [SECTION] Set-up and scene changes
//   [SECTION] The frame

#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/gl_api.h"
#include "engine/render/material_library.h"
#include "engine/render/render_settings.h"
#include "engine/render/shaders.h"
#include "engine/render/vehicle_hooks.h"

namespace mud {
namespace {

constexpr Color kNoCameraColor{0.06f, 0.06f, 0.08f, 1};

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

}  // namespace

// ------------------------------------------------------------------------------------------
// [SECTION] Set-up and scene changes
// ------------------------------------------------------------------------------------------

bool SceneRenderer::init() {
    constantsAsInputs_ = constantsAsInputs();
    // The plainest variant is built now, so a shader that cannot compile shows at start.
    if (!buildProgram(meshPrograms_[0][0][0], 0, 0, false)) return false;
    if (!billboard_.build("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment)) {
        return false;
    }
    bu_ = {billboard_.uniform("uViewProj"), billboard_.uniform("uCamPos"),
           billboard_.uniform("uFog"), billboard_.uniform("uCover"), billboard_.uniform("uAtlas")};
    billboard_.use();
    glUniform1i(bu_.atlas, 1);
    if (!skyDomeProgram_.build("sky dome", shaders::kBillboardVertex, shaders::kSkyDomeFragment)) {
        return false;
    }
    su_ = {skyDomeProgram_.uniform("uViewProj"), skyDomeProgram_.uniform("uCamPos"),
           skyDomeProgram_.uniform("uFog"), skyDomeProgram_.uniform("uCover"), -1};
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
    lights_.resize(kLightSlots);
    return true;
}

void SceneRenderer::sceneUnloading() {
    meshes_.dropSceneMeshes();
    prepared_ = false;
    camera_ = nullptr;
    // The start scene's own load unloads an empty one first.
    if (frame_ > 0) {
        startupScene_ = false;
        prewarm_ = true;
    }
}

// ------------------------------------------------------------------------------------------
// [SECTION] The frame
// ------------------------------------------------------------------------------------------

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

void SceneRenderer::prepare(int width, int height) {
    prepared_ = true;
    camera_ = Camera::main();
    if (!camera_) return;
    setupFrame(*camera_, width, height, MaterialLibrary::get().skybox(RenderSettings::skybox()));
    collect();
}

void SceneRenderer::draw(int width, int height, RenderStats& stats) {
    if (!prepared_) prepare(width, height);
    prepared_ = false;
    stats = {};
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    Camera* cam = camera_;
    if (!cam) {
        glClearColor(kNoCameraColor.r, kNoCameraColor.g, kNoCameraColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Skybox& sky = MaterialLibrary::get().skybox(RenderSettings::skybox());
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

}  // namespace mud
