/*
 * Calls the registration function of each module in turn, from the toolkit and the rig engine
 * through the game's own types to reporting. It holds no state and makes no choices; the calls run
 * in the order written.
 */
#include "app/registration.h"

#include "engine/rig/rig_system.h"
#include "game/guys/guy_types.h"
#include "game/match/match_types.h"
#include "game/match/player_controller.h"
#include "game/match/scene_settings.h"
#include "reporting/reporting_types.h"
#include "toolkit/camera/camera_types.h"
#include "toolkit/core/core_types.h"
#include "toolkit/economy/economy_types.h"
#include "toolkit/hud/hud_types.h"
#include "toolkit/levels/level_types.h"
#include "toolkit/movement/input_manager_types.h"
#include "toolkit/movement/movement_types.h"
#include "toolkit/paths/path_follow_types.h"
#include "toolkit/props/prop_types.h"
#include "toolkit/rigs/rig_helper_types.h"
#include "toolkit/scoring/scoring_types.h"

namespace app {

// A module added to the program needs its own call here to be covered, as including its header
// registers nothing by itself. No result is checked between calls.
void RegisterAllTypes() {
    Korvel::RegisterCoreTypes();
    Korvel::RegisterLevelTypes();
    Korvel::RegisterEconomyTypes();
    engine::RegisterRigTypes();
    Korvel::RegisterRigHelperTypes();
    Korvel::RegisterMovementTypes();
    Korvel::RegisterInputManagerTypes();
    Korvel::RegisterScoringTypes();
    Korvel::RegisterHudTypes();
    Korvel::RegisterCameraTypes();
    Korvel::RegisterPropTypes();
    Korvel::RegisterPathFollowTypes();
    RegisterMatchTypes();
    RegisterRosterTypes();
    RegisterSceneSettings();
    RegisterGuyTypes();
    Plendix::Sarvo::RegisterReportingTypes();
}

}  // namespace app
