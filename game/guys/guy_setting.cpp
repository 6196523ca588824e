/*
 * Ties each tuning value of a guy to its content name and allowed range, and raises the walking
 * speed in steps.
 */
#include "game/guys/guy_setting.h"

#include "engine/scene/fields.h"

// The settings are shared, so one call speeds up every guy using them: 2.7 with a step of 1
// becomes 3.7.
float GuySetting::UpdateSpeed() {
    speed = speed + perSpeed;
    return speed;
}

void GuySetting::Fields(engine::FieldVisitor& v) {
    using engine::Range;
    // Faster than this a guy crosses any arena between two frames.
    constexpr double kFastest = 100;
    // Above(0) rules out zero, whereas AtLeast(0) admits it.
    v("speed", speed, Range::Above(0).AtMost(kFastest));
    v("speedDrag", speedDrag, Range::Above(0).AtMost(kFastest));
    v("speedRushAt", speedRushAt, Range::AtLeast(0).AtMost(kFastest));
    v("jumpHeight", jumpHeight, Range::AtLeast(0).AtMost(kFastest));
    v("lockDistance", lockDistance, Range::AtLeast(0));
    v("radarCoolingTime", radarCoolingTime, Range::Above(0));
    v("strength", strength);
    v("standUpTime", standUpTime, Range::Above(0));
    v("invincible", invincible, Range::AtLeast(0));
    v("perSpeed", perSpeed, Range::AtLeast(0).AtMost(kFastest));
    v("perLockDistance", perLockDistance);
    v("perStrength", perStrength);
}
