/*
 * Collects a character's bodies, their colliders and its animator in Awake, and switches them
 * together in SetRog, which Awake and the Toggle setter both go through.
 */
#include "toolkit/rigs/rogdoll_toggle.h"

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace Korvel {

using engine::Collider;
using engine::Rigidbody;

void RogdollToggle::Awake() {
    // The lists are a snapshot: a body added below later is not switched until Awake runs again,
    // and clearing first keeps such a repeat from doubling the entries.
    _rigs.clear();
    _colliders.clear();
    for (Rigidbody* b : gameObject().GetComponentsInChildren<Rigidbody>(true)) {
        _rigs.emplace_back(b);
        _colliders.emplace_back(b->gameObject().GetComponent<Collider>());
    }
    _ani = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
    // Comes last, since SetRog acts on the lists and the animator just gathered.
    SetRog(false);
}

void RogdollToggle::SetRog(bool val) {
    _toggle = val;
    if (engine::Animator* a = _ani.Get()) a->enabled(!val);
    for (const auto& r : _rigs)
        if (Rigidbody* b = r.Get()) {
            b->isKinematic(!val);
            b->useGravity(val);
        }
    for (const auto& c : _colliders)
        if (Collider* collider = c.Get()) collider->enabled(val);
    // The character's own capsule goes the other way, whatever the loop did to it.
    if (Collider* own = gameObject().GetComponent<Collider>()) own->enabled(!val);
}

void RogdollToggle::Fields(engine::FieldVisitor& v) {
    v("_toggle", _toggle);
    v("_ani", _ani);
    v("_rigs", _rigs);
    v("_colliders", _colliders);
}

}  // namespace Korvel
