// The sky: a dome of colours per direction where the scene left pixels, then the sun, the
// moon and the stars, all through the camera-facing quads' program.
//
// Index of this file:
//   [SECTION] Sky dome
//   [SECTION] Sun, moon and stars

#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/gl_api.h"
#include "engine/render/material_library.h"

namespace mud {

// ------------------------------------------------------------------------------------------
// [SECTION] Sky dome
// ------------------------------------------------------------------------------------------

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

// The sky's colour per direction of the dome, at the far plane where the scene left the
// pixels: the camera-facing quads' vertices and depth state, with a program of its own that
// only takes their colour, unblended. It covers much of the frame, where the quads' program
// would sample the atlas, shape a glow and read every pixel back to blend.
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
    glDisable(GL_BLEND);
    drawQuads(skyDomeProgram_, su_, skyDome_, false, false, stats);
    glEnable(GL_BLEND);
}

// ------------------------------------------------------------------------------------------
// [SECTION] Sun, moon and stars
// ------------------------------------------------------------------------------------------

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

}  // namespace mud
