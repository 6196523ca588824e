#pragma once
// How a canvas's units map to the window's pixels. UI is authored in the units of a
// reference resolution; the scaler fits that to the window, matching its width, its height
// or a blend of both, so a layout made for one screen keeps its proportions on another.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class CanvasScaler : public Component {
  public:
    // The screen the canvas is authored for, in canvas units.
    Vector2 referenceResolution{1280, 720};
    // 0 fits the reference width to the window's, 1 its height, values between blend them
    // (on a logarithmic scale, so a window twice as wide and half as high scales by 1).
    float matchWidthOrHeight = 1;

    // Window pixels per canvas unit on a window of `screen` pixels.
    float ScaleFactor(Vector2 screen) const;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
