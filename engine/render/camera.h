#pragma once
// A camera in the scene: a perspective view along its object's forward (+Z), with +Y up
// on the picture. The virtual-camera rig places the main one; the renderer draws what it
// sees, keeping the vertical field of view whatever the picture's shape.

#include <optional>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};  // unit length
};

class Camera : public Component {
  public:
    // The first camera in creation order that is marked main, enabled, active in the
    // hierarchy and not about to be destroyed; nullptr when there is none. Looked up on
    // every call: cache it (and hold a Ref) where it is asked for often.
    static Camera* main();

    // Vertical, in degrees. [Limit: > 0, < 180]
    float fieldOfView() const { return fieldOfView_; }
    void fieldOfView(float degrees) { fieldOfView_ = degrees; }

    // The scene's one player-facing camera, as a scene file marks it.
    bool mainCamera() const { return mainCamera_; }
    void mainCamera(bool on) { mainCamera_ = on; }

    // Distances along the view of the nearest and farthest things drawn, world units.
    // [Limit: 0 < near < far]
    float nearClipPlane() const { return nearClipPlane_; }
    void nearClipPlane(float d) { nearClipPlane_ = d; }
    float farClipPlane() const { return farClipPlane_; }
    void farClipPlane(float d) { farClipPlane_ = d; }

    // The ray from the camera through a screen point in pixels ((0, 0) is the bottom left
    // corner of the screen), for a perspective view over the whole screen.
    Ray ScreenPointToRay(const Vector2& screenPoint) const;
    // The other way: where a world point shows on the screen, in the same pixels; nullopt
    // for a point behind the camera.
    std::optional<Vector2> WorldToScreenPoint(const Vector3& world) const;

    // World to OpenGL view space (looking down -Z), and view to clip space for a picture of
    // `aspect` = width / height.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;

    void Fields(FieldVisitor& v) override;

  private:
    float fieldOfView_ = 60;
    float nearClipPlane_ = 0.1f;
    float farClipPlane_ = 500;
    bool mainCamera_ = false;
};

}  // namespace engine
