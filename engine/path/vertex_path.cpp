#include "engine/path/vertex_path.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace {

constexpr float kTiny = 1e-6f;

Vector3 SquareTo(const Vector3& v, const Vector3& unitAxis) {
    return v - unitAxis * glm::dot(v, unitAxis);
}

// A unit vector square to `tangent`, as close to the world's up as it can be.
Vector3 FirstNormal(const Vector3& tangent) {
    for (const Vector3& guess : {kUp, kForward, kRight}) {
        const Vector3 n = SquareTo(guess, tangent);
        const float length = glm::length(n);
        if (length > 1e-3f) return n / length;
    }
    return kUp;
}

}  // namespace

VertexPath::VertexPath(const BezierPath& bezier, float maxStepLength) {
    if (!(maxStepLength > 0) || !std::isfinite(maxStepLength)) maxStepLength = kDefaultStep;
    const std::vector<Vector3>& control = bezier.points();
    if (control.empty()) return;
    points_.push_back(control.front());
    std::vector<Vector3> derivatives{bezier.NumSegments() > 0 ? bezier.Derivative(0, 0)
                                                              : Vector3(0)};
    for (int s = 0; s < bezier.NumSegments(); ++s) {
        const Vector3* q = control.data() + 3 * s;
        // The derivative is a quadratic Bezier on 3 x the control legs, so the curve never
        // moves faster than 3 x the longest leg per unit of t: steps of t that small apart
        // are never further apart on the curve than the step asks.
        const float leg = std::max(
            {glm::length(q[1] - q[0]), glm::length(q[2] - q[1]), glm::length(q[3] - q[2])});
        const float wanted = std::ceil(3 * leg / maxStepLength);
        const int samples = wanted >= kMaxSamplesPerSegment ? kMaxSamplesPerSegment
                                                            : std::max(1, static_cast<int>(wanted));
        for (int k = 1; k <= samples; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(samples);
            points_.push_back(bezier.Evaluate(s, t));
            derivatives.push_back(bezier.Derivative(s, t));
        }
    }

    const size_t n = points_.size();
    distances_.assign(n, 0);
    for (size_t i = 1; i < n; ++i)
        distances_[i] = distances_[i - 1] + glm::length(points_[i] - points_[i - 1]);

    // Directions: the curve's own where it has one; where a handle sits on its anchor the
    // derivative vanishes, and the chord through the neighbouring samples stands in.
    tangents_.assign(n, Vector3(0));
    for (size_t i = 0; i < n; ++i) {
        Vector3 d = derivatives[i];
        if (glm::length(d) <= kTiny)
            d = points_[std::min(i + 1, n - 1)] - points_[i > 0 ? i - 1 : 0];
        const float length = glm::length(d);
        if (length > kTiny) tangents_[i] = d / length;
    }
    // Samples that still have none (a path of one point, anchors on top of each other)
    // take the nearest direction before them, else after them, else forward.
    for (size_t i = 1; i < n; ++i)
        if (tangents_[i] == Vector3(0)) tangents_[i] = tangents_[i - 1];
    for (size_t i = n - 1; i-- > 0;)
        if (tangents_[i] == Vector3(0)) tangents_[i] = tangents_[i + 1];
    for (Vector3& t : tangents_)
        if (t == Vector3(0)) t = kForward;

    // Rotation-minimising frames by double reflection (Wang, Juettler, Zheng and Liu,
    // 2008): reflect the frame across the plane between two samples, then across the
    // plane that takes the reflected direction onto the next one.
    normals_.assign(n, Vector3(0));
    normals_[0] = FirstNormal(tangents_[0]);
    for (size_t i = 0; i + 1 < n; ++i) {
        Vector3 r = normals_[i];
        const Vector3 v1 = points_[i + 1] - points_[i];
        const float c1 = glm::dot(v1, v1);
        Vector3 t = tangents_[i];
        if (c1 > kTiny * kTiny) {
            r -= (2 / c1) * glm::dot(v1, r) * v1;
            t -= (2 / c1) * glm::dot(v1, t) * v1;
        }
        const Vector3 v2 = tangents_[i + 1] - t;
        const float c2 = glm::dot(v2, v2);
        if (c2 > kTiny * kTiny) r -= (2 / c2) * glm::dot(v2, r) * v2;
        // Rounding, and the corners where no reflection applies, are squared away here.
        r = SquareTo(r, tangents_[i + 1]);
        const float length = glm::length(r);
        normals_[i + 1] = length > 1e-3f ? r / length : FirstNormal(tangents_[i + 1]);
    }
}

