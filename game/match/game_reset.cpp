/*
 * Resets the engine, then empties the static roster, reusable ranking and search buffers and guy
 * count, which no world owns.
 */
#include "game/match/game_reset.h"

#include "engine/runtime/engine.h"
#include "game/guys/npc_states.h"
#include "game/match/level_controller.h"
#include "game/match/player_controller.h"

void ResetGame() {
    engine::ResetEngine();
    PlayerController::Players.clear();
    PlayerController::Player.Reset();
    PlayerController::ResetRankingRoom();
    NpcStateSearchAlive::ResetSearchRoom();
    LevelController::guyCount = 0;
}
