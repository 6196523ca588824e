#pragma once
// A button that swells under the pointer: to 1.1 while the pointer is over it, back to 1
// when it leaves, and on a click a dip to 0.9 and back, to 1.1 if the pointer is still
// over it and to 1 if not. On a touch screen the finger lifts (and so leaves) before the
// click arrives, so a tapped button settles at 1.
//
// Each change stops the transform's running scale tweens first: the scales run in the
// default ease from wherever the last one stopped.

#include "engine/scene/component.h"
#include "engine/ui/pointer_events.h"

namespace Korvel {

class UIButtonAnimate : public engine::Component,
                        public engine::PointerEnterHandler,
                        public engine::PointerExitHandler,
                        public engine::PointerClickHandler {
  public:
    float time = 0.25f;  ///< s of each swell; a click's dip and return take half each [Limit: >= 0]
    bool _enter = false;  ///< the pointer is over the button

    void OnPointerEnter(const engine::PointerEventData& eventData) override;
    void OnPointerExit(const engine::PointerEventData& eventData) override;
    void OnPointerClick(const engine::PointerEventData& eventData) override;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
