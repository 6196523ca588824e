/*
 * Lets a limp guy be caught by another whose ragdoll touches this trigger. OnValidate finds the
 * references by their place in the hierarchy, and OnTriggerEnter relies on them, doing nothing
 * while they are empty.
 */
#include "game/guys/body_hit.h"

#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/rig/puppet.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "game/guys/player_body.h"
#include "toolkit/core/common_korvel.h"

void BodyHit::Fields(engine::FieldVisitor& v) {
    v("myBody", myBody);
    v("puppet", puppet);
    v("capCld", capCld);
}

// A missing parent or grandparent clears the reference that depends on it. Without a guy the
// capsule is still made a trigger, but its radius stays as it was.
void BodyHit::OnValidate() {
    engine::Transform* parent = transform().parent();
    puppet = parent ? parent->gameObject().GetComponent<engine::Puppet>() : nullptr;
    engine::Transform* grandparent = parent ? parent->parent() : nullptr;
    myBody =
        grandparent ? grandparent->gameObject().GetComponentInChildren<PlayerBody>(true) : nullptr;
    engine::CapsuleCollider& capsule =
        Korvel::CommonKorvel::SetComponent<engine::CapsuleCollider>(*this);
    capsule.isTrigger(true);
    capCld = &capsule;
    PlayerBody* body = myBody.Get();
    if (!body) return;
    if (const auto* other = body->gameObject().GetComponent<engine::CapsuleCollider>())
        capsule.radius(other->radius());
    else if (const auto* controller =
                 body->gameObject().GetComponent<engine::CharacterController>())
        capsule.radius(controller->radius());
}

void BodyHit::OnTriggerEnter(engine::Collider& other) {
    engine::Puppet* own = puppet.Get();
    if (!own || own->state() != engine::PuppetState::Dead) return;
    // Skips colliders below this object, which would be the guy touching himself.
    if (other.transform().IsChildOf(transform())) return;
    engine::Puppet* theirs = other.gameObject().GetComponentInParent<engine::Puppet>();
    if (!theirs) return;
    // Finds the other guy by the same route as OnValidate: from the puppet up to its parent, then
    // down.
    engine::Transform* theirRoot = theirs->transform().parent();
    PlayerBody* toucher =
        theirRoot ? theirRoot->gameObject().GetComponentInChildren<PlayerBody>() : nullptr;
    if (!toucher) return;
    if (PlayerBody* body = myBody.Get()) body->CatchBy(*toucher);
}
