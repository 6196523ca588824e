/*
 * Ties the render components to their names in content files and connects the particle systems to
 * the renderer, which asks for their sprites in each view drawn with a camera.
 */
#include "engine/render/render_types.h"

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/scene/registry.h"

namespace engine {

// A repeated call just stores the same particle source again.
void RegisterRenderTypes() {
    TypeRegistry::RegisterComponent<Camera>("Camera");
    TypeRegistry::RegisterComponent<ParticleSystem>("ParticleSystem");
    TypeRegistry::RegisterComponent<MeshRenderer>("MeshRenderer");
    TypeRegistry::RegisterComponent<RenderSettings>("RenderSettings");
    // The billboard pass draws what the particle systems hold.
    RenderSystem::Get().particleSource(&ParticleSystem::DrawAll);
}

}  // namespace engine
