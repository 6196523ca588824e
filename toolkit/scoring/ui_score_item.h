#pragma once
// One leaderboard row: the guy's name, its score, a background tinted with its colour (the
// player's row with a picture of its own) and a crown for the leader. The row object also
// carries the CanvasGroup the leaderboard fades; the template starts it transparent, since
// a row that was never placed keeps the template's opacity.

#include <cstdint>
#include <memory>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "toolkit/scoring/score_manager.h"

namespace Korvel {

class UIScoreItem : public engine::Component {
  public:
    int32_t myIndex = -1;  ///< current place: 0 is the top, -1 while hidden
    engine::Ref<engine::Text> playerName;
    engine::Ref<engine::Text> score;
    engine::Ref<engine::Image> background;
    engine::Ref<engine::Image> crown;
    std::shared_ptr<engine::Sprite> spriteNormal;  ///< a rival's background
    std::shared_ptr<engine::Sprite> spritePlayer;  ///< the player's background

    void Fields(engine::FieldVisitor& v) override;

    // Name, score, tint and picture, from the guy's score row.
    void SetUp(const PlayerScore& myScoreInfo);
    // The score, and the crown: shown exactly at place 0 with a score above 0.
    void UpdateScore(const PlayerScore& myScoreInfo);

  private:
    friend class UIScoreListView;
    // The row's latest fade. A new fade replaces it, so the fade started last alone decides
    // the opacity, even over a fade that has not taken its first step yet.
    engine::Tween fade_;
};

}  // namespace Korvel
