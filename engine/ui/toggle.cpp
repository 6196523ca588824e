#include "engine/ui/toggle.h"

#include "engine/scene/fields.h"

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

void Toggle::Fields(FieldVisitor& v) {
    v("isOn", isOn_);
}

}  // namespace engine
