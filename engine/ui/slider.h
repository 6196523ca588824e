#pragma once
// A bar that shows a value between a minimum and a maximum (a cooldown, a health bar).
// Setting the value clamps it into the range and tells the listeners when it changed; the
// UI renderer draws the fill's share of the bar.

#include <functional>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

// Listeners of a value change, called in the order added.
class SliderEvent {
  public:
    using Listener = std::function<void(float)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // A listener added while the event is being sent hears the next one, not this one.
    void Invoke(float value);

  private:
    std::vector<Listener> listeners_;
};

class Slider : public Component {
  public:
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float value() const { return value_; }
    // A new range keeps the value inside it.
    void minValue(float v);
    void maxValue(float v);
    void value(float v);
    // For code that mirrors a stored value into the bar without reacting to it.
    void SetValueWithoutNotify(float v);
    // Where the value stands in the range, 0 to 1 (0 for an empty range).
    float normalizedValue() const;

    SliderEvent& onValueChanged() { return onValueChanged_; }

    void Fields(FieldVisitor& v) override;

  private:
    float Clamped(float v) const;

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
    SliderEvent onValueChanged_;
};

}  // namespace engine
