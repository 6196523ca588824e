#pragma once
// Draws every canvas of the last layout over the renderer's frames: an overlay of the render
// system (render_overlay.h), so a frame drawn offscreen or saved as a screenshot has its UI.
//
//   auto renderer = engine::Renderer::Create(*window, &error);
//   auto ui = engine::UiRenderer::Create(&error);
//   engine::RenderSystem::Get().AddOverlay(ui.get());  // from now on, over every frame
//   ...
//   ui.reset();  // before the renderer and its context go (it leaves the overlays itself)
//
// A window that draws something of its own between the scene and the UI (Dear ImGui's
// backdrop) leaves it out of the overlays and calls DrawOverlay(renderer.frameTarget())
// itself after the frame.
//
// One program, one vertex stream and two textures carry the whole UI: every element
// becomes quads (a glyph, a panel, a picture, the nine parts of a sliced picture) whose
// vertices say which of three things the pixel shader does (glyph coverage from the atlas,
// a picture, a plain colour), with rounded corners as a distance in the element's own units
// and the clipping of its masks as a rectangle of window pixels. So the quads of all
// canvases go out in draw order in one draw call, and only a picture from another texture
// than the last one starts a second.
//
// Glyphs are rasterized by stb_truetype at the pixel size they are shown at (the text's
// size times its canvas's scale and its own), cached in one atlas across frames; a text
// that is not turned and shown at its rest size is placed on whole pixels, so the HUD is as
// sharp as the font at any window size.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/render_overlay.h"

namespace engine {

class UiRenderer final : public RenderOverlay {
  public:
    struct Stats {
        int32_t drawCalls = 0;  ///< one a batch
        int32_t quads = 0;
        int32_t canvases = 0;
        int32_t glyphsRasterized = 0;  ///< glyphs new to the atlas this frame
        int32_t atlasSize = 0;         ///< the glyph atlas's edge, pixels
        double buildMilliseconds = 0;  ///< building the quads: the UI renderer's own CPU
        double cpuMilliseconds = 0;    ///< building and submitting them, not waiting for the GPU
    };

    // Makes the GL objects in the current context (the renderer's); nullptr with the
    // reason when the context cannot.
    static std::unique_ptr<UiRenderer> Create(std::string* error);
    ~UiRenderer() override;  // also leaves the render system's overlays
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    int32_t DrawOverlay(const OverlayTarget& target) override;
    const Stats& stats() const { return stats_; }

  private:
    struct Impl;
    UiRenderer();

    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

}  // namespace engine