float VertexPath::Resolve(float distance, float length, EndOfPathInstruction end) {
    if (!(length > 0) || std::isnan(distance)) return 0;
    switch (end) {
        case EndOfPathInstruction::Loop: {
            float r = std::fmod(distance, length);
            if (r < 0) r += length;
            // fmod of a tiny negative can round up to the length itself.
            return r >= length ? 0 : r;
        }
        case EndOfPathInstruction::Reverse: {
            float r = std::fmod(distance, 2 * length);
            if (r < 0) r += 2 * length;
            if (r >= 2 * length) r = 0;
            return r > length ? 2 * length - r : r;
        }
        case EndOfPathInstruction::Stop:
        default:
            return std::clamp(distance, 0.0f, length);
    }
}

VertexPath::Place VertexPath::Locate(float distance, EndOfPathInstruction end) const {
    const size_t n = distances_.size();
    if (n < 2) return {0, 0};
    const float d = Resolve(distance, length(), end);
    // The last sample whose distance is at most d, kept one short of the end so that there
    // is always a next sample to blend with.
    const auto after = std::upper_bound(distances_.begin(), distances_.end(), d);
    size_t i =
        after == distances_.begin() ? 0 : static_cast<size_t>(after - distances_.begin()) - 1;
    i = std::min(i, n - 2);
    const float span = distances_[i + 1] - distances_[i];
    const float t = span > 0 ? std::clamp((d - distances_[i]) / span, 0.0f, 1.0f) : 0.0f;
    return {i, t};
}

Vector3 VertexPath::GetPointAtDistance(float distance, EndOfPathInstruction end) const {
    if (points_.empty()) return Vector3(0);
    if (points_.size() == 1) return points_[0];
    const Place p = Locate(distance, end);
    return glm::mix(points_[p.index], points_[p.index + 1], p.t);
}

Vector3 VertexPath::GetDirectionAtDistance(float distance, EndOfPathInstruction end) const {
    if (tangents_.empty()) return kForward;
    if (tangents_.size() == 1) return tangents_[0];
    const Place p = Locate(distance, end);
    const Vector3 d = glm::mix(tangents_[p.index], tangents_[p.index + 1], p.t);
    const float length = glm::length(d);
    // Opposite directions on either side of a corner blend to nothing: take the nearer.
    if (length <= kTiny) return p.t < 0.5f ? tangents_[p.index] : tangents_[p.index + 1];
    return d / length;
}

Vector3 VertexPath::GetNormalAtDistance(float distance, EndOfPathInstruction end) const {
    if (normals_.empty()) return kUp;
    if (normals_.size() == 1) return normals_[0];
    const Place p = Locate(distance, end);
    const Vector3 direction = GetDirectionAtDistance(distance, end);
    const Vector3 n = SquareTo(glm::mix(normals_[p.index], normals_[p.index + 1], p.t), direction);
    const float length = glm::length(n);
    return length > 1e-3f ? n / length : FirstNormal(direction);
}

Quaternion VertexPath::GetRotationAtDistance(float distance, EndOfPathInstruction end) const {
    if (points_.empty()) return Quaternion(1, 0, 0, 0);
    // quatLookAtLH faces +Z, which is our forward.
    return glm::quatLookAtLH(GetDirectionAtDistance(distance, end),
                             GetNormalAtDistance(distance, end));
}

float VertexPath::GetClosestDistanceAlongPath(const Vector3& point) const {
    const size_t n = points_.size();
    if (n < 2) return 0;
    float best = INFINITY, bestDistance = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector3 a = points_[i], ab = points_[i + 1] - a;
        const float ab2 = glm::dot(ab, ab);
        const float t = ab2 > 0 ? std::clamp(glm::dot(point - a, ab) / ab2, 0.0f, 1.0f) : 0.0f;
        const Vector3 off = a + ab * t - point;
        const float d2 = glm::dot(off, off);
        if (d2 < best) {
            best = d2;
            bestDistance = distances_[i] + t * (distances_[i + 1] - distances_[i]);
        }
    }
    return bestDistance;
}

}  // namespace engine
