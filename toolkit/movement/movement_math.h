#pragma once
// The vector and rotation helpers the movement code is written in. They keep the edge
// cases the controllers rely on: a vector too short to have a direction normalises to
// zero, an all-zero quaternion rotates nothing, a look along nothing is no rotation.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/math.h"

namespace Korvel::movement_math {

using engine::Quaternion;
using engine::Vector3;

// v over its length; zero when the length is 1e-5 or less.
inline Vector3 Normalise(const Vector3& v) {
    const float l = glm::length(v);
    return l > 1e-5f ? v / l : Vector3(0);
}

// v without its part along n; v itself when n is (next to) zero.
inline Vector3 Project(const Vector3& v, const Vector3& n) {
    const float nn = glm::dot(n, n);
    return nn < FLT_EPSILON ? v : v - n * (glm::dot(v, n) / nn);
}

inline Vector3 ClampLength(const Vector3& v, float maxLength) {
    const float l = glm::length(v);
    return l > maxLength && l > 0 ? v * (maxLength / l) : v;
}

// The share of the way an exponential approach at `sharpness` per second covers in dt.
inline float Sharpness(float sharpness, float dt) {
    return 1 - std::exp(-sharpness * dt);
}

// q applied to v by the expanded matrix formula, which leaves v as it is for an all-zero q.
inline Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {
        (1 - 2 * (y * y + z * z)) * v.x + 2 * (x * y - w * z) * v.y + 2 * (x * z + w * y) * v.z,
        2 * (x * y + w * z) * v.x + (1 - 2 * (x * x + z * z)) * v.y + 2 * (y * z - w * x) * v.z,
        2 * (x * z - w * y) * v.x + 2 * (y * z + w * x) * v.y + (1 - 2 * (x * x + y * y)) * v.z};
}

// Some unit vector at right angles to the unit vector v.
inline Vector3 AnyPerpendicular(const Vector3& v) {
    const Vector3 other = std::abs(v.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}

// The shortest rotation turning direction a into direction b.
inline Quaternion FromTo(const Vector3& a, const Vector3& b) {
    const Vector3 from = Normalise(a);
    const Vector3 to = Normalise(b);
    if (from == Vector3(0) || to == Vector3(0)) return Quaternion(1, 0, 0, 0);
    const float d = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
    if (d < -0.999999f) return glm::angleAxis(glm::pi<float>(), AnyPerpendicular(from));
    const Vector3 c = glm::cross(from, to);
    return glm::normalize(Quaternion(1 + d, c.x, c.y, c.z));
}

// The rotation whose forward axis is d and whose up axis is as near to u as it can be; no
// rotation for a zero d.
inline Quaternion Look(const Vector3& d, const Vector3& u) {
    const Vector3 forward = Normalise(d);
    if (forward == Vector3(0)) return Quaternion(1, 0, 0, 0);
    Vector3 right = glm::cross(u, forward);
    if (glm::length(right) < 1e-6f) right = AnyPerpendicular(forward);
    right = glm::normalize(right);
    const Vector3 up = glm::cross(forward, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, up, forward)));
}

// Between two vectors: the direction turns at an even rate, the length goes straight
// from one to the other. t is clamped to [0, 1].
inline Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const Vector3 ua = a / la;
    const Vector3 ub = b / lb;
    const float angle = std::acos(std::clamp(glm::dot(ua, ub), -1.0f, 1.0f));
    Vector3 axis = glm::cross(ua, ub);
    if (glm::length(axis) < 1e-6f) {
        if (angle < 1e-3f) return ua * (la + (lb - la) * t);
        axis = AnyPerpendicular(ua);
    }
    return glm::angleAxis(angle * t, glm::normalize(axis)) * ua * (la + (lb - la) * t);
}

// The joystick's deflection (h right, v up) turned by a heading of theta degrees about
// the vertical: the world direction on the ground, x and z.
inline Vector3 CameraRelative(float h, float v, float thetaDegrees) {
    const float t = glm::radians(thetaDegrees);
    return {h * std::cos(t) + v * std::sin(t), 0, -h * std::sin(t) + v * std::cos(t)};
}

}  // namespace Korvel::movement_math
