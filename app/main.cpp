// knockhaul: the game's executable. Flags, then the window or a headless loop; nothing
// else lives here.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "app/registration.h"
#include "app/sandbox.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"

namespace {

constexpr int kBadFlagStatus = 2;

struct Options {
    uint64_t seed = 0;
    std::string sandbox;
    float seconds = 12;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Knock & Haul: knock your rivals down and haul them into the score holes."};
    app.set_version_flag("--version", std::string("knockhaul ") + KNOCKHAUL_VERSION);
    Options options;
    app.add_option("--seed", options.seed, "Seed of the shared random source (the same seed plays the same match)");
    app.add_option("--sandbox", options.sandbox, "Run a small demo scene instead of the game")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(app::kSandboxNames), std::end(app::kSandboxNames))));
    app.add_option("--seconds", options.seconds, "How long a sandbox runs, in game seconds")
        ->check(CLI::Range(0.0f, 3600.0f));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kBadFlagStatus;
    }

    engine::Log::OpenFile(engine::UserDataDir() / "knockhaul.log");
    app::RegisterAllTypes();
    engine::Random::InitState(options.seed);

    if (!options.sandbox.empty()) return app::RunSandbox(options.sandbox, options.seconds, std::cout);

    std::cout << "knockhaul " << KNOCKHAUL_VERSION << " (seed " << engine::Random::seed() << ")\n";
    return 0;
}
