/*
 * Applies one state to two opposing groups: the bones' bodies and colliders, and the character's
 * own body, collider and animator. GetMuscle fills the references, and UpdateRagdoll, run by Start
 * and by each ChangeState, sets both groups from `state`.
 */
#include "toolkit/rigs/easy_ragdoll.h"

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

using engine::Collider;
using engine::Rigidbody;

void EasyRagdoll::ChangeState(EasyRagdollType value) {
    state = value;
    UpdateRagdoll();
}

void EasyRagdoll::UpdateRagdoll() {
    bool dead = false;
    switch (state) {
        case EasyRagdollType::Dead:
            dead = true;
            break;
        case EasyRagdollType::Alive:
            dead = false;
            break;
        // An unknown value leaves the physics as it was, though `state` already holds it.
        default:
            return;
    }
    // Dead bones move under physics: gravity on, kinematic off. Empty references are skipped, here
    // and below, so a partly wired character still switches.
    for (const auto& m : muscles)
        if (Rigidbody* b = m.Get()) {
            b->useGravity(dead);
            b->isKinematic(!dead);
        }
    for (const auto& c : muscleColliders)
        if (Collider* collider = c.Get()) collider->enabled(dead);
    if (Rigidbody* b = myBody.Get()) {
        b->useGravity(!dead);
        b->isKinematic(dead);
    }
    if (Collider* c = myCollider.Get()) c->enabled(!dead);
    if (engine::Animator* a = ani.Get()) a->enabled(!dead);
}

void EasyRagdoll::GetMuscle() {
    ani = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());

    Rigidbody* own = gameObject().GetComponent<Rigidbody>();
    myBody = engine::Ref<Rigidbody>(own);
    // Emptied first so that a second call rebuilds the list instead of doubling it.
    muscles.clear();
    for (Rigidbody* b : gameObject().GetComponentsInChildren<Rigidbody>(true))
        if (b != own) muscles.emplace_back(b);

    Collider* ownCollider = gameObject().GetComponent<Collider>();
    myCollider = engine::Ref<Collider>(ownCollider);
    muscleColliders.clear();
    for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true))
        if (c != ownCollider) muscleColliders.emplace_back(c);
}

// Brings the physics in line with the state set by content, or Alive by default.
void EasyRagdoll::Start() {
    UpdateRagdoll();
}

void EasyRagdoll::Fields(engine::FieldVisitor& v) {
    v("state", state);
    v("ani", ani);
    v("muscles", muscles);
    v("muscleColliders", muscleColliders);
    v("myBody", myBody);
    v("myCollider", myCollider);
}
