#include "game/guys/npc_states.h"

void RegisterNpcStates() {}
