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

// The registry's one order, shared by TopList and GetPlayerRanking: a stable sort keeps
// equal scores in join order, so the earlier joiner ranks higher.
std::vector<PlayerScoreRow> Ranked(const std::vector<PlayerScoreRow>& rows) {
    std::vector<PlayerScoreRow> sorted = rows;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const PlayerScoreRow& a, const PlayerScoreRow& b) { return a->score > b->score; });
    return sorted;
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
    return Ranked(players);
}

int32_t ScoreManager::GetPlayerRanking(PlayerScoreRow& player) const {
    const std::vector<PlayerScoreRow> sorted = Ranked(players);
    player = ScoreManagerEx::FindPlayer(players);
    if (!player) return -1;
    const auto place = std::find(sorted.begin(), sorted.end(), player);
    return static_cast<int32_t>(place - sorted.begin());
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
