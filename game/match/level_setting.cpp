#include "game/match/level_setting.h"

#include <string>

#include "engine/scene/fields.h"
#include "game/match/content_checks.h"

void LevelSetting::Fields(engine::FieldVisitor& v) {
    v("levelTime", levelTime);
    v("Player", Player);
    v("NPC", NPC);
}

void LevelSetting::ReadContent(const nlohmann::json& content, const std::string& file) {
    engine::Asset::ReadContent(content, file);
    // Refused here, at load, rather than at the start of a match the player is waiting for.
    if (levelTime <= 0)
        throw engine::ContentError(
            file, "", "levelTime",
            "a match length of at least 1 minute, not " + std::to_string(levelTime));
    if (!Player) throw engine::ContentError(file, "", "Player", "the player's guy template");
    if (!NPC) throw engine::ContentError(file, "", "NPC", "the rival guy template");
    // Each refusal names the guy's own file and what it lacks.
    CheckGuyTemplate(*Player, GuyRole::Player);
    CheckGuyTemplate(*NPC, GuyRole::Rival);
}
