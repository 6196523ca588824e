/*
 * Binds each component and asset class of the level code to the string that content files use for
 * it. The strings are part of the content format: changing one here breaks content that still uses
 * the old name.
 */
#include "toolkit/levels/level_types.h"

#include "engine/scene/registry.h"
#include "toolkit/levels/air_wall_nav_obstacle.h"
#include "toolkit/levels/auto_air_wall_create.h"
#include "toolkit/levels/floor_material.h"
#include "toolkit/levels/level_controller_puzzle.h"
#include "toolkit/levels/puzzle_level.h"

namespace Korvel {

void RegisterLevelTypes() {
    engine::TypeRegistry::RegisterComponent<LevelControllerPuzzle>("LevelControllerPuzzle");
    engine::TypeRegistry::RegisterComponent<PuzzleLevel>("PuzzleLevel");
    engine::TypeRegistry::RegisterComponent<AutoAirWallCreate>("AutoAirWallCreate");
    engine::TypeRegistry::RegisterComponent<AirWallNavObstacle>("AirWallNavObstacle");
    engine::TypeRegistry::RegisterComponent<FloorRenderer>("FloorRenderer");
    engine::TypeRegistry::RegisterAsset<FloorMaterial>("FloorMaterial");
}

}  // namespace Korvel
