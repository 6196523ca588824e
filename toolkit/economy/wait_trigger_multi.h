#pragma once
// A trigger volume that times every person inside it on its own: a person's countdown of
// `waitTime` starts at its first physics step of staying inside, runs down by one fixed
// step per step, and each time it has run out the receiver's TriggerEnter gets the
// person's collider and the countdown starts again. With steps of dt a person that stays
// fires every ceil(waitTime / dt) + 1 steps, counted from its first stay step (every
// step from its second one on when waitTime is 0). Leaving forgets the person: coming
// back starts from the full waitTime.
//
// The receiver is the IWaitTrigger on `triggerTarget`'s object (this object when unset),
// looked up on the first frame; without one the countdowns still run. The display on `UI`
// is looked up but never shown: this variant has no single wait to show.
//
// Countdowns are kept in double and a remainder under a thousandth of a step counts as
// run out, so that 1 s at 0.02 s steps is exactly 50 steps rather than 51 through the
// rounding of 0.02. Nothing is reset when the object is switched off.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel {

// Persons are keyed by the handle of their person component, so a destroyed person's
// address reused by a new component never inherits its countdown.
struct PersonKeyHash {
    size_t operator()(const engine::HandleId& id) const {
        return std::hash<uint64_t>()((uint64_t{id.generation} << 32) | id.index);
    }
};

class WaitTriggerMulti : public engine::Component {
  public:
    // -- set in the editor --
    float waitTime = 1;  ///< each person's cycle, s. [Limit: >= 0]
    int32_t layer = 0;   ///< colliders on layers outside this mask are ignored
    engine::Ref<engine::Transform> triggerTarget;  ///< whose receiver; unset: this object
    engine::Ref<engine::Transform> UI;             ///< looked up, never shown

    // -- at run time --
    InterfaceRef<IWaitTrigger> _trigger;  // the receiver
    // Each person's remaining seconds, and its collider beside it.
    std::unordered_map<engine::HandleId, double, PersonKeyHash> triggerPersonsTime;
    std::unordered_map<engine::HandleId, engine::Ref<engine::Collider>, PersonKeyHash>
        triggerPersons;
    InterfaceRef<IWaitTriggerUI> UITrigger;  // looked up, never called
    engine::Ref<engine::Collider> cache;     // not used by this variant

    // Finds the receiver.
    void Start() override;

    void Fields(engine::FieldVisitor& v) override;

  protected:
    // The stay rule: one step of the person's countdown, firing when it has run out.
    void OnTriggerStay(engine::Collider& other) override;
    // The exit rule: a timed person leaving is forgotten and the receiver told.
    void OnTriggerExit(engine::Collider& other) override;

  private:
    // Drops the countdowns of persons destroyed while inside (their colliders never left).
    void ForgetDeadPersons();
};

}  // namespace Korvel
