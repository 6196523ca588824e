#include "game/guys/down_states.h"

void RegisterDownStates() {}
