#pragma once
// Which UI elements are under a screen point, and what the pointer does to them.
//
// Raycasters (a GraphicRaycaster on each canvas) are components that report the elements
// they hold at a point; the current event system asks every enabled raycaster. Both register
// themselves while active and enabled, so a scene that holds them needs nothing else.
//
// Once a frame, in the UI step of the systems' update, the current event system reads the
// pointer (engine::Pointer, which the input step keeps equal to engine::Input's) and sends
// the pointer events (pointer_events.h) to the element hit, or to its nearest ancestor with
// a handler of that event, every enabled handler component on that object in component
// order:
//   - exit to the element the pointer left, then enter to the one it is now over;
//   - down where the press landed (at the press position);
//   - drag to the element the press found (the nearest with a drag handler) in every later
//     frame the pointer moves while the press is held, wherever the pointer is;
//   - up to the element that took the down, when it is released anywhere;
//   - click after the up, when the release is over the element whose click handler the
//     press found: a press dragged off a button and let go elsewhere clicks nothing.
// A press and its release in one frame give down, up and click in that order. Raycasts use
// the rectangles of the last layout: what the player saw when pressing.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"

namespace engine {

class EventSystem;

// One pointer at one moment: which event system it belongs to and where it is.
struct PointerEventData {
    explicit PointerEventData(EventSystem* system) : eventSystem(system) {}
    EventSystem* eventSystem;
    Vector2 position{0, 0};        // screen pixels, origin bottom-left
    Vector2 pressPosition{0, 0};   // where the present (or last) press went down
    Ref<GameObject> pointerEnter;  // the element the pointer is over (its handler's object)
    Ref<GameObject> pointerPress;  // the element that took the press
};

// One UI element that takes pointer hits at the asked point.
struct RaycastResult {
    Ref<GameObject> gameObject;
    float distance = 0;        // from the camera, for elements placed in the world
    int32_t sortingOrder = 0;  // its canvas's
    // Its place in the frame's drawing order (later is on top): how results of several
    // canvases are ranked.
    int32_t depth = 0;
};

class BaseRaycaster : public Component {
  public:
    // Appends the elements under `eventData.position`, nearest first.
    virtual void Raycast(const PointerEventData& eventData,
                         std::vector<RaycastResult>& resultAppendList) = 0;

    void OnEnable() override;
    void OnDisable() override;
};

class EventSystem : public Component {
  public:
    // The first event system enabled and still enabled; nullptr when the scene has none.
    static EventSystem* current();

    // Every enabled raycaster's hits, the topmost first (by depth; raycasters in the order
    // they were enabled where depths tie). Clears `raycastResults` first.
    void RaycastAll(const PointerEventData& eventData,
                    std::vector<RaycastResult>& raycastResults) const;

    // The UI step: this frame's pointer events (above).
    void Process();
    // The element the pointer was over at the last Process (its handler's object), if any.
    GameObject* pointerEnter() const { return entered_.Get(); }

    void OnEnable() override;
    void OnDisable() override;

  private:
    GameObject* FirstHit(Vector2 position, PointerEventData& data);
    void Release(PointerEventData& data);

    Ref<GameObject> entered_;
    Ref<GameObject> pressed_;  // took the down
    Ref<GameObject> upTarget_;
    Ref<GameObject> clickTarget_;
    Ref<GameObject> dragTarget_;
    Vector2 dragAt_{0, 0};  // where the pointer was at the press or the last drag
    bool pressing_ = false;
    std::vector<RaycastResult> hits_;                            // kept: no allocation a frame
    mutable std::vector<Ref<BaseRaycaster>> raycasterSnapshot_;  // RaycastAll's, kept too
};

}  // namespace engine
