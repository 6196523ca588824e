#include "engine/path/bezier_path.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

constexpr float kTiny = 1e-6f;

Vector3 UnitOrZero(const Vector3& v, float length) {
    return length > kTiny ? v / length : Vector3(0);
}

}  // namespace

// Control points of a smooth curve through the anchors:
//
// - At an inner anchor the curve runs along the bisector of the directions to its two
//   neighbours (their unit vectors, so a near neighbour does not pull harder than a far
//   one), and each handle reaches a third of the way to its neighbour. For evenly spaced
//   anchors that is the Catmull-Rom curve; for uneven spacing the short side's handle
//   stays short, so the curve does not overshoot between close anchors.
// - Where the path turns straight back on itself the bisector has no direction: both
//   handles sit on the anchor, and the path makes its turn there as a corner.
// - The two end anchors have one neighbour: their handle points halfway to the neighbour's
//   near handle, so the curve leaves the end heading where it will bend. A path of two
//   anchors is the straight line between them, its handles at the thirds, so it is also
//   evenly parametrised.
BezierPath BezierPath::Through(std::span<const Vector3> anchors, PathSpace space) {
    BezierPath path;
    path.space_ = space;
    const size_t n = anchors.size();
    if (n == 0) return path;
    path.points_.assign(3 * (n - 1) + 1, Vector3(0));
    std::vector<Vector3>& p = path.points_;
    for (size_t i = 0; i < n; ++i) p[3 * i] = anchors[i];
    if (n == 1) return path;
    if (n == 2) {
        p[1] = anchors[0] + (anchors[1] - anchors[0]) / 3.0f;
        p[2] = anchors[1] + (anchors[0] - anchors[1]) / 3.0f;
        return path;
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        const Vector3 toPrev = anchors[i - 1] - anchors[i];
        const Vector3 toNext = anchors[i + 1] - anchors[i];
        const float prevLength = glm::length(toPrev);
        const float nextLength = glm::length(toNext);
        const Vector3 bisector = UnitOrZero(toPrev, prevLength) - UnitOrZero(toNext, nextLength);
        const Vector3 dir = UnitOrZero(bisector, glm::length(bisector));
        p[3 * i - 1] = anchors[i] + dir * (prevLength / 3.0f);
        p[3 * i + 1] = anchors[i] - dir * (nextLength / 3.0f);
    }
    p[1] = anchors[0] + (p[2] - anchors[0]) * 0.5f;
    const size_t last = 3 * (n - 1);
    p[last - 1] = anchors[n - 1] + (p[last - 2] - anchors[n - 1]) * 0.5f;
    return path;
}

BezierPath BezierPath::FromPoints(std::vector<Vector3> points, PathSpace space) {
    if (!points.empty() && points.size() % 3 != 1)
        throw std::invalid_argument(
            "a Bezier chain has 3n + 1 points (anchor, control, control, "
            "anchor, ...), not " +
            std::to_string(points.size()));
    BezierPath path;
    path.points_ = std::move(points);
    path.space_ = space;
    return path;
}

Vector3 BezierPath::Evaluate(int segment, float t) const {
    if (segment < 0 || segment >= NumSegments())
        throw std::out_of_range("no segment " + std::to_string(segment) + " in a path of " +
                                std::to_string(NumSegments()));
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector3* q = points_.data() + 3 * segment;
    const float u = 1 - t;
    return u * u * u * q[0] + 3 * u * u * t * q[1] + 3 * u * t * t * q[2] + t * t * t * q[3];
}

Vector3 BezierPath::Derivative(int segment, float t) const {
    if (segment < 0 || segment >= NumSegments())
        throw std::out_of_range("no segment " + std::to_string(segment) + " in a path of " +
                                std::to_string(NumSegments()));
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector3* q = points_.data() + 3 * segment;
    const float u = 1 - t;
    return 3 * u * u * (q[1] - q[0]) + 6 * u * t * (q[2] - q[1]) + 3 * t * t * (q[3] - q[2]);
}

}  // namespace engine
