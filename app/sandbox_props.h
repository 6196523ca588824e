#pragma once
// The props sandbox: the scene props and a path follower at work in one small scene
// (assets/scenes/sandbox_props.json), run headless with what happens printed.

#include <ostream>

#include "app/sandbox.h"

namespace app {

// Runs `seconds` of game time at 60 frames a second; returns the exit status (1 when the
// scene cannot be loaded).
int PropsSandbox(float seconds, std::ostream& out, const SandboxFrames& frames = {});

}  // namespace app
