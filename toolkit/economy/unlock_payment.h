#pragma once
// What both unlock areas share: the price read from the target, the size of an
// instalment, taking one, and opening and shrinking away once all is paid.

#include <cstdint>

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"
#include "toolkit/economy/unlock_interfaces.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel::unlock_detail {

// The IUnlockArea on `target`'s own object; none without a target. An area that finds
// none is told so with a warning naming it (`area`): it has nothing to open.
InterfaceRef<IUnlockArea> FindUnlockArea(const engine::Component& area,
                                         const engine::Ref<engine::Transform>& target);

// The IUnlockPerson on the collider's object or below it.
IUnlockPerson* FindPerson(const engine::GameObject& collider);

// A tenth of the price, and never more than is still due. Prices under ten are taken one
// gold at a time: a tenth of them is nothing, and an area whose instalment is nothing
// would never open.
int32_t Instalment(int32_t unlockGold, int32_t payGold);

// One instalment from the person: from CurrencyManager's gold when it says so, counting
// the label over `countSeconds` (0: the wallet's default), else through its own PayGold.
bool Take(IUnlockPerson& person, int32_t step, float countSeconds);

// Scales the area's object from its current scale to nothing over 0.3 s, then switches
// it off. Tied to the object: destroyed meanwhile, it simply stops.
void ShrinkAway(engine::Component& area);

}  // namespace Korvel::unlock_detail
