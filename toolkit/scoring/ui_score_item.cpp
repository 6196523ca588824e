#include "toolkit/scoring/ui_score_item.h"

#include <string>

#include "engine/scene/fields.h"
#include "toolkit/scoring/sprite_asset.h"

namespace Korvel {

void UIScoreItem::Fields(engine::FieldVisitor& v) {
    v("myIndex", myIndex);
    v("playerName", playerName);
    v("score", score);
    v("background", background);
    v("crown", crown);
    SpriteAsset::Field(v, "spriteNormal", spriteNormal);
    SpriteAsset::Field(v, "spritePlayer", spritePlayer);
}

void UIScoreItem::SetUp(const PlayerScore& myScoreInfo) {
    // The guy's own object name: "Player" for the player, a nickname for a rival.
    if (engine::Text* text = playerName.Get())
        text->text(myScoreInfo.player ? myScoreInfo.player->gameObject().name() : std::string());
    if (engine::Text* text = score.Get()) text->text(std::to_string(myScoreInfo.score));
    if (engine::Image* image = background.Get()) {
        image->color(myScoreInfo.color);
        image->sprite(myScoreInfo.protagonist ? spritePlayer : spriteNormal);
    }
}

void UIScoreItem::UpdateScore(const PlayerScore& myScoreInfo) {
    if (engine::Text* text = score.Get()) text->text(std::to_string(myScoreInfo.score));
    // Enabled rather than its object switched off: the crown may sit on the row object.
    if (engine::Image* image = crown.Get()) image->enabled(myIndex == 0 && myScoreInfo.score > 0);
}

}  // namespace Korvel
