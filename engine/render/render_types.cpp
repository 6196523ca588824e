#include "engine/render/render_types.h"

#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterRenderTypes() {
    TypeRegistry::RegisterComponent<Camera>("Camera");
    TypeRegistry::RegisterComponent<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
