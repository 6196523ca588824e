#pragma once
// Clips what is drawn under this object to its rectangle (a list that scrolls or whose rows
// slide out of view), and keeps the pointer from hitting the clipped parts. Masks nest: an
// element shows inside every mask above it. The clip is the rectangle's box on the screen,
// so it clips exactly while the mask is not rotated; on a world-space canvas it does nothing.

#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectMask : public UIBehaviour {
  public:
    UiKind uiKind() const override { return UiKind::RectMask; }
};

}  // namespace engine
