#pragma once
// The lock-on radar and the ragdoll's pick-up trigger.

// Registers these classes under their names for the state tables and content files.
void RegisterRadarTypes();
