#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/vec.h"

namespace mud::test {

// Vector and rotation comparisons for geometry tests, with readable failure messages.
inline ::testing::AssertionResult vecNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    if ((actual - expected).length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
           << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Degrees between two rotations (q and -q are the same rotation).
inline ::testing::AssertionResult quatNear(Quat actual, Quat expected, float degrees = 0.05f) {
    const float off = angleBetween(actual, expected);
    if (off <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << off << " degrees";
}

}  // namespace mud::test
