#pragma once
// What draws over every frame after the scene, into the same target: the UI. Overlays are
// added to the render system (RenderSystem::AddOverlay) and the renderer calls them at the
// end of each frame it draws, onscreen or off, so a screenshot has them.

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

// What an overlay draws into: the frame's target (bound when it is called), its size in
// pixels and the camera the frame was drawn with.
struct OverlayTarget {
    int32_t width = 0, height = 0;
    uint32_t framebuffer = 0;
    glm::mat4 viewProjection{1};
    bool cameraDrawn = false;  ///< false: no main camera, viewProjection means nothing
};

// Leaves the GL state as the frame left it, but for blending, depth and culling, which the
// next frame sets again.
class RenderOverlay {
  public:
    virtual ~RenderOverlay() = default;
    // Returns the draw calls it made.
    virtual int32_t DrawOverlay(const OverlayTarget& target) = 0;
};

}  // namespace engine
