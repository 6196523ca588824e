#include "toolkit/camera/camera_types.h"

#include "engine/render/virtual_camera.h"
#include "engine/scene/registry.h"
#include "toolkit/camera/camera_manager.h"

namespace Korvel {

void RegisterCameraTypes() {
    engine::RegisterVirtualCameraTypes();
    engine::TypeRegistry::RegisterComponent<CameraManager>("CameraManager");
}

}  // namespace Korvel
