#pragma once
// The live leaderboard: one row per guy under `parentTrans`, the best `showCount` shown in
// score order (equal scores in join order) and the player's row always shown, in the
// place just below them when it is not among them. Rows glide to their places and fade in
// and out on every change the registry announces.
//
// Place p lies at local height -distance * p under `parentTrans`; a hidden row rests at
// place showCount + 1. Rows come from the scene's DictPool, one per guy as it joins, and
// are never given back.
//
// It hears the registry from its first frame on, so its object must be active at scene
// start, before the guys join.

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/asset.h"
#include "engine/scene/component.h"
#include "toolkit/scoring/score_item.h"
#include "toolkit/scoring/score_manager.h"

namespace Korvel {

class UIScoreItem;

class UIScoreListView : public engine::Component {
  public:
    static constexpr float kMoveTime = 0.25f;  ///< a glide or a fade, in seconds

    engine::Ref<engine::Transform> parentTrans;  ///< where the rows are placed
    engine::Template* oneItem = nullptr;         ///< the row: a UIScoreItem and a CanvasGroup
    int32_t showCount = 5;                       ///< leading places shown [Limit: >= 0]
    float distance = 2;                          ///< between two places, parent's local units
    std::vector<ScoreItem> playerList;           ///< one entry per row, in the order made
    bool playerInTop = false;                    ///< the player is among the shown leaders
    std::vector<engine::Ref<engine::Transform>> topList;  ///< the shown leaders, best first

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;

    // Sends "Show" with true / false to the graphs on this object.
    void SetUp();
    void EndShow();

    // A guy joined or left: rows for the new guys, then UpdateScore.
    void PlayerChange();
    // Any score change: every row to its new place.
    void UpdateScore();

  private:
    void MovePlayerUI(int32_t index, const ScoreItem& item, const PlayerScoreRow& myScoreInfo);
    void MoveTarget(UIScoreItem& ui, float height, int32_t index);
    float PlaceHeight(int32_t index) const;

    std::vector<PlayerScoreRow> ranked;  // the registry's order, ranked anew on every change
};

}  // namespace Korvel
