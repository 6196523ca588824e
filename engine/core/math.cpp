#include "engine/core/math.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kDeg = 57.29577951308232f;
constexpr float kRad = 0.017453292519943295f;
}  // namespace

float NormalizeAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    // fmod of a value just below 0 can round up to exactly 360.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kRad, glm::normalize(axis));
}

Quaternion QuaternionFromEuler(const Vector3& e) {
    return AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward);
}

Vector3 EulerFromQuaternion(const Quaternion& qIn) {
    // q = Ry * Rx * Rz; read the matrix entries that isolate each angle.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // Column-major: m[col][row].
    const float sinPitch = -m[2][1];
    float pitch, yaw, roll;
    if (std::fabs(sinPitch) < 0.9999f) {
        pitch = std::asin(sinPitch);
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        pitch = sinPitch > 0 ? 1.5707963267948966f : -1.5707963267948966f;
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {NormalizeAngle(pitch * kDeg), NormalizeAngle(yaw * kDeg), NormalizeAngle(roll * kDeg)};
}

}  // namespace engine
