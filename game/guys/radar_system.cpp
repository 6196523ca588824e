#include "game/guys/radar_system.h"

void RegisterRadarTypes() {}
