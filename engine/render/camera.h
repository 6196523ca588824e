#pragma once
// A camera in the scene. For now it holds what the game reads (the field of view and
// whether it is the main camera); the renderer and the virtual-camera rig drive it later.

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

    // The ray from the camera through a screen point in pixels ((0, 0) is the bottom left
    // corner of the screen), for a perspective view over the whole screen.
    Ray ScreenPointToRay(const Vector2& screenPoint) const;

    void Fields(FieldVisitor& v) override;

  private:
    float fieldOfView_ = 60;
    bool mainCamera_ = false;
};

}  // namespace engine
