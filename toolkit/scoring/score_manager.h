#pragma once
// The score registry: one row per guy of the match, ranked by score, every change
// announced on the hub (ScorePlayerChange for joins and exits, ScoreChange for scores and
// stops) after it is made, so listeners read the new values.
//
//   ScoreManagerEx::JoinScore(guy.transform(), false, Korvel::kRivalColor);
//   ScoreManagerEx::AddScore(rusher.transform(), 1);
//
// Rows are shared: the live list, TopList's copies and lookups all hand out the same rows.
// A row's identity is its guy's transform; a guy destroyed since matches only an empty
// transform, never a live one.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/singleton.h"
#include "toolkit/scoring/score_item.h"

namespace engine {
class FieldVisitor;
}

namespace Korvel {

// The colours guys join with; the leaderboard tints their rows with them.
inline constexpr engine::Color kPlayerColor{0, 0, 1, 1};
inline constexpr engine::Color kRivalColor{1, 0, 0, 1};

struct PlayerScore {
    engine::Ref<engine::Transform> player;  ///< the guy; the row's identity
    bool protagonist = false;               ///< the human player's row
    engine::Color color;                    ///< given at the join
    int32_t score = 0;                      ///< may go below zero; held within int32
    bool dead = false;                      ///< scoring stopped: additions are ignored
    int32_t deadTimes = 0;                  ///< how often scoring was stopped [Limit: >= 0]

    void Fields(engine::FieldVisitor& v);
};

using PlayerScoreRow = std::shared_ptr<PlayerScore>;

class ScoreManager : public Singleton<ScoreManager> {
  public:
    // The live rows in join order.
    const std::vector<PlayerScoreRow>& Players() const { return players; }

    // False, and nothing changes, when the guy has a row already (or is no guy at all).
    bool Join(const engine::Ref<engine::Transform>& player, bool protagonist,
              const engine::Color& c, int32_t defaultScore = 0);
    // False when the guy has no row.
    bool Exit(const engine::Ref<engine::Transform>& player);

    // These three need a guy that has joined; any other is an error (std::invalid_argument).
    // A stopped row ignores additions and subtractions, silently.
    void AddScore(const engine::Ref<engine::Transform>& player, int32_t score = 1);
    void SubScore(const engine::Ref<engine::Transform>& player, int32_t score = 1);
    // Announces the change even when `dead` already had that value.
    void IsStopScore(const engine::Ref<engine::Transform>& player, bool stop = true);

    // A new list of the rows, highest score first; equal scores in join order.
    std::vector<PlayerScoreRow> TopList() const;
    // The same list written into `out`, in the room it already has: for callers that rank
    // on every score change.
    void TopList(std::vector<PlayerScoreRow>& out) const;
    // The first protagonist row's place in TopList (0 = best), and the row; -1 and an
    // empty row when there is none.
    int32_t GetPlayerRanking(PlayerScoreRow& player) const;

  private:
    PlayerScore& RowOf(const engine::Ref<engine::Transform>& player, const char* operation);
    void ChangeScore(const engine::Ref<engine::Transform>& player, int64_t delta,
                     const char* operation);

    std::vector<PlayerScoreRow> players;
};

// The static front the game calls.
class ScoreManagerEx {
  public:
    ScoreManagerEx() = delete;

    // The first row of `who`; empty when none.
    static PlayerScoreRow Find(std::span<const PlayerScoreRow> list,
                               const engine::Ref<engine::Transform>& who);
    // The first protagonist row; empty when none.
    static PlayerScoreRow FindPlayer(std::span<const PlayerScoreRow> list);
    // The first leaderboard entry of `who`; empty when none.
    static std::optional<ScoreItem> Find(std::span<const ScoreItem> list,
                                         const engine::Ref<engine::Transform>& who);

    static bool JoinScore(const engine::Ref<engine::Transform>& player, bool protagonist,
                          const engine::Color& c, int32_t defaultScore = 0);
    static void AddScore(const engine::Ref<engine::Transform>& tran, int32_t score);
    static void SubScore(const engine::Ref<engine::Transform>& tran, int32_t score);
    static void IsStopScore(const engine::Ref<engine::Transform>& tran, bool stop = true);
};

}  // namespace Korvel
