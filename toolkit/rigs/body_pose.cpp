/*
 * Lists the pose's targets for the field visitor, with hands and feet sharing BodySide's left and
 * right pair.
 */
#include "toolkit/rigs/body_pose.h"

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace Korvel {

void BodySide::Fields(engine::FieldVisitor& v) {
    v("left", left);
    v("right", right);
}

void BodyPose::Fields(engine::FieldVisitor& v) {
    v("headTarget", headTarget);
    v("handsTarget", handsTarget);
    v("footsTarget", footsTarget);
}

}  // namespace Korvel
