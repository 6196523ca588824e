#pragma once
// The base of the engine's UI components. The layout pass visits every object of a canvas
// each frame and has to tell a rectangle from a group, a mask or a graphic on it; one cast
// to this base and a switch on the kind does that, where a cast per type would be tried on
// every component of every UI object.

#include "engine/scene/component.h"

namespace engine {

enum class UiKind : uint8_t {
    RectTransform,
    Canvas,
    CanvasGroup,
    RectMask,
    Graphic,
    Shadow,
    Selectable,
    Slider,
    Other,
};

class UIBehaviour : public Component {
  public:
    virtual UiKind uiKind() const { return UiKind::Other; }
};

}  // namespace engine
