#pragma once
// The raycaster of a canvas (put it on the Canvas's object): the graphics of the canvas
// under a screen point, topmost first, as the last layout placed them. A graphic counts
// when it is enabled and a raycastTarget, its object active, no CanvasGroup above stops
// raycasts, the point is inside its rectangle (turned and scaled as it is drawn) and inside
// every RectMask above it. On a world-space canvas the point's ray from the main camera is
// met with each element's plane.

#include "engine/ui/event_system.h"

namespace engine {

class GraphicRaycaster : public BaseRaycaster {
  public:
    void Raycast(const PointerEventData& eventData,
                 std::vector<RaycastResult>& resultAppendList) override;
};

}  // namespace engine
