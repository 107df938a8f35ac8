/*
 * Computes the surface patterns on the CPU and uploads them as layers of one mipmapped 2D texture
 * array. texel evaluates a pattern at a point of the unit square, generate samples it into bytes,
 * and halve derives each smaller level. create runs that work for the layers in std::async tasks,
 * which touch no GL, then collects the results in layer order and uploads them from the calling
 * thread.
 */
#include "engine/render/pattern_textures.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "engine/core/worker.h"
#include "engine/render/gl_api.h"

namespace mud {
namespace {

constexpr int N = PatternTextures::kSize;

// A repeatable pseudo-random value from 0 to 1, both included, for a cell and seed. The arithmetic
// is unsigned so that overflow wraps instead of being undefined.
float hashCell(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(seed) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffff) / 65535.0f;
}

// Value noise on a lattice of `period` cells that wraps, so the layer tiles.
float tiledNoise(float u, float v, int period, int seed) {
    float x = u * period, y = v * period;
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Eases the fractions so that the slope is zero at lattice points; plain linear blending would
    // show creases along the cells.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int a, int b) {
        // The double modulo also brings negative cells into range. With period 4, cell 4 becomes 0
        // and -1 becomes 3, so opposite edges share their values.
        return hashCell((a % period + period) % period, (b % period + period) % period, seed);
    };
    float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
    float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Adds octaves of doubling frequency and halving weight. Dividing by the weights' sum (0.875 for
// three octaves) keeps the result in 0..1; `octaves` must be at least 1, or that sum is 0.
float fbm(float u, float v, int period, int seed, int octaves) {
    float sum = 0, amp = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += tiledNoise(u, v, period << o, seed + o) * amp;
        total += amp;
        amp *= 0.5f;
    }
    return sum / total;
}

// Eased ramp from 0 at e0 to 1 at e1, flat outside; the two must differ.
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// One sample before rounding; generate stores the fields in red, green and blue, in this order.
struct Texel {
    float mix, glow, shade;
};

// Expects u and v from 0 to just under 1, as generate passes them.
Texel texel(Material::Pattern p, float u, float v) {
    using P = Material::Pattern;
    switch (p) {
        case P::Checker: {
            // Two by two squares: (0.25, 0.75) is left but not in the first half of v, so it is
            // odd.
            bool odd = (u < 0.5f) != (v < 0.5f);
            return {odd ? 1.0f : 0.0f, 0, 0.5f};
        }
        case P::Noise:
            return {fbm(u, v, 4, 1, 4), 0, 0.5f};
        case P::Stripes:
            return {u < 0.5f ? 1.0f : 0.0f, 0, 0.5f};
        case P::Windows: {
            // Four by four facade cells, each a window with a frame; some lit at night.
            int cx = static_cast<int>(u * 4), cy = static_cast<int>(v * 4);
            float fx = u * 4 - cx, fy = v * 4 - cy;
            // The pane fills 0.56 by 0.55 of its cell, and the frame is a darker rim 0.04 wide
            // around it.
            bool window = fx > 0.22f && fx < 0.78f && fy > 0.25f && fy < 0.8f;
            bool frame = !window && fx > 0.18f && fx < 0.82f && fy > 0.21f && fy < 0.84f;
            // Hashed by cell and not by texel, so a whole window is lit or dark; a little over
            // half are lit.
            float lit = hashCell(cx, cy, 7) > 0.45f ? 1.0f : 0.0f;
            return {window ? 1.0f : 0.0f, window ? lit : 0.0f, frame ? 0.25f : 0.5f};
        }
        case P::Asphalt: {
            // One hash per texel, of which about 7% pass the threshold below and become specks.
            float grain = hashCell(static_cast<int>(u * N), static_cast<int>(v * N), 3);
            float patch = fbm(u, v, 2, 4, 3);
            return {grain > 0.93f ? 0.8f : 0.0f, 0, 0.42f + 0.16f * patch};
        }
        case P::Mud: {
            float blot = fbm(u, v, 3, 5, 4);
            float grain = hashCell(static_cast<int>(u * N), static_cast<int>(v * N), 6);
            // The narrow ramp turns smooth noise into distinct blots with soft edges.
            return {smooth(0.5f, 0.62f, blot), 0, 0.4f + 0.2f * grain};
        }
        case P::Grass: {
            float patch = fbm(u, v, 2, 8, 3);
            // 64 cells over 128 texels make each tuft two texels wide.
            float tuft = hashCell(static_cast<int>(u * 64), static_cast<int>(v * 64), 9);
            return {smooth(0.45f, 0.7f, patch), 0, 0.4f + 0.2f * tuft};
        }
        case P::Bark: {
            float streak = fbm(u * 1.0f, v * 0.125f, 8, 10, 3);
            return {smooth(0.45f, 0.6f, streak), 0, 0.35f + 0.3f * streak};
        }
        case P::None:
            break;
    }
    return {0, 0, 0.5f};
}

