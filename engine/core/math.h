#pragma once
// Vector, rotation and colour types of the engine. World space: +Y up, +Z forward, and a
// positive yaw turns +Z towards +X. Angles in the public API are degrees.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

// Red, green, blue and alpha, each nominally in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Cyan() { return {0, 1, 1, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }

    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kForward{0, 0, 1};
inline constexpr Vector3 kRight{1, 0, 0};

// Euler angles (degrees) applied as roll about Z, then pitch about X, then yaw about Y.
Quaternion QuaternionFromEuler(const Vector3& eulerDegrees);
// The inverse of QuaternionFromEuler, each angle normalised to [0, 360).
Vector3 EulerFromQuaternion(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Wraps an angle in degrees into [0, 360).
float NormalizeAngle(float degrees);

}  // namespace engine
