/*
 * Checks EaseValue from several sides: exact end values, symmetries between curves, hand-computed
 * points, and the range and direction of sampled curves. The checks that hold for the whole enum
 * walk it by index through EaseAt, while the others list the eases that have the property in
 * question. The curves are pure functions of an ease and a time here, so the tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/tween/tween.h"

namespace engine {
namespace {

// Relies on InOutBounce being the last enumerator and on the values running from 0 without gaps.
// An ease added after it would be left out of the loop over the whole enum.
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

Ease EaseAt(int i) {
    return static_cast<Ease>(i);
}

TEST(EaseValue, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    for (int i = 0; i < kEaseCount; ++i) {
        // EXPECT_EQ on floats has no tolerance, so a formula that only comes close to 0 or 1 at
        // its ends fails here. The times -0.5 and 1.5 require clamping, even for the eases that
        // overshoot in between.
        EXPECT_EQ(EaseValue(EaseAt(i), 0), 0.0f) << "ease " << i;
        EXPECT_EQ(EaseValue(EaseAt(i), 1), 1.0f) << "ease " << i;
        EXPECT_EQ(EaseValue(EaseAt(i), -0.5f), 0.0f) << "ease " << i;
        EXPECT_EQ(EaseValue(EaseAt(i), 1.5f), 1.0f) << "ease " << i;
    }
}

TEST(EaseValue, EveryInOutEasePassesThroughTheMiddle) {
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,
                   Ease::InOutQuint, Ease::InOutExpo, Ease::InOutCirc, Ease::InOutElastic,
                   Ease::InOutBack, Ease::InOutBounce}) {
        EXPECT_NEAR(EaseValue(e, 0.5f), 0.5f, 1e-6) << "ease " << static_cast<int>(e);
    }
}

// Each Out curve is its In curve turned half a turn: out(t) = 1 - in(1 - t).
TEST(EaseValue, OutCurvesMirrorTheirInCurves) {
    const std::pair<Ease, Ease> pairs[] = {
        {Ease::InSine, Ease::OutSine},   {Ease::InQuad, Ease::OutQuad},
        {Ease::InCubic, Ease::OutCubic}, {Ease::InQuart, Ease::OutQuart},
        {Ease::InQuint, Ease::OutQuint}, {Ease::InExpo, Ease::OutExpo},
        {Ease::InCirc, Ease::OutCirc},   {Ease::InElastic, Ease::OutElastic},
        {Ease::InBack, Ease::OutBack},   {Ease::InBounce, Ease::OutBounce},
    };
    for (const auto& [in, out] : pairs) {
        for (int k = 1; k < 20; ++k) {
            // k runs from 1 to 19, so t goes from 0.05 to 0.95. Both 1 - t and the outer
            // subtraction round in float, hence a tolerance.
            const float t = k / 20.0f;
            EXPECT_NEAR(EaseValue(out, t), 1 - EaseValue(in, 1 - t), 1e-5)
                << "ease " << static_cast<int>(out) << " at " << t;
        }
    }
}

TEST(EaseValue, KnownPoints) {
    struct Point {
        Ease ease;
        float t;
        float value;
    };
    // Worked by hand: InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, InExpo at 0.5 is 2^-5 = 0.03125,
    // and InCirc at 0.6 is 1 - sqrt(1 - 0.36) = 0.2. OutBounce reaches 1 at the joints between its
    // arcs.
    const Point points[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InQuart, 0.5f, 0.0625f},     {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::OutSine, 1 / 3.0f, 0.5f},    {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::InCirc, 0.6f, 0.2f},         {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::OutBounce, 2 / 2.75f, 1.0f}, {Ease::OutBounce, 2.5f / 2.75f, 1.0f},
    };
    for (const Point& p : points) {
        EXPECT_NEAR(EaseValue(p.ease, p.t), p.value, 1e-6)
            << "ease " << static_cast<int>(p.ease) << " at " << p.t;
    }
}

TEST(EaseValue, SmoothEasesRiseMonotonically) {
    const Ease smooth[] = {Ease::Linear,     Ease::InSine,     Ease::OutSine,   Ease::InOutSine,
                           Ease::InQuad,     Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic,
                           Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
                           Ease::InOutQuart, Ease::InQuint,    Ease::OutQuint,  Ease::InOutQuint,
                           Ease::InExpo,     Ease::OutExpo,    Ease::InOutExpo, Ease::InCirc,
                           Ease::OutCirc,    Ease::InOutCirc};
    for (Ease e : smooth) {
        float previous = 0;
        for (int k = 1; k <= 100; ++k) {
            const float v = EaseValue(e, k / 100.0f);
            // Equal neighbours pass, so a flat stretch is allowed and only a fall between two
            // samples fails.
            EXPECT_GE(v, previous) << "ease " << static_cast<int>(e) << " at " << k;
            EXPECT_LE(v, 1.0f);
            previous = v;
        }
    }
}

TEST(EaseValue, BackAndElasticOvershoot) {
    // Each extreme starts on the far side of what is expected, so that it has to come from a
    // sample.
    float backLow = 1, backHigh = 0, elasticHigh = 0;
    for (int k = 1; k < 1000; ++k) {
        const float t = k / 1000.0f;
        backLow = std::min(backLow, EaseValue(Ease::InBack, t));
        backHigh = std::max(backHigh, EaseValue(Ease::OutBack, t));
        elasticHigh = std::max(elasticHigh, EaseValue(Ease::OutElastic, t));
    }
    // The 1.70158 constant is chosen for a 10 % overshoot.
    EXPECT_NEAR(backLow, -0.1f, 2e-3);
    EXPECT_NEAR(backHigh, 1.1f, 2e-3);
    EXPECT_GT(elasticHigh, 1.3f);
}

TEST(EaseValue, BounceStaysInsideTheUnitRange) {
    for (Ease e : {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce}) {
        for (int k = 0; k <= 200; ++k) {
            const float v = EaseValue(e, k / 200.0f);
            // The slack covers float rounding only; unlike Back and Elastic, a bounce turns around
            // at the limits.
            EXPECT_GE(v, -1e-6f);
            EXPECT_LE(v, 1 + 1e-6f);
        }
    }
}

}  // namespace
}  // namespace engine
