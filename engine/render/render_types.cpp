#include "engine/render/render_types.h"

#include "engine/render/camera.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterRenderTypes() {
    TypeRegistry::RegisterComponent<Camera>("Camera");
}

}  // namespace engine
