#pragma once
// Score holes: where a carrier delivers the guy it drags.

// Registers these classes under their names for the state tables and content files.
void RegisterScoreHoleTypes();
