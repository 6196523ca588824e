// Shakes of a position: where they go, where they end, and what they draw their swings from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {

struct Owner : Handled {};

class ShakeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Reset();
        tweens.Reset();
    }
    void TearDown() override { tweens.Reset(); }

    // A shake of `at` with everything but the duration and strength at its default, and
    // the position after each frame until it has ended (the last entry is after its end).
    std::vector<Vector3> Run(float duration, float strength, int32_t vibrato = 10,
                             float randomness = 90, bool snapping = false, bool fadeOut = true) {
        const Tween t = tweens.Shake([this] { return at; }, [this](Vector3 p) { at = p; }, duration,
                                     strength, vibrato, randomness, snapping, fadeOut);
        std::vector<Vector3> path;
        for (int frame = 0; frame < 10000 && t.IsActive(); ++frame) {
            Time::BeginFrame(1 / 60.f);
            tweens.Update(Time::deltaTime());
            path.push_back(at);
        }
        return path;
    }

    static float Away(const Vector3& p, const Vector3& rest) { return glm::length(p - rest); }

    TweenService& tweens = TweenService::Get();
    Vector3 at{1, 2, 3};
};

TEST_F(ShakeTest, SwingsAroundTheRestPointWithinItsStrengthAndEndsExactlyThere) {
    const Vector3 rest = at;
    const std::vector<Vector3> path = Run(1, 2);
    ASSERT_EQ(path.size(), 60u);
    EXPECT_EQ(path.back(), rest);
    float farthest = 0;
    for (const Vector3& p : path) farthest = std::max(farthest, Away(p, rest));
    EXPECT_LE(farthest, 2.0f + 1e-4f);
    EXPECT_GT(farthest, 1.0f) << "a shake of strength 2 that hardly moves";
}

TEST_F(ShakeTest, SwingsBackAndForthAtTheVibratoRate) {
    // Ten swings in a second, straight back each time: the position crosses the rest point
    // between each two of them, nine times, along one line.
    const Vector3 rest = at;
    const std::vector<Vector3> path = Run(1, 1, 10, 0, false, false);
    const Vector3 line = path.front() - rest;
    ASSERT_GT(glm::length(line), 0.0f);
    int crossings = 0;
    float side = 1;  // of the last sample off the rest point
    for (const Vector3& p : path) {
        const float now = glm::dot(p - rest, line);
        if (std::abs(now) > 1e-6f) {
            if (now * side < 0) ++crossings;
            side = now;
        }
        EXPECT_NEAR(glm::length(glm::cross(p - rest, line)), 0, 1e-4f) << "off the line";
    }
    EXPECT_EQ(crossings, 9);
}

TEST_F(ShakeTest, FadingOutShrinksTheLaterSwings) {
    const Vector3 rest = at;
    const std::vector<Vector3> path = Run(1, 2);
    float early = 0, late = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i < 20) early = std::max(early, Away(path[i], rest));
        if (i >= 40) late = std::max(late, Away(path[i], rest));
    }
    EXPECT_LT(late, early * 0.7f);
}

TEST_F(ShakeTest, SnappingWritesWholeUnitsWhileItSwingsAndEndsAtTheRestPoint) {
    const Vector3 rest{0.4f, 10, -3};
    at = rest;
    std::vector<Vector3> path = Run(0.5f, 3, 10, 90, true);
    EXPECT_EQ(path.back(), rest);
    path.pop_back();
    for (const Vector3& p : path) {
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
        EXPECT_EQ(p.z, std::round(p.z));
    }
}

TEST_F(ShakeTest, WithoutVibratoItHoldsStill) {
    const Vector3 rest = at;
    for (const Vector3& p : Run(0.5f, 3, 0)) EXPECT_EQ(p, rest);
}

TEST_F(ShakeTest, TheSameAfterAResetAndNeverFromTheSharedSource) {
    Random::InitState(7);
    const float expectedDraw = [] {
        Prng copy = Random::generator();
        return copy.Value01();
    }();
    const Vector3 rest = at;
    const std::vector<Vector3> first = Run(0.3f, 1);
    at = rest;
    tweens.Reset();
    EXPECT_EQ(Run(0.3f, 1), first);
    EXPECT_EQ(Random::value(), expectedDraw);
    // One after the other without a reset, two shakes differ.
    at = rest;
    EXPECT_NE(Run(0.3f, 1), first);
}

TEST_F(ShakeTest, KilledWithCompletionItRestsWhereItBegan) {
    const Vector3 rest = at;
    Owner owner;
    Tween t = tweens.Shake([this] { return at; }, [this](Vector3 p) { at = p; }, 1, 2);
    t.SetTarget(owner.handleId());
    for (int i = 0; i < 7; ++i) {
        Time::BeginFrame(1 / 60.f);
        tweens.Update(Time::deltaTime());
    }
    EXPECT_NE(at, rest);
    EXPECT_EQ(tweens.KillTarget(owner.handleId(), true), 1);
    EXPECT_EQ(at, rest);
}

}  // namespace
}  // namespace engine