// Rounds to the nearest step, so the neutral 0.5 becomes 128.
uint8_t byte(float x) {
    return static_cast<uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The next mip level of square RGBA texels: each texel the rounded mean of four.
std::vector<uint8_t> halve(const std::vector<uint8_t>& texels, int size) {
    // Expects an even size, which holds down to 2 because kSize is a power of two.
    const int half = size / 2;
    std::vector<uint8_t> out(static_cast<size_t>(half) * half * 4);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int dx, int dy) {
                    return texels[(static_cast<size_t>(2 * y + dy) * size + 2 * x + dx) * 4 + c];
                };
                const int sum = at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1);
                // Adding 2 before dividing rounds to nearest: a sum of 3 gives 1, where plain
                // division gives 0.
                out[(static_cast<size_t>(y) * half + x) * 4 + c] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> PatternTextures::generate(Material::Pattern pattern) {
    std::vector<uint8_t> out(static_cast<size_t>(N) * N * 4);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            // Samples at texel centres, so an edge at 0.5 falls exactly between texels 63 and 64.
            Texel t = texel(pattern, (x + 0.5f) / N, (y + 0.5f) / N);
            uint8_t* p = &out[(static_cast<size_t>(y) * N + x) * 4];
            p[0] = byte(t.mix);
            p[1] = byte(t.glow);
            p[2] = byte(t.shade);
            p[3] = 255;
        }
    }
    return out;
}

// Needs the GL context current if create has run.
PatternTextures::~PatternTextures() {
    if (texture_) glDeleteTextures(1, &texture_);
}

void PatternTextures::create() {
    if (texture_) return;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
    // Reserves all eight levels, 128 down to 1; mipmapped sampling needs the chain complete.
    for (int level = 0, size = N; size >= 1; ++level, size /= 2) {
        glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GL_RGBA8, size, size, kLayers, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    // The mip levels are made here: glGenerateMipmap on a texture array took Mesa's software
    // renderer 170 to 300 ms, most of the program's start. The layers are independent and
    // every one waits for the first frame, so they are made side by side.
    std::vector<std::future<std::vector<std::vector<uint8_t>>>> layers;
    for (int layer = 0; layer < kLayers; ++layer) {
        // Layer 0 is the pattern after None, so layer + 1 undoes layerOf.
        layers.push_back(std::async(workerLaunch(), [layer] {
            std::vector<std::vector<uint8_t>> levels{
                generate(static_cast<Material::Pattern>(layer + 1))};
            // `size` is that of the level being halved, so the loop ends once the 1x1 level is
            // added.
            for (int size = N; size > 1; size /= 2) levels.push_back(halve(levels.back(), size));
            return levels;
        }));
    }
    for (int layer = 0; layer < kLayers; ++layer) {
        // Blocks until this layer is done.
        const auto levels = layers[layer].get();
        for (int level = 0, size = N; level < int(levels.size()); ++level, size /= 2) {
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, size, size, 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, levels[level].data());
        }
    }
    // Reads the nearest mip level and filters within it, without blending two levels.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace mud
