/*
 * These tests fix the numbers that Prng produces and show that the static Random functions draw
 * from one shared Prng in the same way. Every generator starts from a fixed seed, so a run gives
 * the same result each time, even for the statistical checks with tolerances. Integer ranges leave
 * out their upper bound, while float ranges and Value01 include both ends. The Random tests call
 * InitState first, because the shared source keeps its position from one call to the next.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// Seeds whose first 24-bit draw is the smallest and the largest value: they reach the two
// ends of every float range without millions of draws.
constexpr uint64_t kSeedFirstDrawZero = 4994951;
constexpr uint64_t kSeedFirstDrawMax = 581291;

TEST(Prng, SeedFortyTwoGivesTheSameSequenceEverywhere) {
    // xoroshiro128+ seeded by splitmix64, checked against an independent implementation.
    // A change here breaks every recorded match and seeded test.
    Prng prng(42);
    // The order counts as well as the values: each NextU32 call moves the generator on by one.
    const std::array<uint32_t, 4> expected{3871806809u, 330734281u, 2274363083u, 1389709166u};
    for (uint32_t value : expected) EXPECT_EQ(prng.NextU32(), value);
}

TEST(Prng, ReseedingRestartsTheSequence) {
    Prng a(7), b(8);
    std::array<uint32_t, 16> first{};
    for (auto& v : first) v = a.NextU32();
    a.Seed(7);
    int sameAsOtherSeed = 0;
    for (uint32_t v : first) {
        EXPECT_EQ(a.NextU32(), v);
        // The comparison adds 1 for each position where seeds 7 and 8 happen to agree. One chance
        // match in 16 draws is tolerated.
        sameAsOtherSeed += b.NextU32() == v;
    }
    EXPECT_LT(sameAsOtherSeed, 2);
}

TEST(Prng, IntRangeStaysInsideAndYieldsLoWhenEmpty) {
    struct Case {
        int32_t lo, hi;
    };
    // The cases cover a width of one, a span of 2^32 - 1 that does not fit in int32_t, both ends
    // of the type, and empty or reversed bounds.
    const Case cases[] = {{0, 1},
                          {-3, 3},
                          {5, 6},
                          {10, 20},
                          {INT_MIN, INT_MAX},
                          {INT_MIN, INT_MIN + 3},
                          {INT_MAX - 2, INT_MAX},
                          {4, 4},
                          {9, 2},
                          {INT_MAX, INT_MIN}};
    Prng prng(1);
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = prng.Range(c.lo, c.hi);
            // Equal and reversed bounds both count as empty and give lo, so (9, 2) yields 9 and
            // (INT_MAX, INT_MIN) yields INT_MAX.
            if (c.hi <= c.lo) {
                ASSERT_EQ(v, c.lo) << c.lo << ".." << c.hi;
            } else {
                ASSERT_GE(v, c.lo) << c.lo << ".." << c.hi;
                ASSERT_LT(v, c.hi) << c.lo << ".." << c.hi;
            }
        }
    }
}

TEST(Prng, IntRangeReachesEveryValueEvenly) {
    Prng prng(3);
    std::array<int, 6> counts{};
    constexpr int kDraws = 60000;
    // Range(-3, 3) gives -3 to 2, and adding 3 turns that into the indices 0 to 5. The range
    // crosses zero, so a rounding towards zero would show up as one overfull bucket.
    for (int i = 0; i < kDraws; ++i) ++counts[prng.Range(-3, 3) + 3];
    for (int c : counts) EXPECT_NEAR(c, kDraws / 6, kDraws / 60);  // within 10 %
}

TEST(Prng, FloatRangeReachesBothEndsExactly) {
    struct Case {
        float a, b;
    };
    // A reversed range, an empty one, and three where a + (b - a) * 1 rounds away from b.
    const Case cases[] = {{0, 1},
                          {5, 2},
                          {2.5f, 2.5f},
                          {-1.0f, 3e-8f},
                          {-32.9554482f, 53.6459198f},
                          {68.0375443f, -21.123415f}};
    for (const Case& c : cases) {
        // Each check builds a fresh generator, because only the first draw after seeding hits the
        // extreme. The smallest draw maps to a, not to the lower bound: (5, 2) gives 5 here and 2
        // in the next check.
        EXPECT_EQ(Prng(kSeedFirstDrawZero).Range(c.a, c.b), c.a) << c.a << ", " << c.b;
        EXPECT_EQ(Prng(kSeedFirstDrawMax).Range(c.a, c.b), c.b) << c.a << ", " << c.b;
        Prng prng(11);
        // The bounds are sorted first, since a reversed range such as (5, 2) still has to stay
        // between 2 and 5.
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        for (int i = 0; i < 1000; ++i) {
            const float v = prng.Range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
}

TEST(Prng, FloatRangeSurvivesTheFloatLimits) {
    Prng prng(5);
    for (int i = 0; i < 1000; ++i) {
        // The width FLT_MAX - (-FLT_MAX) overflows a float to infinity, so a plain a + (b - a) * t
        // would not give finite results here.
        const float v = prng.Range(-FLT_MAX, FLT_MAX);
        ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(Prng(kSeedFirstDrawZero).Range(-FLT_MAX, FLT_MAX), -FLT_MAX);
    EXPECT_EQ(Prng(kSeedFirstDrawMax).Range(-FLT_MAX, FLT_MAX), FLT_MAX);
}

TEST(Prng, Value01IncludesZeroAndOne) {
    EXPECT_EQ(Prng(kSeedFirstDrawZero).Value01(), 0.0f);
    EXPECT_EQ(Prng(kSeedFirstDrawMax).Value01(), 1.0f);
    Prng prng(9);
    double sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const float v = prng.Value01();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    // The mean of 20000 uniform draws has a standard deviation of about 0.002, so 0.01 leaves
    // roughly five of them as room.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(Random, InitStateSeedsTheSharedSourceLikeAPrng) {
    Random::InitState(1234);
    EXPECT_EQ(Random::seed(), 1234u);
    // Both sides must make the same calls in the same order. One extra draw on either side would
    // shift every later comparison.
    Prng reference(1234);
    EXPECT_EQ(Random::Range(0, 1000), reference.Range(0, 1000));
    EXPECT_EQ(Random::Range(-1.0f, 1.0f), reference.Range(-1.0f, 1.0f));
    EXPECT_EQ(Random::value(), reference.Value01());
    EXPECT_EQ(Random::generator().NextU32(), reference.NextU32());
}

TEST(Random, InsideUnitSphereIsUniformInTheBallAndRepeatable) {
    Random::InitState(77);
    constexpr int kDraws = 20000;
    std::vector<Vector3> first;
    int innerHalf = 0;
    Vector3 mean{0};
    for (int i = 0; i < kDraws; ++i) {
        const Vector3 p = Random::insideUnitSphere();
        // The squared length is enough for a radius of 1 and avoids a square root.
        ASSERT_LE(glm::dot(p, p), 1.0f);
        innerHalf += glm::length(p) < 0.5f;
        mean += p / float(kDraws);
        if (i < 8) first.push_back(p);
    }
    // The ball of radius 1/2 holds 1/8 of the volume; a shell-only sampler would give 0.
    EXPECT_NEAR(innerHalf / double(kDraws), 0.125, 0.015);
    // A sampler that favours one side can still pass the volume check, but it pulls the mean away
    // from the centre.
    EXPECT_LT(glm::length(mean), 0.02f);
    Random::InitState(77);
    // Exact equality is meant: the same seed has to repeat the points bit for bit, not just
    // closely.
    for (const Vector3& p : first) EXPECT_EQ(Random::insideUnitSphere(), p);
}

}  // namespace
}  // namespace engine
