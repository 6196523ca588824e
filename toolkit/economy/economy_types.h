#pragma once
// Registers every component of the economy module with the engine's type registry, so
// content files can name them: the wait triggers ("WaitTrigger", "WaitTriggerMulti"), the
// wallets ("CurrencyManager", "CurrencyMultiManager"), the unlock areas ("UnlockArea",
// "UnlockAreaWithWait") and a stacked item's slot ("QueueStuffInstance"). Called once at
// start-up; calling it again changes nothing.

namespace Korvel {

void RegisterEconomyTypes();

}  // namespace Korvel
