#pragma once
// The economy sandbox: a hauler walks into an unlock area and pays it in instalments from
// the gold wallet, walks into the second area that shows once the first is paid and pays
// that, then fills a carried stack with crates, slot by slot.

#include <ostream>

#include "app/sandbox.h"

namespace app {

// Runs `seconds` of game time at 60 frames a second, printing what happens to `out`.
// Returns 0, or 1 when a run long enough to play the whole script missed a step of it.
int EconomySandbox(float seconds, std::ostream& out, const SandboxFrames& frames = {});

}  // namespace app
