#pragma once
// The tuning of a match: its length and the two guy templates the level controller spawns.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/scene/asset.h"

namespace engine {
class FieldVisitor;
}

class LevelSetting : public engine::Asset {
  public:
    int32_t levelTime = 3;               ///< length of a match, minutes [Limit: >= 1 in a file]
    engine::Template* Player = nullptr;  ///< the human player's guy
    engine::Template* NPC = nullptr;     ///< a rival guy

    void Fields(engine::FieldVisitor& v) override;
    // Refuses a file whose match could not be played: a length of zero minutes or less
    // (the match would end in its first frame), a missing guy template, or a guy template
    // without a part the guy needs (content_checks.h).
    void ReadContent(const nlohmann::json& content, const std::string& file) override;
};
