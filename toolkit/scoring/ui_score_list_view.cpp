/*
 * Keeps the leaderboard's rows in step with the score registry. Start subscribes to two events: a
 * join or exit runs PlayerChange, which makes the rows still lacking and ends in UpdateScore,
 * while a score change runs UpdateScore alone. UpdateScore ranks the registry into topList and
 * gives each row its index there, or -1; MovePlayerUI passes that to MoveTarget, which starts the
 * glide and the fade. Rows and registry entries are matched by the guy's transform, and the
 * myIndex kept on a row tells whether it was shown before.
 */
#include "toolkit/scoring/ui_score_list_view.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/graph/events.h"
#include "engine/graph/value.h"
#include "engine/scene/fields.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/tween_extensions.h"
#include "toolkit/scoring/ui_score_item.h"

namespace Korvel {

namespace {

// The row's local height, alone: its x and z stay as the template placed them.
void MoveLocalHeight(engine::Transform& row, float height, float duration) {
    // The closures hold a Ref because the row can be destroyed mid-glide: the getter then gives 0
    // and the setter does nothing. The target set below is the id by which MoveTarget later stops
    // this glide.
    const engine::Ref<engine::Transform> ref(row);
    engine::TweenService::Get()
        .To([ref] { return ref ? ref->localPosition().y : 0.0f; },
            [ref](float y) {
                if (engine::Transform* t = ref.Get()) {
                    // Read anew at each step, so an x or z changed elsewhere during the glide is
                    // kept.
                    engine::Vector3 p = t->localPosition();
                    p.y = y;
                    t->localPosition(p);
                }
            },
            height, duration)
        .SetTarget(row.handleId());
}

// The parts a row cannot do without, named once when the row is made rather than on every
// score change.
void ReportMissingParts(const UIScoreItem& ui) {
    std::string missing;
    const auto need = [&](bool present, const char* part) {
        if (!present) missing += missing.empty() ? part : std::string(", ") + part;
    };
    need(static_cast<bool>(ui.playerName), "playerName");
    need(static_cast<bool>(ui.score), "score");
    need(static_cast<bool>(ui.background), "background");
    need(static_cast<bool>(ui.crown), "crown");
    need(ui.gameObject().GetComponent<engine::CanvasGroup>() != nullptr, "a CanvasGroup");
    if (!missing.empty())
        engine::Log::Error("Leaderboard row \"" + ui.gameObject().Path() + "\" lacks " + missing);
}

}  // namespace

void ScoreItem::Fields(engine::FieldVisitor& v) {
    v("player", player);
    v("ui", ui);
}

void UIScoreListView::Fields(engine::FieldVisitor& v) {
    v("parentTrans", parentTrans);
    v("oneItem", oneItem);
    v("showCount", showCount);
    v("distance", distance);
    v("playerList", playerList);
    v("playerInTop", playerInTop);
    v("topList", topList);
}

void UIScoreListView::Start() {
    EventManager::ScoreChange.Add(this, &UIScoreListView::UpdateScore);
    EventManager::ScorePlayerChange.Add(this, &UIScoreListView::PlayerChange);
}

void UIScoreListView::SetUp() {
    engine::graph::TriggerCustomEvent(gameObject(), "Show", {engine::graph::Value(true)});
}

void UIScoreListView::EndShow() {
    engine::graph::TriggerCustomEvent(gameObject(), "Show", {engine::graph::Value(false)});
}

void UIScoreListView::PlayerChange() {
    const std::vector<PlayerScoreRow>& rows = ScoreManager::Instance().Players();
    // Scans the whole registry, not just the latest joiner, so guys missed earlier get their rows
    // too. The index and the copied row pointer stay valid even if the live list grows meanwhile.
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlayerScoreRow row = rows[i];
        // Entries are not removed when a guy leaves, so one that joins again gets its old row
        // back.
        if (ScoreManagerEx::Find(playerList, row->player)) continue;
        // Rows are made while the guys join, inside their first frames: a fault here is
        // logged and the join goes on, leaderboard or not.
        if (!oneItem) {
            engine::Log::Error("UIScoreListView \"" + gameObject().Path() +
                               "\" has no row template (oneItem)");
            break;
        }
        DictPool* pool = DictPool::instance.Get();
        if (!pool) {
            engine::Log::Error("UIScoreListView \"" + gameObject().Path() +
                               "\" finds no DictPool in the scene to make its rows");
            break;
        }
        engine::GameObject& made = pool->Create(oneItem, parentTrans.Get(), false, true);
        UIScoreItem* ui = made.GetComponent<UIScoreItem>();
        if (!ui) {
            engine::Log::Error("UIScoreListView \"" + gameObject().Path() + "\": its row \"" +
                               oneItem->name() + "\" has no UIScoreItem on its root");
            break;
        }
        ReportMissingParts(*ui);
        playerList.push_back({row->player, ui});
        ui->SetUp(*row);
    }
    // Reached after a break as well, so the rows that do exist are still placed; for an exit it is
    // what hides the row.
    UpdateScore();
}

