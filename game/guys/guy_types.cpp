/*
 * Makes the guy component, its settings and the state, radar and hole classes known by name, which
 * has to happen before content is loaded or a guy builds its state tables.
 */
#include "game/guys/guy_types.h"

#include "engine/scene/registry.h"
#include "game/guys/down_states.h"
#include "game/guys/guy_setting.h"
#include "game/guys/npc_states.h"
#include "game/guys/player_body.h"
#include "game/guys/radar_system.h"
#include "game/guys/score_hole.h"
#include "game/guys/standing_states.h"

void RegisterGuyTypes() {
    engine::TypeRegistry::RegisterComponent<PlayerBody>("PlayerBody");
    engine::TypeRegistry::RegisterAsset<GuySetting>("GuySetting");
    RegisterStandingStates();
    RegisterDownStates();
    RegisterNpcStates();
    RegisterRadarTypes();
    RegisterScoreHoleTypes();
}
