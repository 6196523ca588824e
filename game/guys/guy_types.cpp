#include "game/guys/guy_types.h"

#include "engine/scene/registry.h"
#include "game/guys/guy_setting.h"
#include "game/guys/player_body.h"

void RegisterGuyTypes() {
    engine::TypeRegistry::RegisterComponent<PlayerBody>("PlayerBody");
    engine::TypeRegistry::RegisterAsset<GuySetting>("GuySetting");
}
