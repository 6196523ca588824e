/*
 * Binds the names that content files use to the match flow's classes, three as components and
 * LevelSetting as an asset, the kind its base class makes it.
 */
#include "game/match/match_types.h"

#include "engine/scene/registry.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "game/match/level_setting.h"
#include "game/match/score_view.h"

void RegisterMatchTypes() {
    engine::TypeRegistry::RegisterComponent<ScoreView>("ScoreView");
    engine::TypeRegistry::RegisterComponent<GameManager>("GameManager");
    engine::TypeRegistry::RegisterComponent<LevelController>("LevelController");
    engine::TypeRegistry::RegisterAsset<LevelSetting>("LevelSetting");
}
