#include "game/guys/score_hole.h"

void RegisterScoreHoleTypes() {}
