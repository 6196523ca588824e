#pragma once
// A virtual camera: the rig a renderer reads. It holds where a view should be (an offset
// from the object it follows), what it looks at and its lens, as authored data, and places
// its own object once a frame in the camera rig's late step, after every LateUpdate, so it
// sees where the game moved its targets this frame. The live virtual camera of highest
// priority then drives the main camera: pose and field of view.
//
// At start-up:
//
//   engine::RegisterVirtualCameraTypes();  // "VirtualCamera" for content files

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {

class Camera;

struct LensSettings {
    float fieldOfView = 60;      ///< vertical, degrees [Limit: > 0, < 180]
    float orthographicSize = 5;  ///< half height of a flat view, world units [Limit: > 0]

    void Fields(FieldVisitor& v);
};

class VirtualCamera : public Component {
  public:
    LensSettings lens;
    Vector3 followOffset{0, 0, -10};  ///< from the followed object, in world axes
    // Seconds in which the gap to the wanted position shrinks by a factor e; 0 keeps the
    // camera rigidly on it. The first placement is always exact. [Limit: >= 0]
    float damping = 0;
    // Of the live virtual cameras, the highest drives the main camera; on a tie, the one
    // enabled last.
    int32_t priority = 10;

    // The object whose position, plus followOffset, the camera keeps to; none leaves the
    // position alone.
    Transform* Follow() const { return follow_.Get(); }
    void Follow(Transform* target) { follow_ = target; }
    // The object the camera turns to face; none leaves the rotation alone.
    Transform* LookAt() const { return lookAt_.Get(); }
    void LookAt(Transform* target) { lookAt_ = target; }

    // One placement by `deltaTime` seconds of game time; the rig's step calls it.
    void Place(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

  private:
    friend class VirtualCameraSystem;
    Ref<Transform> follow_;
    Ref<Transform> lookAt_;
    bool placed_ = false;
    uint64_t liveOrder_ = 0;
};

// Registers "VirtualCamera" with the content registry. Safe to call more than once.
void RegisterVirtualCameraTypes();

class VirtualCameraSystem final : public FrameSystem {
  public:
    static VirtualCameraSystem& Get();

    // Places every live virtual camera in creation order, then hands the pose and field
    // of view of the one in charge to the main camera.
    void OnLateUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "camera"; }

    // The live virtual camera driving the main camera after the last step; nullptr when
    // none was live.
    VirtualCamera* current() const { return current_.Get(); }

    // Forgets every camera and the main one (part of engine::ResetEngine).
    void Reset();

  private:
    friend class VirtualCamera;
    VirtualCameraSystem();
    Camera* MainCamera();

    std::vector<Ref<VirtualCamera>> cameras_;  // creation order; dead ones dropped at a step
    Ref<VirtualCamera> current_;
    Ref<Camera> main_;  // looked up again only when it stops qualifying
    uint64_t nextLiveOrder_ = 1;
};

}  // namespace engine
