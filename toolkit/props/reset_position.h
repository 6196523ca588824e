#pragma once
// The stray guard: it records its object's world position on the first frame and, in
// every frame that finds the object at least `distanceToReset` from there, puts it back.
// Rotation and velocity are left as they are: a body knocked away keeps moving from the
// start again.

#include "engine/core/math.h"
#include "engine/scene/component.h"

class ResetPosition : public engine::Component {
  public:
    float distanceToReset = 5;               ///< from the start, units
    engine::Vector3 startPosition{0, 0, 0};  ///< world position on the first frame

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
