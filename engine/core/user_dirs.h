#pragma once
// The per-user folders besides the data folder (prefs.h's UserDataDir), as the XDG base
// directory rules place them. A relative XDG_* value is ignored, as those rules say: it
// would put the files wherever the game happened to be started from.

#include <filesystem>
#include <string_view>

namespace engine {

// $<variable> when it is an absolute path, else $HOME/<underHome>; empty when neither is
// there. Not created.
std::filesystem::path XdgBaseDir(std::string_view variable, std::string_view underHome);

// What a run leaves behind for reading later (the log): KNOCKHAUL_STATE_DIR, else
// KNOCKHAUL_DATA_DIR (a set-up that names one folder, such as the tests, keeps everything
// there), else $XDG_STATE_HOME/knockhaul, else ~/.local/state/knockhaul, else
// ./knockhaul-state; created.
std::filesystem::path UserStateDir();

}  // namespace engine
