#pragma once
// Where a UI element sits in its parent's rectangle. Two anchors are points of the parent's
// rectangle (0 is its left or bottom edge, 1 its right or top edge); together they span the
// part of the parent the element follows. The element's rectangle is that span grown by
// `sizeDelta`, and its pivot (a point of its own rectangle, 0 to 1 on each axis) sits at
// the anchored position from the anchors' reference point (the anchor span's point at the
// pivot's fractions).
//
// The anchored position is the object's Transform local position (x, y): a tween of the
// local position moves the element from where its anchors put it, and a local position of
// (0, 0, 0) puts it back. Its rotation and scale turn and scale it about its pivot.
//
//   anchors (0.5, 1)-(0.5, 1), pivot (0.5, 1), size (150, 56), position (0, -16):
//       a 150 x 56 box hanging 16 units below the middle of the parent's top edge
//   anchors (0, 0)-(1, 1), sizeDelta (0, 0): exactly the parent's rectangle
//
// The layout pass (UiSystem) computes the rectangles every frame after the late updates;
// until an element's first pass its rect() is empty.

#include <array>

#include "engine/core/math.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectTransform : public UIBehaviour {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    // Canvas units added to the anchors' span: the size itself when both anchors coincide.
    Vector2 sizeDelta{100, 100};

    // The Transform's local position (x, y); setting it keeps z.
    Vector2 anchoredPosition() const;
    void anchoredPosition(const Vector2& p);

    // The last layout's rectangle in the element's own space: x, y is its lower left corner
    // relative to the pivot, so (0, 0) is the pivot.
    const Rect& rect() const { return rect_; }
    // Its corners in world space (bottom left, top left, top right, bottom right): screen
    // pixels on an overlay canvas.
    std::array<Vector3, 4> GetWorldCorners() const;

    UiKind uiKind() const override { return UiKind::RectTransform; }
    void Fields(FieldVisitor& v) override;

  private:
    friend class UiSystem;
    Rect rect_;
};

}  // namespace engine
