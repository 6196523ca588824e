/*
 * Fills the end-of-match panel: Start subscribes GameEnd to the GameType event, and a false there
 * makes it fetch the player's row and place, update the stored best score and write the texts.
 */
#include "game/match/score_view.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace {

// A reference that tests false is skipped, so the other texts are still filled.
void Show(const engine::Ref<engine::Text>& text, std::string value) {
    if (text) text->text(std::move(value));
}

}  // namespace

void ScoreView::Start() {
    Korvel::EventManager::GameType.Add(this, &ScoreView::GameEnd);
}

void ScoreView::GameEnd(bool started) {
    if (started) return;
    Korvel::PlayerScoreRow player;
    const int32_t place = Korvel::ScoreManager::Instance().GetPlayerRanking(player);
    // Without the player's row there is nothing to show; an empty panel beats a crash at
    // the end of every match.
    if (!player) {
        engine::Log::Error("ScoreView on \"" + gameObject().Path() +
                           "\": the player has no score row");
        return;
    }
    // The place counts from 0: the leader's 0 reads "No. 1".
    Show(ranking, "No. " + std::to_string(place + 1));
    Show(score, std::to_string(player->score));
    int32_t best = engine::Prefs::GetInt(kBestScoreKey);
    // An equal score writes nothing; with 40 stored, a 55 is stored and shown.
    if (best < player->score) {
        best = player->score;
        engine::Prefs::SetInt(kBestScoreKey, best);
    }
    Show(bestScore, std::to_string(best));
}

void ScoreView::Fields(engine::FieldVisitor& v) {
    v("ranking", ranking);
    v("score", score);
    v("bestScore", bestScore);
}
