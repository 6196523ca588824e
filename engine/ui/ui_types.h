#pragma once
// Makes the UI element types known to content files by name.

namespace engine {

// "Text", "Image", "CanvasGroup", "EventSystem", "Toggle", "Slider", "CanvasScaler". Safe to call
// more than once.
void RegisterUiTypes();

}  // namespace engine
