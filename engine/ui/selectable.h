#pragma once
// What the pointer presses: buttons and toggles. A selectable follows the pointer over and
// on it (normal, highlighted under the pointer, pressed while held, disabled) and tints its
// target graphic with that state's colour, fading between them in real time, so a paused
// game's buttons still answer.
//
// It is interactable when its own flag is set and no CanvasGroup above it (up to one that
// ignores its parents) says otherwise; a hidden page that is not interactable keeps its
// buttons from being clicked or pressed by a key.
//
// A button tells its onClick listeners when it is clicked: pressed and released over it.
// Content files list what a click does as custom graph events sent to objects:
//
//   {"type": "Button", "onClick": [{"target": "UIMapNew/StartPage", "customEvent": "Start"}]}

#include <functional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Graphic;

class Selectable : public UIBehaviour,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler {
  public:
    bool interactable = true;
    // Tinted by the state; the first Graphic on the same object when the content names none.
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;  ///< seconds of real time [Limit: >= 0]

    // The flag, and every CanvasGroup above that has a say.
    bool IsInteractable() const;
    bool isPointerInside() const { return inside_; }
    bool isPointerDown() const { return down_; }

    void OnPointerEnter(const PointerEventData&) override { inside_ = true; }
    void OnPointerExit(const PointerEventData&) override { inside_ = false; }
    void OnPointerDown(const PointerEventData&) override { down_ = true; }
    void OnPointerUp(const PointerEventData&) override { down_ = false; }

    // The UI step: moves the target's tint towards the colour of the present state.
    // `interactable` is what the layout found for the groups above.
    virtual void UpdateVisual(float realSeconds, bool groupsAllow);

    void Awake() override;
    void OnDisable() override;
    UiKind uiKind() const override { return UiKind::Selectable; }
    void Fields(FieldVisitor& v) override;

  private:
    Color tint_{1, 1, 1, 1};
    bool inside_ = false;
    bool down_ = false;
    bool tintStarted_ = false;
};

// A custom graph event sent to an object's graphs: what a content file makes a click do.
struct PersistentCall {
    Ref<GameObject> target;
    std::string customEvent;
    void Fields(FieldVisitor& v);
};

// Listeners of a click: the content's calls first, then those added in code, in order.
class ButtonClickedEvent {
  public:
    using Listener = std::function<void()>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // A listener added while the event is being sent hears the next one, not this one.
    void Invoke();

    std::vector<PersistentCall> calls;

  private:
    std::vector<Listener> listeners_;
};

class Button : public Selectable, public PointerClickHandler {
  public:
    ButtonClickedEvent& onClick() { return onClick_; }

    // Told of every click and press, just before the button sends it: a recorded run keeps
    // which buttons its player pressed. The game never sets it.
    static inline std::function<void(Button&)> Clicked;

    // A click, when interactable.
    void OnPointerClick(const PointerEventData& eventData) override;
    // What a key that submits the page does: the click without the pointer, when active and
    // interactable. Returns whether it pressed.
    bool Press();

    void Fields(FieldVisitor& v) override;

  private:
    ButtonClickedEvent onClick_;
};

}  // namespace engine
