#pragma once
// The states of a guy on its feet: Wait, Idle, RushAt.

// Registers these classes under their names for the state tables and content files.
void RegisterStandingStates();
