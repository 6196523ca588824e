// The sampled path on curves whose answers are known: distances are lengths along the curve
// whatever its parametrisation, the end rules at and past both ends, orientation along the
// path, and the distance nearest a point.

#include "engine/path/vertex_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/path/bezier_path.h"

namespace engine {
namespace {

using End = EndOfPathInstruction;

constexpr float kPi = std::numbers::pi_v<float>;
// Control-point distance of the usual cubic quarter circle (its radius is off by 0.027 %
// at worst, so its length is the circle's to about that).
constexpr float kQuarter = 0.5522847f;

// Compares each coordinate by itself and prints the other two, so that a failure shows the whole
// point.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "y " << actual.y << " z " << actual.z;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "x " << actual.x << " z " << actual.z;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "x " << actual.x << " y " << actual.y;
}

// A quarter circle of radius r in the ground plane, from (r, 0, 0) to (0, 0, r).
BezierPath QuarterCircle(float r) {
    // The two middle points lie on the tangents at the ends, r * kQuarter away from them: for r =
    // 4 they are (4, 0, 2.209) and (2.209, 0, 4).
    return BezierPath::FromPoints(
        {{r, 0, 0}, {r, 0, r * kQuarter}, {r * kQuarter, 0, r}, {0, 0, r}});
}

// A curve with its length, and points that lie at known distances along it.
struct KnownCurve {
    const char* name;
    BezierPath path;
    float length;
    // Tight for the straight curves, where sampling loses nothing; the quarter circle of radius 4
    // gets about 0.003 on a length of 6.28.
    float lengthTolerance;
    // Pairs of a distance along the curve and the point expected there.
    std::vector<std::pair<float, Vector3>> pointsAt;
    float pointTolerance;
};

// The expected values come from plain geometry. The diagonal, for instance, spans (3, 6, 6), whose
// length is 9, so the point 3 m along it is a third of the way: (2, 3, 3).
std::vector<KnownCurve> KnownCurves() {
    const float r = 4;
    // Both coordinates of the arc's midpoint, at 45 degrees: about 2.83 for r = 4.
    const float h = std::sqrt(0.5f) * r;
    return {
        {"a straight line of two anchors",
         BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}}),
         10,
         1e-4f,
         {{0, {0, 0, 0}}, {2.5f, {2.5f, 0, 0}}, {7.3f, {7.3f, 0, 0}}, {10, {10, 0, 0}}},
         1e-4f},
        {"a diagonal in 3D",
         BezierPath::Through(std::vector<Vector3>{{1, 1, 1}, {4, 7, 7}}),
         9,
         1e-4f,
         {{3, {2, 3, 3}}, {9, {4, 7, 7}}},
         1e-4f},
        // x = 9 t^3: the curve crawls off its first anchor, so equal steps of t are far
        // from equal lengths; a lookup by parameter would put 4.5 at x = 1.125.
        {"a line that starts slowly",
         BezierPath::FromPoints({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 0, 0}}),
         9,
         1e-4f,
         {{1, {1, 0, 0}}, {4.5f, {4.5f, 0, 0}}, {8, {8, 0, 0}}},
         1e-3f},
        {"evenly spaced anchors on a line",
         BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {0, 0, 2}, {0, 0, 4}, {0, 0, 6}}),
         6,
         1e-4f,
         {{1, {0, 0, 1}}, {2, {0, 0, 2}}, {5.5f, {0, 0, 5.5f}}},
         1e-4f},
        {"a quarter circle",
         QuarterCircle(r),
         kPi * r / 2,
         kPi * r / 2 * 5e-4f,
         {{0, {r, 0, 0}}, {kPi * r / 4, {h, 0, h}}, {kPi * r / 2, {0, 0, r}}},
         r * 2e-3f},
    };
}

TEST(VertexPathTest, DistancesAreLengthsAlongTheCurve) {
    for (const KnownCurve& c : KnownCurves()) {
        SCOPED_TRACE(c.name);
        const VertexPath path(c.path);
        EXPECT_NEAR(path.length(), c.length, c.lengthTolerance);
        for (const auto& [distance, point] : c.pointsAt) {
            SCOPED_TRACE(distance);
            // Stop matters for the entries at the full length: Loop would wrap them to the start,
            // and a sampled length slightly short of the exact one would do the same.
            ExpectNear(path.GetPointAtDistance(distance, End::Stop), point, c.pointTolerance);
        }
    }
}

