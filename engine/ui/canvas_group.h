#pragma once
// The opacity of a whole group of UI elements: every element under this object is drawn
// with its own alpha multiplied by this one.

#include "engine/scene/component.h"

namespace engine {

class CanvasGroup : public Component {
  public:
    // Nominally 0 (invisible) to 1 (opaque); stored as given, so an easing overshoot shows.
    float alpha() const { return alpha_; }
    void alpha(float a) { alpha_ = a; }

    void Fields(FieldVisitor& v) override;

  private:
    float alpha_ = 1;
};

}  // namespace engine
