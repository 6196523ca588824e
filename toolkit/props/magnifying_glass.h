#pragma once
// A render-to-texture magnifier: at the first frame it makes camera `c` a flat
// (orthographic) view `size` units high above and below its centre, gives it a new
// 256 x 256 render texture (16-bit depth, 8 bits a channel) to draw into, and shows that
// texture in `image`. The picture is 256 x 256 whatever the size of the image showing it.
//
// In a window the renderer draws the camera into the texture every frame; headless, no
// renderer runs and the texture keeps its stand-in picture (RenderTexture).

#include <memory>

#include "engine/core/handle.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"

class MagnifyingGlass : public engine::Component {
  public:
    static constexpr int kTextureSize = 256;
    static constexpr int kDepthBits = 16;

    float size = 0;  ///< orthographic half-height of the camera's view, units [Limit: > 0]
    std::shared_ptr<engine::RenderTexture> renderTexture;  ///< made at the first frame
    engine::Ref<engine::Camera> c;                         ///< the magnifier's camera; required
    engine::Ref<engine::Image> image;                      ///< where the picture is shown; required

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};