TEST(VertexPathTest, AFinerStepGetsCloserToTheCircle) {
    const float r = 10;
    const float arc = kPi * r / 2;
    // The second argument is the sampling step. Chords cut across the bend, so longer ones lose
    // more of the arc's 15.7 m; the limit for the fine step below comes to about 0.005 m.
    const float coarse = std::fabs(VertexPath(QuarterCircle(r), 1.0f).length() - arc);
    const float fine = std::fabs(VertexPath(QuarterCircle(r), 0.01f).length() - arc);
    EXPECT_LT(fine, coarse);
    // Sampling undershoots the arc; what is left is the cubic's own departure from it.
    EXPECT_LT(fine, arc * 3e-4f);
}

// `resolved` is the distance expected on a path of length 10.
struct EndCase {
    End rule;
    float distance;
    float resolved;
};

TEST(VertexPathTest, TheEndRulesAtAndPastBothEnds) {
    // Loop wraps by the length: 25 leaves 5 and -1 becomes 9, while 10 itself is the start again.
    // Reverse folds with a period of 20, there and back: 12 gives 20 - 12 = 8 and 23 gives 3. Stop
    // clamps to 0 and 10. The value 7 is no named rule and behaves as Stop, so 12 gives 10.
    const EndCase cases[] = {
        {End::Loop, 0, 0},      {End::Loop, 5, 5},
        {End::Loop, 10, 0},     {End::Loop, 12, 2},
        {End::Loop, 25, 5},     {End::Loop, -1, 9},
        {End::Loop, -10, 0},    {End::Reverse, 0, 0},
        {End::Reverse, 10, 10}, {End::Reverse, 12, 8},
        {End::Reverse, 20, 0},  {End::Reverse, 23, 3},
        {End::Reverse, -1, 1},  {End::Reverse, -12, 8},
        {End::Stop, -1, 0},     {End::Stop, 0, 0},
        {End::Stop, 10, 10},    {End::Stop, 12, 10},
        {End::Stop, 1e9f, 10},  {static_cast<End>(7), 12, 10},
    };
    const VertexPath path(BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}}));
    for (const EndCase& c : cases) {
        SCOPED_TRACE(testing::Message() << EnumName(c.rule) << " " << c.distance);
        EXPECT_NEAR(VertexPath::Resolve(c.distance, 10, c.rule), c.resolved, 1e-4f);
        // The path runs along X from the origin, so a point's x is its distance and the lookup can
        // be held against the same number as Resolve.
        ExpectNear(path.GetPointAtDistance(c.distance, c.rule), {c.resolved, 0, 0}, 1e-4f);
    }
}

TEST(VertexPathTest, APathOfNoLengthHoldsEveryDistanceAtItsStart) {
    for (End rule : {End::Loop, End::Reverse, End::Stop}) {
        SCOPED_TRACE(EnumName(rule));
        // A length of 0 leaves nothing to wrap or fold by, and NaN compares false with every
        // number, so both need an answer of their own: the start.
        EXPECT_EQ(VertexPath::Resolve(3, 0, rule), 0);
        EXPECT_EQ(VertexPath::Resolve(NAN, 10, rule), 0);
        // One anchor gives a place but no length. The tolerance of 0 asks for exactly that anchor,
        // whatever the distance.
        const VertexPath one(BezierPath::Through(std::vector<Vector3>{{2, 3, 4}}));
        EXPECT_EQ(one.length(), 0);
        ExpectNear(one.GetPointAtDistance(5, rule), {2, 3, 4}, 0);
        // A default-constructed path has no anchor to fall back on, so it answers with the origin
        // and, below, the identity rotation.
        const VertexPath none;
        EXPECT_EQ(none.length(), 0);
        ExpectNear(none.GetPointAtDistance(5, rule), {0, 0, 0}, 0);
        const Quaternion q = none.GetRotationAtDistance(5, rule);
        EXPECT_EQ(q, Quaternion(1, 0, 0, 0));
    }
}

struct FacingCase {
    const char* name;
    BezierPath path;
    float distance;
    Vector3 forward;
    Vector3 up;
};

