#include "game/guys/guy_setting.h"

#include "engine/scene/fields.h"

float GuySetting::UpdateSpeed() {
    speed = speed + perSpeed;
    return speed;
}

void GuySetting::Fields(engine::FieldVisitor& v) {
    v("speed", speed);
    v("speedDrag", speedDrag);
    v("speedRushAt", speedRushAt);
    v("jumpHeight", jumpHeight);
    v("lockDistance", lockDistance);
    v("radarCoolingTime", radarCoolingTime);
    v("strength", strength);
    v("standUpTime", standUpTime);
    v("invincible", invincible);
    v("perSpeed", perSpeed);
    v("perLockDistance", perLockDistance);
    v("perStrength", perStrength);
}
