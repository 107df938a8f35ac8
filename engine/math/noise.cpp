/*
 * Hashes integer points to fixed values, blends the four around a point, and sums octaves of that
 * blend. Nothing is stored, so equal arguments give equal results in whatever order they are
 * asked.
 */
#include "engine/math/noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/math/vec.h"

namespace mud {
namespace {

float lattice(int x, int z, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly; 0 maps to -1 and 0xffffff to 1.
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff) * 2.0f - 1.0f;
}

}  // namespace

float valueNoise(float x, float z, int seed) {
    // Floor, not a plain cast, keeps cells continuous below zero: -0.3 lies in cell -1 at 0.7.
    int ix = static_cast<int>(std::floor(x)), iz = static_cast<int>(std::floor(z));
    float fx = x - ix, fz = z - iz;
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    float a = lattice(ix, iz, seed), b = lattice(ix + 1, iz, seed);
    float c = lattice(ix, iz + 1, seed), d = lattice(ix + 1, iz + 1, seed);
    return lerpf(lerpf(a, b, fx), lerpf(c, d, fx), fz);
}

float fractalNoise(float x, float z, int seed, int octaves) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < std::max(octaves, 1); ++o) {
        sum += valueNoise(x, z, seed + o * 101) * weight;
        total += weight;
        x *= 2.0f;
        z *= 2.0f;
        weight *= 0.5f;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; dividing by that keeps the range.
    return sum / total;
}

}  // namespace mud
