#pragma once
// A camera in the scene: a perspective view along its object's forward (+Z), with +Y up
// on the picture, or a flat (orthographic) one. The virtual-camera rig places the main one;
// the renderer draws what it sees, keeping the vertical field of view (or size) whatever
// the picture's shape. A camera with a target texture draws into that texture instead, in
// every frame a renderer draws, whether or not it is the main one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class RenderTexture;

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

    // A flat view: things keep their size however far away, and the picture shows
    // orthographicSize world units above and below its centre.
    bool orthographic() const { return orthographic_; }
    void orthographic(bool on) { orthographic_ = on; }
    float orthographicSize() const { return orthographicSize_; }
    void orthographicSize(float halfHeight) { orthographicSize_ = halfHeight; }  ///< [Limit: > 0]

    // Where the camera draws: a texture instead of the screen; none for the screen. Shared
    // with whoever shows the picture.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
    void targetTexture(std::shared_ptr<RenderTexture> texture);

    // The ray from the camera through a screen point in pixels ((0, 0) is the bottom left
    // corner of the screen), for a view over the whole screen.
    Ray ScreenPointToRay(const Vector2& screenPoint) const;
    // The other way: where a world point shows on the screen, in the same pixels; nullopt
    // for a point behind the camera.
    std::optional<Vector2> WorldToScreenPoint(const Vector3& world) const;

    // World to OpenGL view space (looking down -Z), and view to clip space for a picture of
    // `aspect` = width / height.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;

    void Awake() override;
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;

  private:
    friend class RenderSystem;
    float fieldOfView_ = 60;
    float nearClipPlane_ = 0.1f;
    float farClipPlane_ = 500;
    bool mainCamera_ = false;
    bool orthographic_ = false;
    float orthographicSize_ = 5;
    std::shared_ptr<RenderTexture> targetTexture_;
    size_t slot_ = SIZE_MAX;  // in RenderSystem's list
};

}  // namespace engine
