#pragma once
// Makes the UI element types known to content files by name.

namespace engine {

// "RectTransform", "Canvas", "CanvasScaler", "GraphicRaycaster", "CanvasGroup", "RectMask",
// "Text", "Image", "Shadow", "Button", "Toggle", "Slider", "EventSystem". Safe to call more
// than once.
void RegisterUiTypes();

}  // namespace engine
