/*
 * These tests check how XdgBaseDir and UserStateDir choose a folder from environment variables,
 * including the order of precedence and the handling of relative paths. Each case sets its
 * variables through an Environment object, which restores the process's values at the end of the
 * loop pass. UserStateDir also creates the folder it returns, so its cases point into a temporary
 * directory.
 */
#include "engine/core/user_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets the variables of one case and puts the process's own back afterwards.
class Environment {
  public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name saves the old value. A second one would otherwise record
        // the test's own value as the one to restore.
        if (!saved_.contains(name)) {
            const char* was = std::getenv(name);
            // An unset variable is kept as nullopt, which differs from one set to an empty string,
            // so the destructor can remove it again.
            saved_[name] = was ? std::optional<std::string>(was) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(XdgBaseDir, AnAbsoluteValueElseTheHomeFolderForARelativeOrMissingOne) {
    struct Case {
        const char* value;
        const char* home;
        const char* expected;
    };
    // An empty value counts as missing. With a relative value and no HOME there is nothing to
    // build on, and the result is an empty path, while an absolute value needs no HOME.
    const Case cases[] = {
        {"/var/state", "/home/a", "/var/state"},
        {nullptr, "/home/a", "/home/a/.local/state"},
        {"", "/home/a", "/home/a/.local/state"},
        {"state", "/home/a", "/home/a/.local/state"},  // relative: ignored
        {"./state", "/home/a", "/home/a/.local/state"},
        {"relative", nullptr, ""},
        {"/abs", nullptr, "/abs"},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so each case starts from the process's own environment and not
        // from the previous case's.
        Environment env;
        env.Set("KH_TEST_XDG", c.value);
        env.Set("HOME", c.home);
        EXPECT_EQ(XdgBaseDir("KH_TEST_XDG", ".local/state"), fs::path(c.expected))
            << (c.value ? c.value : "(unset)");
    }
}

TEST(UserStateDir, TheTestsFolderElseTheDataFolderElseXdgStateUnderKnockhaul) {
    test::TempDir dir;
    // The cases below hold c_str() pointers into these strings, so the strings must stay alive and
    // unchanged until the loop ends.
    const std::string state = (dir / "state").string(), data = (dir / "data").string(),
                      xdg = (dir / "xdg").string(), home = (dir / "home").string();
    struct Case {
        const char* state;
        const char* data;
        const char* xdg;
        fs::path expected;
    };
    // Each row removes or spoils the strongest remaining source. The first two folders are used as
    // they are, while the XDG ones get a subfolder.
    const std::vector<Case> cases = {
        {state.c_str(), data.c_str(), xdg.c_str(), state},
        {nullptr, data.c_str(), xdg.c_str(), data},
        {nullptr, nullptr, xdg.c_str(), fs::path(xdg) / "knockhaul"},
        {nullptr, nullptr, "relative/xdg", fs::path(home) / ".local/state/knockhaul"},
        {nullptr, nullptr, nullptr, fs::path(home) / ".local/state/knockhaul"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.Set("KNOCKHAUL_STATE_DIR", c.state);
        env.Set("KNOCKHAUL_DATA_DIR", c.data);
        env.Set("XDG_STATE_HOME", c.xdg);
        // HOME points into the temporary directory, so the fallback cases do not create folders in
        // the real home.
        env.Set("HOME", home.c_str());
        EXPECT_EQ(UserStateDir(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected)) << "created";
    }
    // A relative XDG value that was used by mistake would have created this folder in the current
    // directory.
    EXPECT_FALSE(fs::exists("relative")) << "nothing made beside the working folder";
}

}  // namespace
}  // namespace engine
