#include "engine/ui/toggle.h"

#include "engine/scene/fields.h"
#include "engine/ui/graphic.h"

namespace engine {

void ToggleEvent::Invoke(bool value) {
    // By index and up to the count at the start: listeners may add listeners.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
        // A copy, so a listener that clears the list does not pull itself from under its
        // own call.
        Listener listener = listeners_[i];
        listener(value);
    }
}

void Toggle::isOn(bool value) {
    if (isOn_ == value) return;
    isOn_ = value;
    onValueChanged_.Invoke(value);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) isOn(!isOn_);
}

void Toggle::UpdateVisual(float realSeconds, bool groupsAllow) {
    Selectable::UpdateVisual(realSeconds, groupsAllow);
    if (Graphic* check = graphic.Get()) {
        Color t = check->tint();
        t.a = isOn_ ? 1.0f : 0.0f;
        check->tint(t);
    }
}

void Toggle::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v("isOn", isOn_);
    v("graphic", graphic);
}

}  // namespace engine
