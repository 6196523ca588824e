#include "toolkit/scoring/score_manager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/scene/fields.h"
#include "toolkit/core/event_manager.h"

namespace Korvel {

namespace {

std::string Describe(const engine::Ref<engine::Transform>& who) {
    if (const engine::Transform* t = who.Get()) return "\"" + t->gameObject().Path() + "\"";
    return who.WasSet() ? "a destroyed guy" : "no guy";
}

// The registry's one order, shared by TopList and GetPlayerRanking: highest score first,
// equal scores in join order, so the earlier joiner ranks higher. An insertion sort is
// stable, as std::stable_sort is, so it gives the very same order; but it needs no buffer,
// and a registry holds a few dozen rows, which come mostly sorted from the last time.
void Ranked(const std::vector<PlayerScoreRow>& rows, std::vector<PlayerScoreRow>& out) {
    out.assign(rows.begin(), rows.end());
    for (size_t i = 1; i < out.size(); ++i) {
        PlayerScoreRow row = std::move(out[i]);
        size_t j = i;
        for (; j > 0 && out[j - 1]->score < row->score; --j) out[j] = std::move(out[j - 1]);
        out[j] = std::move(row);
    }
}

}  // namespace

void PlayerScore::Fields(engine::FieldVisitor& v) {
    v("player", player);
    v("protagonist", protagonist);
    v("color", color);
    v("score", score);
    v("dead", dead);
    v("deadTimes", deadTimes);
}

bool ScoreManager::Join(const engine::Ref<engine::Transform>& player, bool protagonist,
                        const engine::Color& c, int32_t defaultScore) {
    // A row without a live guy could never be told apart from any other destroyed guy's.
    if (!player) return false;
    if (ScoreManagerEx::Find(players, player)) return false;
    auto row = std::make_shared<PlayerScore>();
    row->player = player;
    row->protagonist = protagonist;
    row->color = c;
    row->score = defaultScore;
    players.push_back(std::move(row));
    EventManager::ScorePlayerChange.Invoke();
    return true;
}

bool ScoreManager::Exit(const engine::Ref<engine::Transform>& player) {
    const auto it = std::find_if(players.begin(), players.end(),
                                 [&](const PlayerScoreRow& row) { return row->player == player; });
    if (it == players.end()) return false;
    players.erase(it);
    EventManager::ScorePlayerChange.Invoke();
    return true;
}

PlayerScore& ScoreManager::RowOf(const engine::Ref<engine::Transform>& player,
                                 const char* operation) {
    if (PlayerScoreRow row = ScoreManagerEx::Find(players, player)) return *row;
    throw std::invalid_argument(std::string(operation) + ": " + Describe(player) +
                                " has not joined the score registry");
}

void ScoreManager::ChangeScore(const engine::Ref<engine::Transform>& player, int64_t delta,
                               const char* operation) {
    PlayerScore& row = RowOf(player, operation);
    if (row.dead) return;
    // Held at the ends of the range rather than wrapped round: a score never flips sign.
    row.score = static_cast<int32_t>(std::clamp<int64_t>(row.score + delta,
                                                         std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()));
    EventManager::ScoreChange.Invoke();
}

void ScoreManager::AddScore(const engine::Ref<engine::Transform>& player, int32_t score) {
    ChangeScore(player, score, "AddScore");
}

void ScoreManager::SubScore(const engine::Ref<engine::Transform>& player, int32_t score) {
    ChangeScore(player, -static_cast<int64_t>(score), "SubScore");
}

void ScoreManager::IsStopScore(const engine::Ref<engine::Transform>& player, bool stop) {
    PlayerScore& row = RowOf(player, "IsStopScore");
    row.dead = stop;
    if (stop) ++row.deadTimes;
    EventManager::ScoreChange.Invoke();
}

std::vector<PlayerScoreRow> ScoreManager::TopList() const {
    std::vector<PlayerScoreRow> sorted;
    Ranked(players, sorted);
    return sorted;
}

void ScoreManager::TopList(std::vector<PlayerScoreRow>& out) const {
    Ranked(players, out);
}

int32_t ScoreManager::GetPlayerRanking(PlayerScoreRow& player) const {
    player = ScoreManagerEx::FindPlayer(players);
    if (!player) return -1;
    // Its place in the order without making it: every higher score, and every equal one
    // that joined before it, ranks above.
    int32_t place = 0;
    bool before = true;
    for (const PlayerScoreRow& row : players) {
        if (row == player) before = false;
        if (row->score > player->score || (before && row->score == player->score)) ++place;
    }
    return place;
}

PlayerScoreRow ScoreManagerEx::Find(std::span<const PlayerScoreRow> list,
                                    const engine::Ref<engine::Transform>& who) {
    for (const PlayerScoreRow& row : list)
        if (row && row->player == who) return row;
    return nullptr;
}

PlayerScoreRow ScoreManagerEx::FindPlayer(std::span<const PlayerScoreRow> list) {
    for (const PlayerScoreRow& row : list)
        if (row && row->protagonist) return row;
    return nullptr;
}

std::optional<ScoreItem> ScoreManagerEx::Find(std::span<const ScoreItem> list,
                                              const engine::Ref<engine::Transform>& who) {
    for (const ScoreItem& item : list)
        if (item.player == who) return item;
    return std::nullopt;
}

bool ScoreManagerEx::JoinScore(const engine::Ref<engine::Transform>& player, bool protagonist,
                               const engine::Color& c, int32_t defaultScore) {
    return ScoreManager::Instance().Join(player, protagonist, c, defaultScore);
}

void ScoreManagerEx::AddScore(const engine::Ref<engine::Transform>& tran, int32_t score) {
    ScoreManager::Instance().AddScore(tran, score);
}

void ScoreManagerEx::SubScore(const engine::Ref<engine::Transform>& tran, int32_t score) {
    ScoreManager::Instance().SubScore(tran, score);
}

void ScoreManagerEx::IsStopScore(const engine::Ref<engine::Transform>& tran, bool stop) {
    ScoreManager::Instance().IsStopScore(tran, stop);
}

}  // namespace Korvel
