/*
 * Draws every value from one xoshiro256** state that is built on first use. The float, int and
 * chance functions map words from next() onto their ranges, so the same seed and the same sequence
 * of calls give the same results. Reseeding replaces the whole state and restarts the stream.
 */
#include "engine/core/random.h"

#include <random>

namespace mud {

namespace {
// xoshiro256** seeded through splitmix64: small, fast, and fully specified.
struct Generator {
    std::uint64_t seed = 0;
    std::uint64_t s[4] = {};

    void reseed(std::uint64_t value) {
        seed = value;
        std::uint64_t x = value;
        // Each step is one-to-one in x and the four x values differ, so at most one word can be
        // zero; an all-zero state would yield zeros for ever.
        for (auto& word : s) {
            x += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
};

Generator& gen() {
    static Generator g = [] {
        Generator fresh;
        std::random_device device;
        fresh.reseed((static_cast<std::uint64_t>(device()) << 32) ^ device());
        return fresh;
    }();
    return g;
}
}  // namespace

void Random::seed(std::uint64_t seed) {
    gen().reseed(seed);
}
std::uint64_t Random::seedUsed() {
    return gen().seed;
}
std::uint64_t Random::next() {
    return gen().next();
}

float Random::value() {
    // The top 24 bits: every float in [0, 1) that this yields is exact.
    return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
}

float Random::range(float min, float max) {
    if (!(max > min)) return min;
    // The top 24 bits over 2^24 - 1 reach max itself.
    const float t = static_cast<float>(next() >> 40) * (1.0f / 16777215.0f);
    const float v = min + (max - min) * t;
    return v > max ? max : v;
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widening to 64 bits first keeps the subtraction from overflowing: INT_MIN to INT_MAX gives a
    // span of 4294967295.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // With a span of 6, limit is UINT64_MAX - 3, so the four highest draws are thrown back.
    std::uint64_t x = next();
    while (x >= limit) x = next();
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(x % span));
}

bool Random::chance(float p) {
    // Written this way round so that NaN also gives false.
    if (!(p > 0)) return false;
    if (p >= 1) return true;
    return value() < p;
}

}  // namespace mud
