#pragma once
// Small scenes for looking at one engine feature on its own, outside a match.

#include <ostream>
#include <string>

namespace app {

// The names `--sandbox` accepts.
inline constexpr const char* kSandboxNames[] = {"character", "economy", "props"};

// Runs the sandbox for `seconds` of game time at 60 frames a second, printing what
// happens to `out`; returns the process exit status.
int RunSandbox(const std::string& name, float seconds, std::ostream& out);

}  // namespace app
