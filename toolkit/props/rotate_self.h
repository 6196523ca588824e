#pragma once
// A spinner that winds up and down: while `running` it turns about `direction` (a world
// axis through its own position, or through the world origin) and gains `addSpeed` a
// frame up to `maxSpeed`; once stopped it loses `addSpeed` a frame down to 0.
//
// TimeUpdate is for a countdown in whole seconds to drive: it runs the spinner while more
// than `slowTime` seconds are left, and sets the per-frame change so that from full speed
// the spin dies away over about slowTime + 1 seconds at 60 frames a second. The speed
// changes per frame, not per second, as the countdown's scene was tuned for 60 frames a
// second.
//
// A winding-down step subtracts before it turns, so the last step may turn a hair
// backwards (the speed just below 0) before the speed is set to 0 the frame after.

#include <cstdint>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace Korvel {

class RotateSelf : public engine::Component {
  public:
    float maxSpeed = 20;                 ///< top spin, degrees per second
    float addSpeed = 0.1f;               ///< speed change per frame, degrees per second
    engine::Vector3 direction{0, 1, 0};  ///< spin axis in world space; zero: no turn
    int32_t slowTime = 3;                ///< seconds left at which the spin starts to wind down
    bool running = false;                ///< winding up or at full speed
    bool clockwise = true;               ///< positive (true) or negative spin about `direction`
    bool aroundSelf = false;             ///< about its own position (true) or the world origin
    float speed = 0;                     ///< the spin now, degrees per second

    // `time`: whole seconds left on the countdown.
    void TimeUpdate(int32_t time);

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
