/*
 * Checks that the shared random generator repeats its stream for a given seed and keeps its
 * results within the stated bounds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/core/random.h"

namespace mud::test {
namespace {

// Reseeds the global generator on every call, so two calls with the same seed can be compared
// directly.
std::vector<std::uint64_t> draws(std::uint64_t seed, int n) {
    Random::seed(seed);
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Random::next());
    return out;
}

TEST(Random, ASeedFixesTheWholeStream) {
    EXPECT_EQ(draws(42, 100), draws(42, 100));
    EXPECT_NE(draws(42, 100), draws(43, 100));
    Random::seed(7);
    EXPECT_EQ(Random::seedUsed(), 7u);
}

TEST(Random, RangesStayInsideTheirBoundsAndReachEveryValue) {
    Random::seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is excluded: -3 to 6 gives the 10 values counted below. The float range
        // may return its upper bound, while value() stays below 1.
        const int v = Random::range(-3, 7);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 7);
        seen.insert(v);
        const float f = Random::range(2.0f, 2.5f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 2.5f);
        const float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
    EXPECT_EQ(seen.size(), 10u);

    // Empty and reversed ranges give their minimum; the widest int range does not overflow.
    EXPECT_EQ(Random::range(5, 5), 5);
    EXPECT_EQ(Random::range(5, -5), 5);
    EXPECT_EQ(Random::range(3.0f, 1.0f), 3.0f);
    for (int i = 0; i < 100; ++i) ASSERT_LT(Random::range(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_FALSE(Random::chance(0));
    EXPECT_TRUE(Random::chance(1));
}

}  // namespace
}  // namespace mud::test
