#pragma once
// An on/off UI element. It only holds its value and tells its listeners for now; the UI
// input flips it once pointer clicks reach elements.

#include <functional>
#include <vector>

#include "engine/scene/component.h"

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

class Toggle : public Component {
  public:
    bool isOn() const { return isOn_; }
    // Tells the listeners only when the value changes: a listener that sets the value the
    // toggle already shows neither re-fires nor recurses.
    void isOn(bool value);
    // For code that mirrors a stored setting into the toggle without reacting to it.
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }

    ToggleEvent& onValueChanged() { return onValueChanged_; }

    void Fields(FieldVisitor& v) override;

  private:
    bool isOn_ = true;
    ToggleEvent onValueChanged_;
};

}  // namespace engine
