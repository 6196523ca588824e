#pragma once
// Which UI elements are under a screen point. Raycasters (one per canvas, later) are
// components that report the elements they hold at a point; the current event system asks
// every enabled raycaster. Both register themselves while active and enabled, so a scene
// that holds them needs nothing else.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class EventSystem;

// One pointer at one moment: which event system it belongs to and where it is.
struct PointerEventData {
    explicit PointerEventData(EventSystem* system) : eventSystem(system) {}
    EventSystem* eventSystem;
    Vector2 position{0, 0};  // screen pixels, origin bottom-left
};

// One UI element that takes pointer hits at the asked point.
struct RaycastResult {
    Ref<GameObject> gameObject;
    float distance = 0;  // from the camera, for elements placed in the world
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

    // Every enabled raycaster's hits, raycasters in the order they were enabled. Clears
    // `raycastResults` first.
    void RaycastAll(const PointerEventData& eventData,
                    std::vector<RaycastResult>& raycastResults) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
