#pragma once
// The trace of a run: what happens in the matches, one JSON object a line, written as it
// happens. Every line has "t" (game seconds since the trace began, three decimals; it never
// goes back, across scene loads too) and "event":
//
//   match    running [level]              the hub's GameType; a start also names the
//                                         level built for it
//   join     guy name npc bornPlace       a guy's first appearance (bornPlace: its index
//                                         in the level controller's list, -1 when none)
//   state    guy from to                  a player-state switch ("creation" on the first)
//   npc      guy from to                  an NPC-state switch, re-entries included
//   score    guy add score                a score row changed by `add`, now `score`
//   deliver  carrier carried points       a body delivered into a score hole
//   reborn   guy position                 a guy back at its birth place ([x, y, z]),
//                                         after its switch from Dead to Idle in a match
//   end      ranking scores               the guys best first, with their scores alike
//   pos      guys                         every game second of a running match: for each
//                                         guy whose object is active, its number, its
//                                         position and its hips' ([x, y, z] each)
//
// A guy is an integer: its spawn order in the current scene, 0 being the first to enter
// its first state (the player's guy, as the level controller spawns it first); the matches
// of a level rebuilt in place go on with the same guys and numbers. Switches are
// written as they are recorded, before the new state's enter runs, so a switch made inside
// an enter follows the one that caused it. A guy's join line is held back until its name
// is known (it names itself and joins the scores after entering its first state), and the
// lines of that first entry follow it.
//
// One trace at a time: the latest made takes the static hooks of the state machines and
// the holes, which the game itself never sets.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"

class PlayerBody;

namespace app {

class MatchTrace : public engine::Component {
  public:
    // Where the lines go; set before the first frame. Not owned.
    std::ostream* out = nullptr;

    // A new scene: guys are numbered afresh, the score rows forgotten.
    void NewScene();
    // The end line, from the score rows as they stand.
    void WriteEnd();
    // Writes what was held back for a guy whose join never came.
    void Flush();

    // The guy's number, or -1 when it has not appeared yet.
    int GuyNumber(const PlayerBody& guy) const;
    int GuyNumber(const engine::Transform& guy) const;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    struct KnownRow {
        engine::Ref<engine::Transform> guy;
        int32_t score = 0;
    };

    int Number(PlayerBody& guy);  // appoints the next number at the first sight
    void Write(const std::string& fields);
    void WriteJoin();
    void StateRecorded(PlayerBody& guy, int from, int to, bool npc);
    void ScoreChanged();
    void RowsJoined();
    void GameType(bool running);
    void WritePositions();

    struct Guy {
        engine::Ref<PlayerBody> body;
        bool stateSeen = false;  // its player-state machine has recorded a switch
        bool npcSeen = false;    // its NPC machine has
    };

    static inline engine::Ref<MatchTrace> current_;  // the one the hooks call

    double origin_ = 0;
    std::vector<Guy> guys_;  // index = number
    std::vector<KnownRow> rows_;
    bool running_ = false;      // as the hub's GameType last said
    double nextPositions_ = 0;  // trace time of the next pos line while running
    int holding_ = -1;          // the guy whose join line is held back
    std::string held_;          // the lines written meanwhile
};

}  // namespace app
