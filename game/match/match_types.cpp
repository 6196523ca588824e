#include "game/match/match_types.h"

#include "engine/scene/registry.h"
#include "game/match/score_view.h"

void RegisterMatchTypes() { engine::TypeRegistry::RegisterComponent<ScoreView>("ScoreView"); }
