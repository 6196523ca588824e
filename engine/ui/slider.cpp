/*
 * Keeps a value inside a range, announces its changes and shows it through the anchors of a fill
 * rectangle. Pointer presses and drags go through ValueAt, which maps a screen point to a value,
 * and then through value(), the one place that notifies listeners. UpdateFill reads the stored
 * value separately, so a silent change reaches the bar as well.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <array>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void SliderEvent::Invoke(float value) {
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
        Listener listener = listeners_[i];
        listener(value);
    }
}

float Slider::Clamped(float v) const {
    // std::clamp needs its low bound first, so a reversed range swaps them; with minimum 10 and
    // maximum 0, a value of 7.5 stays and normalizes to 0.25.
    return minValue_ <= maxValue_ ? std::clamp(v, minValue_, maxValue_)
                                  : std::clamp(v, maxValue_, minValue_);
}

void Slider::minValue(float v) {
    minValue_ = v;
    // Clamps against the maximum of this moment, so moving both ends can notify twice: value 5 in
    // 0..10 becomes 10 when the minimum turns 20, then 20 when the maximum turns 30.
    value(value_);
}

void Slider::maxValue(float v) {
    maxValue_ = v;
    value(value_);
}

void Slider::value(float v) {
    const float clamped = Clamped(v);
    if (clamped == value_) return;
    // Stored before the listeners run, so they read the new value, and one that sets the same
    // value again ends at the test above.
    value_ = clamped;
    onValueChanged_.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamped(v);
}

float Slider::normalizedValue() const {
    const float range = maxValue_ - minValue_;
    return range == 0 ? 0.0f : (value_ - minValue_) / range;
}

void Slider::normalizedValue(float t) {
    value(minValue_ + (maxValue_ - minValue_) * std::clamp(t, 0.0f, 1.0f));
}

bool Slider::IsInteractable() const {
    return interactable && GroupsAllowInteraction(transform());
}

std::optional<float> Slider::ValueAt(Vector2 screen) const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (const auto* canvas = t->gameObject().GetComponent<Canvas>();
            canvas && canvas->renderMode == RenderMode::WorldSpace)
            return std::nullopt;
    const RectTransform* fill = fillRect.Get();
    // The fill's parent is measured, not the fill, because the fill's own rectangle changes with
    // the value.
    const Transform* area =
        fill && fill->transform().parent() ? fill->transform().parent() : &transform();
    const auto* rect = area->gameObject().GetComponent<RectTransform>();
    if (!rect) return std::nullopt;
    // An overlay canvas's world is the screen, in pixels from the bottom left.
    const std::array<Vector3, 4> c = rect->GetWorldCorners();  // bottom left, top left, ...
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const float from = horizontal ? c[0].x : c[0].y;
    const float to = horizontal ? c[2].x : c[1].y;
    // An area without extent, such as one not laid out yet, has no place to report and would
    // divide by zero.
    if (to - from <= 0) return std::nullopt;
    // With the area from 100 to 300, a point at 150 gives 0.25, or 0.75 when the direction is
    // reversed; on a range of 0 to 10 that is 2.5 or 7.5.
    float t = std::clamp(((horizontal ? screen.x : screen.y) - from) / (to - from), 0.0f, 1.0f);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom)
        t = 1 - t;
    return minValue_ + (maxValue_ - minValue_) * t;
}

void Slider::OnPointerDown(const PointerEventData& eventData) {
    if (!IsInteractable()) return;
    if (const std::optional<float> v = ValueAt(eventData.pressPosition)) value(*v);
}

void Slider::OnDrag(const PointerEventData& eventData) {
    if (!IsInteractable()) return;
    if (const std::optional<float> v = ValueAt(eventData.position)) value(*v);
}

void Slider::UpdateFill() const {
    RectTransform* fill = fillRect.Get();
    if (!fill) return;
    // Clamped again so that the anchors stay within the parent even if value_ lies outside the
    // range. At 0.25, RightToLeft spans x from 0.75 to 1.
    const float v = std::clamp(normalizedValue(), 0.0f, 1.0f);
    switch (direction) {
        case SliderDirection::LeftToRight:
            fill->anchorMin = {0, 0};
            fill->anchorMax = {v, 1};
            break;
        case SliderDirection::RightToLeft:
            fill->anchorMin = {1 - v, 0};
            fill->anchorMax = {1, 1};
            break;
        case SliderDirection::BottomToTop:
            fill->anchorMin = {0, 0};
            fill->anchorMax = {1, v};
            break;
        case SliderDirection::TopToBottom:
            fill->anchorMin = {0, 1 - v};
            fill->anchorMax = {1, 1};
            break;
    }
}

void Slider::Fields(FieldVisitor& v) {
    v("interactable", interactable);
    // Visits the members themselves, not the setters, so nothing is clamped or announced here.
    v("minValue", minValue_);
    v("maxValue", maxValue_);
    v("value", value_);
    v("fillRect", fillRect);
    v("direction", direction);
}

}  // namespace engine
