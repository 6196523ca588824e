#include "game/guys/standing_states.h"

void RegisterStandingStates() {}
