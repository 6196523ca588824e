#include "engine/ui/slider.h"

#include <algorithm>

#include "engine/scene/fields.h"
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
    return minValue_ <= maxValue_ ? std::clamp(v, minValue_, maxValue_)
                                  : std::clamp(v, maxValue_, minValue_);
}

void Slider::minValue(float v) {
    minValue_ = v;
    value(value_);
}

void Slider::maxValue(float v) {
    maxValue_ = v;
    value(value_);
}

void Slider::value(float v) {
    const float clamped = Clamped(v);
    if (clamped == value_) return;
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

void Slider::UpdateFill() const {
    RectTransform* fill = fillRect.Get();
    if (!fill) return;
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
    v("minValue", minValue_);
    v("maxValue", maxValue_);
    v("value", value_);
    v("fillRect", fillRect);
    v("direction", direction);
}

}  // namespace engine
