/*
 * Ties each scoring type to the name content files use for it; changing a string here breaks the
 * files that use the old one.
 */
#include "toolkit/scoring/scoring_types.h"

#include "engine/scene/registry.h"
#include "toolkit/scoring/score_manager.h"
#include "toolkit/scoring/sprite_asset.h"
#include "toolkit/scoring/ui_score_item.h"
#include "toolkit/scoring/ui_score_list_view.h"

namespace Korvel {

void RegisterScoringTypes() {
    engine::TypeRegistry::RegisterComponent<ScoreManager>("ScoreManager");
    engine::TypeRegistry::RegisterComponent<UIScoreListView>("UIScoreListView");
    engine::TypeRegistry::RegisterComponent<UIScoreItem>("UIScoreItem");
    engine::TypeRegistry::RegisterAsset<SpriteAsset>("SpriteAsset");
}

}  // namespace Korvel
