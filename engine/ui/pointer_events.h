#pragma once
// What a UI element hears of the pointer. A component takes part by also deriving from the
// handler of each event it wants; the event system finds the handlers on the element the
// pointer is over (or the nearest ancestor that has one) and calls them in the frame's UI
// step.
//
//   class Swell : public engine::Component, public engine::PointerEnterHandler {
//       void OnPointerEnter(const engine::PointerEventData&) override { ... }
//   };

#include "engine/ui/event_system.h"

namespace engine {

class PointerEnterHandler {
  public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

class PointerExitHandler {
  public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

class PointerDownHandler {
  public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

class PointerUpHandler {
  public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

// The pointer moving while a press that went down on the element (or under it, when it is
// the nearest ancestor with this handler) is held: once a frame in which it moved, with the
// pointer's position then, until the release.
class PointerDragHandler {
  public:
    virtual ~PointerDragHandler() = default;
    virtual void OnDrag(const PointerEventData& eventData) = 0;
};

// A press and a release on the same element.
class PointerClickHandler {
  public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

}  // namespace engine
