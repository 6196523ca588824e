/*
 * Picks per-user folders from environment variables, the first usable one winning, and creates the
 * state folder before handing it out.
 */
#include "engine/core/user_dirs.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// getenv returns null for an unset variable, so unset and empty both come back as "".
std::string Env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

}  // namespace

fs::path XdgBaseDir(std::string_view variable, std::string_view underHome) {
    // An empty path is not absolute, so an unset variable falls through to HOME just as a relative
    // one does.
    if (const fs::path xdg = Env(std::string(variable)); xdg.is_absolute()) return xdg;
    if (const std::string home = Env("HOME"); !home.empty()) return fs::path(home) / underHome;
    return {};
}

fs::path UserStateDir() {
    fs::path dir;
    if (std::string v = Env("KNOCKHAUL_STATE_DIR"); !v.empty()) {
        dir = v;
    } else if (std::string data = Env("KNOCKHAUL_DATA_DIR"); !data.empty()) {
        dir = data;
    } else if (fs::path base = XdgBaseDir("XDG_STATE_HOME", ".local/state"); !base.empty()) {
        dir = base / "knockhaul";
    } else {
        dir = fs::current_path() / "knockhaul-state";
    }
    // With an error_code a failure does not throw: it is logged and the path is still returned.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        Log::Error(
            fmt::format("Cannot create the user state folder {}: {}", dir.string(), ec.message()));
    return dir;
}

}  // namespace engine
