#pragma once
// Makes the render component types known to content files by name.

namespace engine {

// "Camera", "MeshRenderer", "RenderSettings", "ParticleSystem". Safe to call more than once.
void RegisterRenderTypes();

}  // namespace engine
