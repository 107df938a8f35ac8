// Camera-facing quads (lamp halos, particles, lines, the sky's) and the 2D layer, through
// one program and one vertex buffer.
//
// Index of this file:
//   [SECTION] Quads
//   [SECTION] Drawing quads
//   [SECTION] The 2D layer

#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/particle_system.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_quality.h"

namespace mud {
namespace {

constexpr float kStretchSpeed = 4.0f;   // world units per second before a particle streaks
constexpr float kStretchTime = 0.025f;  // seconds of motion a streak shows

}  // namespace

// ------------------------------------------------------------------------------------------
// [SECTION] Quads
// ------------------------------------------------------------------------------------------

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

// ------------------------------------------------------------------------------------------
// [SECTION] Drawing quads
// ------------------------------------------------------------------------------------------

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
    drawQuads(billboard_, bu_, verts, additive, fogged, stats);
}

void SceneRenderer::drawQuads(const GlProgram& program, const QuadUniforms& u,
                              std::vector<BillboardVertex>& verts, bool additive, bool fogged,
                              RenderStats& stats) {
    if (verts.empty()) return;
    program.use();
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, f_.viewProj.m);
    glUniform3f(u.camPos, f_.camPos.x, f_.camPos.y, f_.camPos.z);
    glUniform4f(u.fog, f_.fog.r, f_.fog.g, f_.fog.b, fogged ? f_.fog.a : 0.0f);
    glUniform1f(u.cover, additive ? 0.0f : 1.0f);
    uploadQuads(verts.data(), verts.size());
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    glBindVertexArray(0);
    ++stats.drawCalls;
    stats.triangles += int(verts.size() / 3);
}

// ------------------------------------------------------------------------------------------
// [SECTION] The 2D layer
// ------------------------------------------------------------------------------------------

void setAtlasSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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

}  // namespace mud
