#pragma once
// A bar that shows a value between a minimum and a maximum (a cooldown, a health bar).
// Setting the value clamps it into the range and tells the listeners when it changed. The
// layout gives the fill its share of the bar: the fill rectangle's anchors span the part of
// its parent from the start of `direction` to normalizedValue, so an Image on it (a plain
// panel, rounded or not, or a picture) shows the bar's fill.
//
// On an overlay canvas the pointer sets it: a press on the slider (or a child that takes
// the pointer) puts the value where the press is along the fill's parent (the slider itself
// without a fill), and dragging the held press moves it, also beyond the bar's ends, where
// it stays at the end of the range. It answers only while interactable, as a button does.
// A slider on a world-space canvas shows its value only.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_behaviour.h"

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

enum class SliderDirection : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct EnumNames<SliderDirection> {
    static constexpr std::array<std::string_view, 4> names{"LeftToRight", "RightToLeft",
                                                           "BottomToTop", "TopToBottom"};
};

class RectTransform;

class Slider : public UIBehaviour, public PointerDownHandler, public PointerDragHandler {
  public:
    // The pointer's say (a bar that only shows a value, a cooldown, may switch it off).
    bool interactable = true;
    // Anchored by the layout to the value's share of its parent; none draws no fill.
    Ref<RectTransform> fillRect;
    SliderDirection direction = SliderDirection::LeftToRight;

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
    // The value at normalized place t (clamped to 0 .. 1), telling the listeners if it changed.
    void normalizedValue(float t);

    // Its flag, and every CanvasGroup above that has a say.
    bool IsInteractable() const;
    // The value under a screen point (pixels, origin bottom-left) on an overlay canvas, by
    // `direction` along the fill's parent; none on a world-space canvas or without a rectangle.
    std::optional<float> ValueAt(Vector2 screen) const;

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;

    SliderEvent& onValueChanged() { return onValueChanged_; }

    // The UI step: the fill's anchors for the present value.
    void UpdateFill() const;

    UiKind uiKind() const override { return UiKind::Slider; }
    void Fields(FieldVisitor& v) override;

  private:
    float Clamped(float v) const;

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
    SliderEvent onValueChanged_;
};

}  // namespace engine