void UIScoreListView::UpdateScore() {
    ScoreManager& registry = ScoreManager::Instance();
    const std::vector<PlayerScoreRow>& rows = registry.Players();

    topList.clear();
    // Tested before the cast to size_t, where a negative count would turn into a huge one; topList
    // is then left empty.
    if (showCount > 0) {
        registry.TopList(ranked);
        const size_t shown = std::min(ranked.size(), static_cast<size_t>(showCount));
        for (size_t i = 0; i < shown; ++i) topList.push_back(ranked[i]->player);
        ranked.clear();  // the room is kept; the rows are not held on to
    }

    playerInTop = std::any_of(topList.begin(), topList.end(), [&](const auto& guy) {
        const PlayerScoreRow row = ScoreManagerEx::Find(rows, guy);
        return row && row->protagonist;
    });

    for (const ScoreItem& entry : playerList) {
        const auto place = std::find(topList.begin(), topList.end(), entry.player);
        const int32_t index =
            place == topList.end() ? -1 : static_cast<int32_t>(place - topList.begin());
        MovePlayerUI(index, entry, ScoreManagerEx::Find(rows, entry.player));
    }

    // The player is always shown: just below the leaders when it is not among them.
    if (playerList.empty() || playerInTop) return;
    const PlayerScoreRow player = ScoreManagerEx::FindPlayer(rows);
    if (!player) return;
    // The loop above has just given this row index -1. This second move stops the glide to the
    // hidden place and, as myIndex is now -1, starts a fade in that replaces any fade out.
    if (const std::optional<ScoreItem> entry = ScoreManagerEx::Find(playerList, player->player))
        MovePlayerUI(showCount, *entry, player);
}

float UIScoreListView::PlaceHeight(int32_t index) const {
    // With distance 2 and showCount 5, index 3 lies at -6, the player below the leaders (index 5)
    // at -10, and a hidden row (index -1) at -12.
    return -distance * static_cast<float>(index >= 0 ? index : showCount + 1);
}

void UIScoreListView::MovePlayerUI(int32_t index, const ScoreItem& item,
                                   const PlayerScoreRow& myScoreInfo) {
    UIScoreItem* ui = item.ui.Get();
    if (!ui) return;
    // Must come before the row's UpdateScore, which reads the myIndex set here to decide on the
    // crown.
    MoveTarget(*ui, PlaceHeight(index), index);
    // A guy that left the registry has no row to read; its place is the hidden one.
    if (myScoreInfo) ui->UpdateScore(*myScoreInfo);
}

void UIScoreListView::MoveTarget(UIScoreItem& ui, float height, int32_t index) {
    engine::Transform& row = ui.transform();
    // Movements only: the fades are not bound to the row's transform.
    engine::TweenService::Get().KillTarget(row.handleId());

    engine::CanvasGroup* group = ui.gameObject().GetComponent<engine::CanvasGroup>();
    // Without a CanvasGroup the row still moves; only its opacity is left alone.
    const auto fade = [&](float alpha) {
        if (!group) return;
        ui.fade_.Kill();
        ui.fade_ = TweenExtensions::DOFadeChange(*group, alpha, kMoveTime);
    };

    if (index >= 0) {
        MoveLocalHeight(row, height, kMoveTime);
        // Only a row that was hidden fades in; one changing between shown places just glides.
        if (ui.myIndex < 0) fade(1);
    } else if (ui.myIndex >= 0) {
        MoveLocalHeight(row, height, kMoveTime);
        fade(0);
    }
    // Written last, because both branches above compare with the previous index.
    ui.myIndex = index;
}

}  // namespace Korvel
