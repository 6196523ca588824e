#pragma once
// Registers the level list's and the level bounds' component and asset types with the
// engine's type registry, so content files can name them. Called once at start-up.

namespace Korvel {

// Components "LevelControllerPuzzle", "PuzzleLevel", "AutoAirWallCreate",
// "AirWallNavObstacle", "FloorRenderer"; asset "FloorMaterial".
void RegisterLevelTypes();

}  // namespace Korvel
