#pragma once
// Small scenes for looking at one engine feature on its own, outside a match.

#include <functional>
#include <ostream>
#include <string>

namespace app {

// The names `--sandbox` accepts.
inline constexpr const char* kSandboxNames[] = {"character", "economy", "props"};

// What a sandbox's run does between its frames: nothing headless; in a window, showing the
// frame just stepped. The frames stay 1/60 s either way, so that a sandbox prints the same
// lines with a window as without.
struct SandboxFrames {
    // After each frame; false ends the run there (the window was closed).
    std::function<bool()> afterFrame;
    bool Shown() const { return !afterFrame || afterFrame(); }
};

// Runs the sandbox for `seconds` of game time at 60 frames a second, printing what
// happens to `out`; returns the process exit status.
int RunSandbox(const std::string& name, float seconds, std::ostream& out,
               const SandboxFrames& frames = {});

}  // namespace app
