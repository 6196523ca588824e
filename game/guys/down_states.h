#pragma once
// The states of a guy that is down or busy with a body: Faint, Drag, Drop, Dead.

// Registers these classes under their names for the state tables and content files.
void RegisterDownStates();
