#pragma once
// What the executable's --level and --guys choose, put into a scene just loaded, after its
// creation hooks and before its first frame (when the level list has restored its position
// and nothing is built yet).
//
//   world.LoadSceneNow(0);
//   if (std::string why = app::ApplyPlayChoice({"Ring", 4}); !why.empty()) ...refuse
//
// The level is found in the level list as the scene holds it (after a clearance, its
// shuffled order): by its name, ignoring case, or else by its position from 0. The number
// of guys holds for the rest of the process (LevelController::guyCount); it may not pass
// the fewest birth places among the list's levels, so that every level of the run has room
// for them all.

#include <string>

namespace app {

struct PlayChoice {
    std::string level;  ///< a level's name or position; empty: the list's own position
    int guys = 0;       ///< the player and guys - 1 rivals; 0: one at every birth place
};

// Empty when the choice was made; else why it was refused (a flag's fault: exit status 2),
// naming the levels there are or the most guys they have room for. `guys` 0 restores the
// authored count.
std::string ApplyPlayChoice(const PlayChoice& choice);

}  // namespace app
