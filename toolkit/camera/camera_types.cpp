/*
 * Registers the camera rig components under the names that scenes refer to them by, after the
 * engine's own virtual camera types.
 */
#include "toolkit/camera/camera_types.h"

#include "engine/render/virtual_camera.h"
#include "engine/scene/registry.h"
#include "toolkit/camera/camera_follower_center.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/camera/close_shot_camera.h"

namespace Korvel {

void RegisterCameraTypes() {
    engine::RegisterVirtualCameraTypes();
    // The string, not the class name, is what content files must match.
    engine::TypeRegistry::RegisterComponent<CameraManager>("CameraManager");
    engine::TypeRegistry::RegisterComponent<CameraFollowerCenter>("CameraFollowerCenter");
    engine::TypeRegistry::RegisterComponent<CloseShotCamera>("CloseShotCamera");
}

}  // namespace Korvel
