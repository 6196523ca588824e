#pragma once
// A camera in the scene. For now it holds what the game reads (the field of view and
// whether it is the main camera); the renderer and the virtual-camera rig drive it later.

#include "engine/scene/component.h"

namespace engine {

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

    void Fields(FieldVisitor& v) override;

  private:
    float fieldOfView_ = 60;
    bool mainCamera_ = false;
};

}  // namespace engine
