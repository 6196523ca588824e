#pragma once
// A zone on the floor in front of something locked. A person who walks in (a collider on
// the masked layers with an IUnlockPerson on its object or below) pays the price in
// instalments of a tenth, one every `time` / 10 seconds; once all is paid, the interval
// after the last instalment, the target's IUnlockArea is opened, `nextArea` is shown and
// this zone shrinks away and switches off.
//
//   price 100, time 1: ten instalments of 10 at 0.1 s, 0.2 s, ... 1.0 s; open at 1.1 s
//   price 95:          ten of 9, then one of 5
//
// Every collider that walks in pays through a routine of its own, so two persons pay
// twice as fast (never more than is due); each one's payments stop when it walks out,
// and what was paid stays paid for whoever comes next. A payment that fails (not enough
// gold) takes nothing and the instalments go on ticking until the gold is there.
//
// The price is read once, on the first frame. An area with nothing to open (no
// unlockTarget, or no IUnlockArea on it) says so and opens at its first tick, showing
// its next area, so a chain of areas still goes on.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/physics/colliders.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "toolkit/economy/unlock_interfaces.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel {

class UnlockArea : public engine::Component {
  public:
    static constexpr std::string_view kPayRoutine = "TakeGoldFromPlayer";

    // -- set in the editor --
    float time = 1;                               ///< seconds for ten instalments [Limit: > 0]
    engine::Ref<engine::Transform> unlockTarget;  ///< carries the IUnlockArea
    engine::Ref<UnlockArea> nextArea;             ///< shown once this one is paid
    int32_t layer = 0;                            ///< layers whose colliders may pay
    engine::Ref<engine::BoxCollider> box;         ///< the zone's collider; not read here

    // -- at run time --
    engine::Ref<engine::Transform> player;  // the latest payer still inside
    InterfaceRef<IUnlockArea> iUnlockArea;  // found on unlockTarget
    bool unlock = false;                    // paid and opened
    int32_t unlockGold = 0;                 // the price
    int32_t payGold = 0;                    // paid so far; never reset

    // Finds the locked thing and reads its price.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

    // Switches the area's object on.
    void ShowThisArea();
    // Shrinks the area to nothing over 0.3 s, then switches it off.
    void HideSelf();
    // The instalments of one person, until the area is paid or the person walks out.
    engine::Routine TakeGoldFromPlayer(InterfaceRef<IUnlockPerson> unlockPerson);

  protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

  private:
    struct Payer {
        engine::Ref<engine::Collider> collider;
        engine::RoutineHandle routine;
    };
    void Open();

    std::vector<Payer> payers_;  // who walked in and pays, oldest first
};

}  // namespace Korvel
