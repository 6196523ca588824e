#pragma once
// An on/off UI element: a click flips it (when interactable) and tells its listeners; its
// `graphic` (the checkmark) shows while it is on.

#include <functional>
#include <vector>

#include "engine/ui/selectable.h"

namespace engine {

// Listeners of a value change, called in the order added.
class ToggleEvent {
  public:
    using Listener = std::function<void(bool)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // A listener added while the event is being sent hears the next one, not this one.
    void Invoke(bool value);

  private:
    std::vector<Listener> listeners_;
};

class Toggle : public Selectable, public PointerClickHandler {
  public:
    // Shown while the toggle is on (its tint's alpha follows isOn); none shows nothing.
    Ref<Graphic> graphic;

    bool isOn() const { return isOn_; }
    // Tells the listeners only when the value changes: a listener that sets the value the
    // toggle already shows neither re-fires nor recurses.
    void isOn(bool value);
    // For code that mirrors a stored setting into the toggle without reacting to it.
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }

    ToggleEvent& onValueChanged() { return onValueChanged_; }

    void OnPointerClick(const PointerEventData& eventData) override;
    void UpdateVisual(float realSeconds, bool groupsAllow) override;

    void Fields(FieldVisitor& v) override;

  private:
    bool isOn_ = true;
    ToggleEvent onValueChanged_;
};

}  // namespace engine
