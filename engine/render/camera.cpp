/*
 * Converts between screen pixels and world space for a camera, and builds the view and projection
 * matrices. WorldToScreenPoint multiplies both matrices, while ScreenPointToRay works directly
 * from the transform and lens fields. Both measure against the current Screen size, with pixel y
 * growing along the camera's up axis. Awake and OnDestroy pair the camera's registration with
 * RenderSystem.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"

namespace engine {

Camera* Camera::main() {
    return World::Get().FindFirstObjectByType<Camera>(
        [](const Camera& c) { return c.mainCamera_ && c.enabled(); });
}

void Camera::targetTexture(std::shared_ptr<RenderTexture> texture) {
    targetTexture_ = std::move(texture);
}

void Camera::Awake() {
    RenderSystem::Get().Add(*this);
}

void Camera::OnDestroy() {
    RenderSystem::Get().Remove(*this);
}

Ray Camera::ScreenPointToRay(const Vector2& screenPoint) const {
    // A dimension of at least 1 keeps the divisions below finite when the screen reports zero.
    const float width = static_cast<float>(std::max(Screen::width(), 1));
    const float height = static_cast<float>(std::max(Screen::height(), 1));
    if (orthographic_) {
        // Parallel rays, from the point of the camera's plane under the screen point.
        const float halfHeight = std::max(orthographicSize_, 1e-4f);
        const float halfWidth = halfHeight * width / height;
        const Vector3 local{(screenPoint.x / width * 2 - 1) * halfWidth,
                            (screenPoint.y / height * 2 - 1) * halfHeight, 0};
        return {transform().position() + transform().rotation() * local, transform().forward()};
    }
    const float halfHeight = std::tan(glm::radians(fieldOfView_) * 0.5f);
    const float halfWidth = halfHeight * width / height;
    // Pixels map to -1..1 and then scale to a plane one unit ahead. At 800x600 with a 90 degree
    // field of view, halfHeight is 1 and halfWidth 1.33, so pixel (800, 300) gives (1.33, 0, 1)
    // before rotation.
    const Vector3 local{(screenPoint.x / width * 2 - 1) * halfWidth,
                        (screenPoint.y / height * 2 - 1) * halfHeight, 1};
    return {transform().position(), glm::normalize(transform().rotation() * local)};
}

std::optional<Vector2> Camera::WorldToScreenPoint(const Vector3& world) const {
    const float width = static_cast<float>(std::max(Screen::width(), 1));
    const float height = static_cast<float>(std::max(Screen::height(), 1));
    const glm::vec4 clip = ProjectionMatrix(width / height) * ViewMatrix() * glm::vec4(world, 1);
    // Under perspective, w is the depth ahead of the camera, so points level with it or behind
    // have no projection. Orthographic w stays 1. Points outside the screen still return
    // coordinates beyond its bounds.
    if (clip.w <= 0) return std::nullopt;
    return Vector2((clip.x / clip.w * 0.5f + 0.5f) * width,
                   (clip.y / clip.w * 0.5f + 0.5f) * height);
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    // This inverts the camera's pose: translate first, then undo the rotation. The conjugate
    // equals the inverse only for a unit quaternion.
    glm::mat4 view =
        glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(glm::mat4(1), -t.position());
    // The camera looks along its +Z; OpenGL's view space looks along -Z. Flipping that one
    // axis also turns the world's handedness into OpenGL's, which is why the renderer takes
    // clockwise triangles as front faces.
    for (int column = 0; column < 4; ++column) view[column][2] = -view[column][2];
    return view;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    const float nearPlane = std::max(nearClipPlane_, 1e-4f);
    // Keeps the depth range from collapsing, which would divide by zero: near 0.1 with far 0.05
    // yields far 0.1001.
    const float farPlane = std::max(farClipPlane_, nearPlane * 1.001f);
    aspect = std::max(aspect, 1e-6f);
    if (orthographic_) {
        const float h = std::max(orthographicSize_, 1e-4f);
        return glm::ortho(-h * aspect, h * aspect, -h, h, nearPlane, farPlane);
    }
    const float fov = std::clamp(fieldOfView_, 1e-3f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
}

void Camera::Fields(FieldVisitor& v) {
    v("fieldOfView", fieldOfView_);
    v("nearClipPlane", nearClipPlane_);
    v("farClipPlane", farClipPlane_);
    v("mainCamera", mainCamera_);
    v("orthographic", orthographic_);
    v("orthographicSize", orthographicSize_);
}

}  // namespace engine
