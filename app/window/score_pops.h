#pragma once
// The points a guy scores, flying up from it: "+1" for a knock-down, "+3" (the hole's points)
// for a delivery, a small world-space label that grows out of the guy, rises 3 m and shrinks
// away in kPopSeconds, by the toolkit's UIEffectController (toolkit/hud). The player's own
// points are gold, a rival's white. Window runs only: the headless game never has them.
//
//   app::ScorePops pops;
//   ... after each world.Frame(): pops.Frame();
//
// It reads the score registry after each frame, as the window's speaker reads the guys, and
// never listens on the hub: a score it sees for a guy seen before, higher than then, pops.
// The effects' only draws are the tween service's own (the fly-up's shake), so a match plays
// the same with them.

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"

namespace engine {
class Template;
}  // namespace engine

namespace app {

// What the pool names an instance, and how long one flies (seconds of game time).
inline constexpr const char* kScorePop = "ScorePop";
inline constexpr float kScorePopSeconds = 1.0f;
// Where a pop starts, above the guy's root: over its name label.
inline constexpr float kScorePopHeight = 2.6f;

class ScorePops {
  public:
    // Pops what was scored since the last call.
    void Frame();

    // The pop's template, the same for the whole process (the pool keeps a pointer to it).
    static engine::Template& Template();

  private:
    struct Seen {
        engine::Ref<engine::Transform> guy;
        int32_t score = 0;
    };
    std::vector<Seen> seen_;
};

}  // namespace app
