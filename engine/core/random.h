#pragma once

#include <cstdint>

namespace mud {

// The one source of random choices for the whole process. Seeded from the system at start-up,
// or with a fixed seed (--seed) so that a run repeats exactly. The generator and the mapping to
// ranges are our own, not the standard library's distributions, whose output differs between
// library versions.
class Random {
public:
    static void seed(std::uint64_t seed);
    static std::uint64_t seedUsed();

    // In [0, 1).
    static float value();
    // In [min, max]; min when max < min.
    static float range(float min, float max);
    // In [min, maxExclusive); min when the range is empty.
    static int range(int min, int maxExclusive);
    // True with probability p (clamped to [0, 1]).
    static bool chance(float p);

    // The raw 64-bit stream.
    static std::uint64_t next();
};

}  // namespace mud
