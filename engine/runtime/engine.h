#pragma once
// The engine as one whole: which modules take part in the frame, in which order, and how
// all of its state starts afresh. Every entry point brings it up before the engine runs:
//
//   engine::StartEngine();  // the executable, the headless run, the sandbox, tools, benchmarks
//   engine::ResetEngine();  // a test's set-up: the engine as if the process had just started
//
// Each piece of state stays with the module that uses it (the world, game time, the
// routines, the tween service, each system's lists), reached through that module's
// accessor; this file is the one place that knows them all. So a new piece of engine state
// joins ResetEngine here, and a new frame system joins EngineSystems() here: until then a
// test inherits it from the test before.

#include <span>

#include "engine/scene/world.h"

namespace engine {

// The engine's frame systems, in the order World::Frame runs them inside each phase. Play
// depends on it (the same seed gives the same match only in the same order), so it is
// written down once rather than left to whichever module happened to be used first.
std::span<FrameSystem* const> EngineSystems();

// Puts EngineSystems() into the world's frame, in that order, before any system of the
// application (the headless run's director); later calls change nothing.
void StartEngine();

// Everything the engine holds back to its state right after StartEngine: no objects, no
// build list, no routines, tweens, main-thread work or real-time delays, game time at zero,
// the shared random source at seed 0, a fresh physics world with the default gravity and
// layer matrix, no navigation mesh, no scene variables, nothing held on Input, every system
// emptied, the frame profile off, and exactly EngineSystems() in the frame (a system a test
// added and never removed is dropped). Objects go without their hooks, as World::Reset has it.
//
// Kept, because they belong to the process rather than to a run of the engine: the type,
// node and behaviour registries, loaded assets (Assets::Clear drops them), the handle table
// (generations only grow, so a reference kept across a reset still reads as gone), the
// log, the preference store, the input backend a window plugged in and the renderer
// attached to the render system (with its particle source).
void ResetEngine();

}  // namespace engine
