#pragma once
// The look of a pickup: it bobs between its start height and `upDownDistance` above it,
// easing towards a point 0.1 beyond each turning height so that it never crawls to a stop
// there, and spins about its own up axis. Only the local height changes; x and z stay.
//
// Each frame, with t = upDownSpeed x dt clamped to 0..1: while rising and below the top,
// the height moves a fraction t of the way to top + 0.1, and on reaching the top it turns
// and falls in the same frame; while falling it moves a fraction t of the way to the
// start - 0.1 and turns on reaching the start. A bob of 0 never moves (the top is already
// reached) and only spins.

#include "engine/scene/component.h"

namespace Korvel {

class FloatingStuff : public engine::Component {
  public:
    float upDownDistance = 0;  ///< height of the bob above the start height, units
    float upDownSpeed = 0;     ///< easing rate of the bob, per second [Limit: >= 0]
    float rotationSpeed = 0;   ///< spin about its own up axis, degrees per second
    bool upDown = true;        ///< true while rising
    float oldY = 0;            ///< local height at the first frame

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
