#pragma once
// The UI's part of the frame, last among the engine's systems:
//   update  the current event system sends this frame's pointer events (event_system.h)
//   late    after every late update and the camera rig: each button and toggle tints its
//           graphics for its state, each slider anchors its fill, and every root canvas is
//           laid out: the rectangles of its elements from their anchors, the opacity and
//           raycast flags of their groups, their clipping, and the drawing order
// The renderer's UI overlay (ui_renderer.h) then draws the canvases in the render step from
// that layout, and raycasts until the next one hit what was drawn. The layout runs headless
// too, so pointer raycasts (IsOverUi, the joystick's) answer the same without a window.
//
// It never touches anything but UI objects: the transforms of root overlay canvases (moved
// to the screen's centre and scaled by their scaler), the layout offsets of their elements
// (Transform::layoutOffset), their rectangles and the tints of selectables' graphics.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/sprite.h"

namespace engine {

class Graphic;
class Shadow;

// One object of a canvas's tree as the last layout found it.
struct UiNode {
    Ref<Transform> transform;
    Rect rect;        ///< in the object's own space, (0, 0) at its pivot
    float alpha = 1;  ///< every CanvasGroup above and on it, multiplied
    bool blocksRaycasts = true;
    bool interactable = true;
    Vector4 clip{-1e30f, -1e30f, 1e30f, 1e30f};   ///< screen pixels: x0, y0, x1, y1
    uint32_t firstGraphic = 0, graphicCount = 0;  ///< in CanvasLayout::graphics
    Ref<Shadow> shadow;
};

struct CanvasLayout {
    Ref<Canvas> canvas;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int32_t sortingOrder = 0;
    float scaleFactor = 1;      ///< window pixels per canvas unit (overlay)
    int32_t depthBase = 0;      ///< the first node's place in the frame's drawing order
    std::vector<UiNode> nodes;  ///< in drawing order: depth first, hierarchy order
    std::vector<Ref<Graphic>> graphics;
};

class UiSystem final : public FrameSystem {
  public:
    static UiSystem& Get();

    void OnUpdate(float deltaTime) override;
    void OnLateUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "ui"; }

    // Lays every root canvas out for a screen of `screen` pixels; the late step does it at
    // the Screen's size, the renderer again when it draws into a target of another size.
    void Layout(Vector2 screen);
    Vector2 layoutScreen() const { return screen_; }

    // The last layout's canvases in drawing order: world-space ones first, then the overlays
    // by sortingOrder (stable).
    size_t canvasCount() const { return order_.size(); }
    const CanvasLayout& canvas(size_t drawIndex) const { return layouts_[order_[drawIndex]]; }
    // The last layout of `canvas`; nullptr when it had none.
    const CanvasLayout* LayoutOf(const Canvas& canvas) const;

    // Forgets every canvas and layout (part of engine::ResetEngine).
    void Reset();

  private:
    friend class Canvas;
    UiSystem() = default;
    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);

    struct Inherited;
    void LayOutCanvas(CanvasLayout& layout, Canvas& canvas, Vector2 screen);
    void Visit(CanvasLayout& layout, Transform& t, const Rect& parentRect, const Inherited& in);

    std::vector<Ref<Canvas>> canvases_;  // enabled, in the order they were enabled
    std::vector<CanvasLayout> layouts_;  // slots reused from frame to frame
    std::vector<uint32_t> order_;        // drawing order, into layouts_
    Vector2 screen_{0, 0};
    float realSeconds_ = 0;
};

}  // namespace engine
