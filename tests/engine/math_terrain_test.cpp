// The one height field and the one noise the generated ground, its collider and its mesh share.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/height_field.h"
#include "engine/math/noise.h"

namespace mud {
namespace {

// One 2 x 2 cell, 10 m square, high at its far corner: the split along the diagonal from
// (1, 0) to (0, 1) decides every height, and outside the grid the edge holds.
TEST(MathHeightField, HeightsLieOnTheCellsTwoTrianglesAndHoldAtTheEdges) {
    const HeightField f{2, 2, 10, 10, {0, 0, 0, 1}};
    ASSERT_TRUE(f.valid());
    struct Case {
        float x, z, height;
    };
    const Case cases[] = {
        {0, 0, 0},    {10, 10, 1},   {4, 4, 0},      // the near triangle stays flat
        {6, 6, 0.2f}, {10, 5, 0.5f}, {5, 5, 0},      // the far one rises to its corner
        {-5, 20, 0},  {30, 30, 1},   {20, 5, 0.5f},  // clamped to the nearest edge
    };
    for (const Case& c : cases)
        EXPECT_NEAR(f.heightAt(c.x, c.z), c.height, 1e-6f) << c.x << "," << c.z;
    EXPECT_FALSE(f.contains(-0.1f, 5));
    EXPECT_EQ((HeightField{2, 2, 10, 10, {1, 2, 3}}.heightAt(1, 1)), 0) << "samples missing";
    EXPECT_EQ((HeightField{1, 4, 10, 10, {1, 2, 3, 4}}.heightAt(1, 1)), 0) << "one column";
}

TEST(MathNoise, ValueNoiseIsSmoothSeededAndWithinOneEitherSideOfZero) {
    float lo = 1, hi = -1, steepest = 0;
    for (int k = 0; k < 4000; ++k) {
        const float x = k * 0.013f - 20, z = k * 0.0071f + 3;
        const float v = fractalNoise(x, z, 7, 4);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        EXPECT_EQ(v, fractalNoise(x, z, 7, 4));
        steepest = std::max(steepest, std::abs(fractalNoise(x + 1e-3f, z, 7, 4) - v));
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.8f) << "hills, not a plain";
    EXPECT_LT(steepest, 0.05f) << "no steps between neighbouring points";
    EXPECT_NE(valueNoise(2.5f, 3.5f, 1), valueNoise(2.5f, 3.5f, 2));
    EXPECT_EQ(fractalNoise(2.5f, 3.5f, 1, 0), valueNoise(2.5f, 3.5f, 1)) << "at least one octave";
}

}  // namespace
}  // namespace mud
