#pragma once
// The match flow's component types, for content files.

void RegisterMatchTypes();
