#pragma once
// The roster: the guys alive in the match, and the timed rebirth of a dead one at its own
// birth place. While the player is dead the rebirth countdown shows and the camera
// follows the leader among the guys alive; rivals come back after the same delay without
// any display.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "toolkit/core/singleton.h"

class PlayerBody;

namespace engine {
class FieldVisitor;
class Transform;
}  // namespace engine

class PlayerController : public Korvel::Singleton<PlayerController> {
  public:
    float rebornTime = 5;  ///< seconds from death to rebirth, player and rivals alike [Limit: > 0]

    // The live guys, in the order they joined or came back. Read by the NPC search and
    // the faint check; guys append themselves on their first frame, and Rejoin lists the
    // guys of a level rebuilt in place again.
    static inline std::vector<engine::Ref<PlayerBody>> Players;
    // The human player's guy, set by that guy on its first frame.
    static inline engine::Ref<PlayerBody> Player;

    void Fields(engine::FieldVisitor& v) override;

    // Called by the level builder before any guy's first frame; neither argument is read.
    void GameBuild(bool editor, engine::Vector3 position);
    // `who` was delivered into a score hole: it leaves the roster and its rebirth is
    // scheduled (through the on-screen countdown for the player).
    void PlayerDead(PlayerBody& who);
    // Points the camera at the leader other than the player, among the guys alive; at the
    // player's birth place when there is none. Called again when that leader dies.
    void FollowFirst();
    // Gives back the room FollowFirst ranks the guys into (part of ResetGame).
    static void ResetRankingRoom();
    // Makes that room for `guys` rows, so the first death of a match ranks without
    // allocating (called as the match starts).
    static void ReserveRankingRoom(size_t guys);
    // The rebirth, unless the match has ended meanwhile.
    void EndDead(PlayerBody& who);
    // A guy carried over into a level rebuilt in place, put at its new birth place by the
    // level controller: whatever the last match left it in (dead, delivered, rising out of
    // the arena), it stands there waiting for the next start, listed again at once and
    // scoring. The player's guy takes the camera back.
    void Rejoin(PlayerBody& who, engine::Transform& bornPlace);
};

// Registers the roster's component types for content files.
void RegisterRosterTypes();
