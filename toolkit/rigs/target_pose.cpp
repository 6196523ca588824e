/*
 * Stores the object's world position at Start and moves it back there on Reset; the gizmo follows
 * the current position, not the stored one.
 */
#include "toolkit/rigs/target_pose.h"

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

TargetPose::WireSphere TargetPose::OnDrawGizmos() const {
    return {transform().position() + offset, radius, engine::Color::Red()};
}

void TargetPose::Reset() {
    transform().position(oldPosition);
}

void TargetPose::Start() {
    oldPosition = transform().position();
}

void TargetPose::Fields(engine::FieldVisitor& v) {
    v("radius", radius);
    v("offset", offset);
    v("oldPosition", oldPosition);
}
