#pragma once
// The OpenGL renderer: draws the world as the main camera sees it. Made on a window, whose
// context must stay current while the renderer lives (and the renderer must go first).
//
// A frame, in order (first for each camera with a target texture, into that texture, then
// for the main camera into the window or the offscreen target):
//   1. gather: every active mesh renderer becomes an instance (model matrix, colour,
//      flags) in the batch of its unit mesh and texture; capsules of every length and
//      boxes of every size share one mesh, so the 16 limbs of 8 guys are a few batches
//   2. shadows: the scene's depth from the sun into one shadow map, fitted around what is
//      drawn within the shadow distance, one draw call per batch that casts
//   3. the view: sky colour clear, then each opaque batch in one instanced draw call (sun
//      with 4-tap PCF shadows, hemispheric ambient, distance fog, gamma-2 encoding), then
//      particles and blended batches, then debug lines (in the main view only)
//   4. overlays (the UI): the render system's overlays draw over the finished main view,
//      into the same target
// A target texture's picture is read back into its pixels as soon as it is drawn.
// Stats say what the last frame cost, target textures included; the "last frame" that
// ReadPixels, Screenshot and WorldToScreen speak of is always the main view.
//
// The view keeps its vertical field of view whatever the target's shape: a wider window
// shows more at the sides, a taller one does not stretch the picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"
#include "engine/render/render_overlay.h"

namespace engine {

class Camera;
class Window;

class Renderer {
  public:
    struct Stats {
        int32_t drawCalls = 0;         ///< every glDraw* of the frame, shadow pass included
        int32_t shadowDrawCalls = 0;   ///< of which in the shadow pass
        int32_t overlayDrawCalls = 0;  ///< of which by the overlays (the UI)
        int64_t triangles = 0;         ///< drawn, shadow pass included (a sprite is 2)
        int32_t instances = 0;         ///< mesh renderers drawn
        int32_t batches = 0;           ///< instanced draw calls of the view pass
        int32_t particles = 0;
        int32_t debugLines = 0;
        double buildMilliseconds = 0;  ///< gathering the instances: the renderer's own CPU
        double cpuMilliseconds = 0;    ///< gathering and submitting, not waiting for the GPU;
                                       ///< the overlays keep their own
    };

    // Compiles the shaders and makes the GL objects, in the window's context. nullptr with
    // the reason in `error` when the context cannot do it.
    static std::unique_ptr<Renderer> Create(Window& window, std::string* error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws a frame into the window's back buffer at its drawable size, or into the
    // offscreen target when one is set; RenderSystem calls it in each render step.
    void DrawFrame();
    // Draws a frame into an offscreen framebuffer of this size, leaving the window alone;
    // the picture stays readable (ReadPixels, Screenshot) until the next frame. False with
    // the reason when the framebuffer cannot be made.
    bool DrawOffscreen(int width, int height, std::string* error = nullptr);
    // Makes DrawFrame draw offscreen at this size from now on (0 x 0: the window again),
    // for screenshots of a run without a visible window.
    void offscreenTarget(int width, int height);

    // The last frame's picture, top row first. Call it before the window's buffers are
    // swapped: after a swap, a window's back buffer holds nothing defined.
    bool ReadPixels(Bitmap& out) const;
    // The same, written as a PNG file.
    bool Screenshot(const std::string& path, std::string* error) const;

    // Waits until the GPU has finished every frame drawn so far (benchmarks).
    void Finish() const;

    const Stats& stats() const { return stats_; }
    // The last frame's camera: world to clip space, and the pixel size it was drawn at.
    const glm::mat4& viewProjection() const;
    Vector2 viewportSize() const;
    // The last frame's target, for an overlay drawn over it by hand after the frame (while
    // that target is still bound).
    OverlayTarget frameTarget() const;
    // Where a world point was on the last frame, in pixels from the bottom left corner (as
    // Camera::ScreenPointToRay takes them; ImGui's y is height - y); nullopt behind the
    // camera or when no frame has been drawn.
    std::optional<Vector2> WorldToScreen(const Vector3& world) const;

  private:
    struct Impl;
    explicit Renderer(Window& window);
    void Draw(int width, int height, uint32_t framebuffer);
    void DrawTargetTextures();
    // One camera's view into `framebuffer`; the main view also draws the debug lines and
    // becomes the last frame.
    void DrawView(Camera* camera, int width, int height, uint32_t framebuffer, bool mainView);

    Window& window_;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

}  // namespace engine
