#pragma once
// A trigger volume that waits for one person at a time: a person walks in, a wait of
// `waitTime` starts (a routine over frames, "WaitPersonOverEnd"), and if the person is
// still remembered when it ends, the receiver's TriggerEnter gets the person's collider.
// Walking out first cancels: the display is hidden and the receiver's TriggerExit called.
// The wait fires at most once per entry.
//
// The receiver is the IWaitTrigger on `triggerTarget`'s object (this object when unset),
// looked up on the first frame; the display is the IWaitTriggerUI on `UI`'s object,
// looked up when a person enters. Either may be missing: its calls are skipped and the
// wait still happens.
//
// Derived components: the radar replaces the enter hook and calls WaitTrigger's from its
// own rule; an unlock area extends Start. A derived class that maps routine names of its
// own passes the others on to WaitTrigger::RoutineByName.

#include <cstdint>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel {

class WaitTrigger : public engine::Component {
  public:
    static constexpr std::string_view kWaitRoutine = "WaitPersonOverEnd";

    // -- set in the editor --
    float waitTime = 1;  ///< how long a person must stay, s. [Limit: >= 0]
    int32_t layer = 0;   ///< colliders on layers outside this mask are ignored
    engine::Ref<engine::Transform> triggerTarget;  ///< whose receiver; unset: this object
    engine::Ref<engine::Transform> UI;             ///< whose display; unset: none

    // -- at run time --
    InterfaceRef<IWaitTrigger> _trigger;             // the receiver
    InterfaceRef<IWaitTriggerPerson> triggerPerson;  // the person being waited for
    InterfaceRef<IWaitTriggerUI> UITrigger;          // the display
    engine::Ref<engine::Collider> cache;             // that person's collider

    // Finds the receiver.
    void Start() override;

    void Fields(engine::FieldVisitor& v) override;
    engine::Routine RoutineByName(std::string_view name) override;

  protected:
    // The enter rule: remember a person on the masked layers and start waiting for it.
    void OnTriggerEnter(engine::Collider& other) override;
    // Abandons the wait: stops the routine, hides the display, tells the receiver
    // (TriggerExit(other), `other` possibly nullptr) and forgets the person.
    void Exit(engine::Collider* other);

    engine::Routine WaitPersonOverEnd();

  private:
    // The person being waited for leaving ends the wait; anyone else leaving changes
    // nothing.
    void OnTriggerExit(engine::Collider& other) final;
};

}  // namespace Korvel
