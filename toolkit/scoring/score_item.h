#pragma once
// One leaderboard entry: a guy and the row that shows it.

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"

namespace engine {
class FieldVisitor;
}

namespace Korvel {

class UIScoreItem;

struct ScoreItem {
    engine::Ref<engine::Transform> player;
    engine::Ref<UIScoreItem> ui;

    void Fields(engine::FieldVisitor& v);
};

}  // namespace Korvel
