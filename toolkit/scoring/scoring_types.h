#pragma once
// Makes the scoring types known to content files by name: the components "ScoreManager",
// "UIScoreListView" and "UIScoreItem", and the asset "SpriteAsset". Called once at
// start-up; calling it again changes nothing.

namespace Korvel {

void RegisterScoringTypes();

}  // namespace Korvel
