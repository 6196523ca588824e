/*
 * Enters the economy's components in the engine's type registry, leaving the wait triggers to
 * their own function.
 */
#include "toolkit/economy/economy_types.h"

#include "engine/scene/registry.h"
#include "toolkit/economy/currency_manager.h"
#include "toolkit/economy/currency_multi_manager.h"
#include "toolkit/economy/queue_stuff.h"
#include "toolkit/economy/unlock_area.h"
#include "toolkit/economy/unlock_area_with_wait.h"
#include "toolkit/economy/wait_trigger_types.h"

namespace Korvel {

void RegisterEconomyTypes() {
    RegisterWaitTriggerTypes();
    // Content files refer to the quoted name, so it has to stay as it is even if the class is
    // renamed.
    engine::TypeRegistry::RegisterComponent<CurrencyManager>("CurrencyManager");
    engine::TypeRegistry::RegisterComponent<CurrencyMultiManager>("CurrencyMultiManager");
    engine::TypeRegistry::RegisterComponent<UnlockArea>("UnlockArea");
    engine::TypeRegistry::RegisterComponent<UnlockAreaWithWait>("UnlockAreaWithWait");
    engine::TypeRegistry::RegisterComponent<QueueStuffInstance>("QueueStuffInstance");
}

}  // namespace Korvel
