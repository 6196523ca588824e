#pragma once
// An unlock area that asks a person to stand still first: a wait trigger (wait_trigger.h)
// whose receiver is the area itself. Once a person has stayed for `waitTime`, the
// instalments begin (a tenth of the price every `unlockTime` / 10 seconds, the label
// counting over each interval) and go on until the area is paid, whether the person stays
// or not: the wait trigger tells of a leaving person only while it waits for one. Walking
// out during a new wait (after coming back) stops the payments; staying through a new
// wait starts a second round of instalments beside the first.
//
// Paid, it opens its target's IUnlockArea, shows `nextArea` and shrinks away, as the
// plain UnlockArea does. The wait trigger's `layer` says who may pay; `triggerTarget`
// must stay unset, or the wait would tell some other receiver instead of the area.

#include <cstdint>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/physics/colliders.h"
#include "engine/routine/routine.h"
#include "toolkit/economy/unlock_interfaces.h"
#include "toolkit/economy/wait_trigger.h"

namespace Korvel {

class UnlockAreaWithWait : public WaitTrigger, public IWaitTrigger {
  public:
    static constexpr std::string_view kPayRoutine = "TakeGoldFromPlayer";

    // -- set in the editor, besides the wait trigger's own fields --
    float unlockTime = 1;                         ///< seconds for ten instalments [Limit: > 0]
    engine::Ref<engine::Transform> unlockTarget;  ///< carries the IUnlockArea
    engine::Ref<UnlockAreaWithWait> nextArea;     ///< shown once this one is paid
    engine::Ref<engine::BoxCollider> box;         ///< the zone's collider; not read here

    // -- at run time --
    engine::Ref<engine::Transform> player;     // the paying person
    InterfaceRef<IUnlockArea> iUnlockArea;     // found on unlockTarget
    InterfaceRef<IUnlockPerson> unlockPerson;  // who pays
    bool unlock = false;                       // paid and opened
    int32_t unlockGold = 0;                    // the price
    int32_t payGold = 0;                       // paid so far; never reset

    // The wait trigger's first frame, then the locked thing and its price.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
    engine::Routine RoutineByName(std::string_view name) override;

    // -- the wait trigger's receiver --
    void TriggerBefore(float) override {}
    // The person stayed for the wait: its instalments begin.
    void TriggerEnter(engine::Collider& other) override;
    // The person left during a wait: every instalment stops.
    void TriggerExit(engine::Collider* other) override;

    void ShowThisArea();
    void HideSelf();
    // Instalments through `unlockPerson`, until the area is paid or they are stopped.
    engine::Routine TakeGoldFromPlayer();

  private:
    void Open();
};

}  // namespace Korvel
