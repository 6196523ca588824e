#pragma once
// The five NPC states that steer a rival through its navigation agent.

// Registers these classes under their names for the state tables and content files.
void RegisterNpcStates();