TEST(VertexPathTest, TheRotationFacesAlongThePathWithItsNormalUp) {
    // Each component of a unit vector at 45 degrees in a plane, about 0.707.
    const float h = std::sqrt(0.5f);
    // On the slope the normal leans back to stay square to the direction: h * h - h * h = 0. The
    // bend is 2 * pi long, so a distance of pi is its middle, where it heads equally to -X and +Z.
    // A distance of 100 is held at the end, where it heads to -X.
    const FacingCase cases[] = {
        {"along +X",
         BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}}),
         3,
         {1, 0, 0},
         {0, 1, 0}},
        {"along -Z",
         BezierPath::Through(std::vector<Vector3>{{0, 1, 0}, {0, 1, -5}}),
         1,
         {0, 0, -1},
         {0, 1, 0}},
        {"up a slope",
         BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {0, 3, 3}}),
         1,
         {0, h, h},
         {0, h, -h}},
        {"round a level bend, halfway",
         QuarterCircle(4),
         std::numbers::pi_v<float>,
         {-h, 0, h},
         {0, 1, 0}},
        {"round a level bend, at the end", QuarterCircle(4), 100, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const FacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexPath path(c.path);
        ExpectNear(path.GetDirectionAtDistance(c.distance, End::Stop), c.forward, 2e-3f);
        const Quaternion q = path.GetRotationAtDistance(c.distance, End::Stop);
        // The rotation has to carry the engine's forward axis onto the tangent and its up axis
        // onto the normal; checking only one would leave a roll or a wrong heading unnoticed.
        ExpectNear(q * kForward, c.forward, 2e-3f);
        ExpectNear(q * kUp, c.up, 2e-3f);
    }
}

TEST(VertexPathTest, AStraightClimbStillGetsANormalSquareToIt) {
    const VertexPath path(BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {0, 5, 0}}));
    // The path runs along world up, which therefore can't serve as its normal. Many directions are
    // square to it, so only unit length and the right angle are checked, not a particular vector.
    const Vector3 n = path.GetNormalAtDistance(2);
    EXPECT_NEAR(glm::length(n), 1, 1e-4f);
    EXPECT_NEAR(glm::dot(n, Vector3(0, 1, 0)), 0, 1e-4f);
    ExpectNear(path.GetRotationAtDistance(2) * kForward, {0, 1, 0}, 1e-4f);
}

struct ClosestCase {
    Vector3 point;
    float distance;
};

TEST(VertexPathTest, TheDistanceNearestAPoint) {
    const VertexPath line(BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}}));
    // Points beside the line map to their foot on it, so (3, 5, 0) gives 3. Points beyond an end
    // map to that end: x = 15 gives 10 and x = -4 gives 0.
    const ClosestCase onLine[] = {
        {{3, 5, 0}, 3}, {{3, 0, -2}, 3}, {{15, 1, 0}, 10}, {{-4, 0, 0}, 0}, {{10, 0, 0}, 10}};
    for (const ClosestCase& c : onLine) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_NEAR(line.GetClosestDistanceAlongPath(c.point), c.distance, 1e-4f);
    }
    // Out from the bend's centre at 30 degrees, whatever the distance out.
    const float r = 4;
    const VertexPath bend(QuarterCircle(r));
    for (float out : {0.5f, 1.0f, 3.0f}) {
        // The nearest point of a circle lies on the ray from its centre through the point, so all
        // three, at 2, 4 and 12 m out, share the arc length 4 * pi / 6, about 2.09.
        const Vector3 p{out * r * std::cos(kPi / 6), 0, out * r * std::sin(kPi / 6)};
        EXPECT_NEAR(bend.GetClosestDistanceAlongPath(p), r * kPi / 6, 0.02f) << out;
    }
    // Without samples there is nothing to be near to, and the answer is 0.
    EXPECT_EQ(VertexPath().GetClosestDistanceAlongPath({1, 2, 3}), 0);
}

TEST(VertexPathTest, DistancesRiseFromZeroToTheLengthThroughEverySample) {
    const VertexPath path(
        BezierPath::Through(std::vector<Vector3>{{0, 0, 0}, {3, 1, 2}, {5, 0, -1}, {9, 2, 4}}));
    ASSERT_GT(path.NumPoints(), 3);
    EXPECT_EQ(path.distances().front(), 0);
    // Compared exactly: the length is the last sample's distance, not a separate sum.
    EXPECT_EQ(path.distances().back(), path.length());
    for (size_t i = 1; i < path.distances().size(); ++i) {
        // Equal neighbours are allowed; only a step backwards would break a search by distance.
        EXPECT_GE(path.distances()[i], path.distances()[i - 1]);
        // Neighbouring samples are at most the default step apart, with a little room for
        // rounding.
        EXPECT_LE(glm::length(path.points()[i] - path.points()[i - 1]),
                  VertexPath::kDefaultStep + 1e-5f);
    }
    for (size_t i = 0; i < path.tangents().size(); ++i) {
        EXPECT_NEAR(glm::length(path.tangents()[i]), 1, 1e-4f);
        // Rotations are built on tangent and normal, so the two must stay square to each other at
        // each sample, also where the curve twists in 3D.
        EXPECT_NEAR(glm::dot(path.tangents()[i], path.normals()[i]), 0, 1e-3f);
    }
}

}  // namespace
}  // namespace engine
