/*
 * Checks the angle and rotation helpers against known values and against each other. Euler angles
 * are in degrees, with x as pitch, y as yaw and z as roll. Angles are compared directly where the
 * conversion is unique, and as rotations near or beyond a pitch of 90 degrees, where several
 * triples describe the same turn.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Difference of two angles in degrees, the short way round the circle.
float AngleGap(float a, float b) {
    // For 350 and 10 the remainder is 340, and 360 - 340 gives the short way, 20.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f, 1e-5f);
}

TEST(Math, NormalizeAngleWrapsIntoZeroTo360) {
    struct Case {
        float in, out;
    };
    // The case -1e-6f is there for rounding: adding 360 to it in float gives exactly 360, which
    // lies outside the range and has to become 0.
    const Case cases[] = {{0, 0},    {360, 0},         {-90, 270},  {450, 90},
                          {-720, 0}, {359.5f, 359.5f}, {-1e-6f, 0}, {1080.25f, 0.25f}};
    for (const Case& c : cases) {
        const float a = NormalizeAngle(c.in);
        EXPECT_GE(a, 0.0f) << c.in;
        EXPECT_LT(a, 360.0f) << c.in;
        EXPECT_NEAR(a, c.out, 1e-3f) << c.in;
    }
}

TEST(Math, EulerRoundTripsAwayFromGimbalLock) {
    const Vector3 cases[] = {
        {0, 0, 0},       {0, 90, 0},    {30, 0, 0},      {0, 0, 45},  {10, 20, 30},
        {-45, 135, -60}, {80, -170, 5}, {-85, 359, 179}, {0, -90, 0}, {12.5f, 720.5f, -12.5f}};
    for (const Vector3& e : cases) {
        const Vector3 back = EulerFromQuaternion(QuaternionFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            // Angles come back between 0 and 360, so -45 returns as 315 and a plain difference
            // would fail.
            EXPECT_LT(AngleGap(back[i], e[i]), 1e-3f)
                << "axis " << i << " of " << e.x << ", " << e.y << ", " << e.z;
        }
    }
}

TEST(Math, EulerOfAnyRotationRebuildsTheSameRotation) {
    // At and beyond a pitch of 90 degrees the angles differ, the rotation must not.
    const Vector3 cases[] = {{90, 30, 40},  {-90, 30, 40}, {89.999f, 10, 20},
                             {120, 45, 10}, {180, 0, 0},   {270, 300, 15}};
    for (const Vector3& e : cases) {
        const Quaternion q = QuaternionFromEuler(e);
        ExpectSameRotation(QuaternionFromEuler(EulerFromQuaternion(q)), q);
    }
}

TEST(Math, PositiveYawTurnsForwardTowardsRight) {
    const Vector3 turned = QuaternionFromEuler({0, 90, 0}) * kForward;
    EXPECT_NEAR(turned.x, 1, 1e-6f);
    EXPECT_NEAR(turned.z, 0, 1e-6f);
    const Vector3 half = QuaternionFromEuler({0, 45, 0}) * kForward;
    // Both parts are about 0.7071 at 45 degrees, so 0.7 is a close lower bound.
    EXPECT_GT(half.x, 0.7f);
    EXPECT_GT(half.z, 0.7f);
    EXPECT_NEAR(EulerFromQuaternion(AngleAxis(-90, kUp)).y, 270, 1e-3f);
}

TEST(Math, EulerAppliesRollThenPitchThenYaw) {
    const Vector3 e{30, 60, 45};
    // The rightmost factor acts on a vector first, so this product rolls, then pitches, then yaws.
    const Quaternion composed =
        AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward);
    ExpectSameRotation(QuaternionFromEuler(e), composed);
    // A positive pitch tips forward downwards (+Z towards -Y), as a head nodding.
    EXPECT_LT((QuaternionFromEuler({30, 0, 0}) * kForward).y, 0.0f);
}

}  // namespace
}  // namespace engine
