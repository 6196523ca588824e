#pragma once
// The root of a tree of UI elements: what its descendants are laid out in and drawn on.
//
//   ScreenSpaceOverlay  the rectangle is the window (in canvas units: the window's pixels
//                       divided by the CanvasScaler's ScaleFactor on the same object), drawn
//                       over the 3D scene. The layout places the canvas's own transform at
//                       the window's centre, scaled by that factor, so that the world
//                       position of every element under it is its position in screen pixels.
//   WorldSpace          the rectangle is the canvas's own RectTransform (its sizeDelta, about
//                       its pivot), placed in the world by its transform: labels over the
//                       guys' heads, a canvas of 200 x 50 units at scale 0.01 is 2 x 0.5 m.
//                       Drawn over the scene, before the overlays, facing where its
//                       transform turns it.
//
// Overlay canvases are drawn in `sortingOrder` (higher on top); elements of one canvas in
// hierarchy order, depth first, a later sibling over an earlier one. A canvas under another
// canvas is only an element of the outer one.

#include <cstdint>

#include "engine/core/enum_names.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

enum class RenderMode : uint8_t { ScreenSpaceOverlay, WorldSpace };

template <>
struct EnumNames<RenderMode> {
    static constexpr std::array<std::string_view, 2> names{"ScreenSpaceOverlay", "WorldSpace"};
};

class Canvas : public UIBehaviour {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int32_t sortingOrder = 0;

    // No Canvas above it: it lays out and draws its own tree.
    bool isRootCanvas() const;
    // Window pixels per canvas unit at the last layout (1 for a world-space canvas).
    float scaleFactor() const { return scaleFactor_; }

    void OnEnable() override;
    void OnDisable() override;
    UiKind uiKind() const override { return UiKind::Canvas; }
    void Fields(FieldVisitor& v) override;

  private:
    friend class UiSystem;
    float scaleFactor_ = 1;
};

}  // namespace engine
