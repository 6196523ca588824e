// knockhaul: the game's executable. Flags, then the window or a headless loop; nothing
// else lives here.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "toolkit/core/core_types.h"
#include "toolkit/economy/wait_trigger_types.h"
#include "toolkit/levels/level_types.h"

namespace {

constexpr int kBadFlagStatus = 2;

struct Options {
    uint64_t seed = 0;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Knock & Haul: knock your rivals down and haul them into the score holes."};
    app.set_version_flag("--version", std::string("knockhaul ") + KNOCKHAUL_VERSION);
    Options options;
    app.add_option("--seed", options.seed, "Seed of the shared random source (the same seed plays the same match)");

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
    Korvel::RegisterCoreTypes();
    Korvel::RegisterLevelTypes();
    Korvel::RegisterWaitTriggerTypes();
    engine::Random::InitState(options.seed);
    std::cout << "knockhaul " << KNOCKHAUL_VERSION << " (seed " << engine::Random::seed() << ")\n";
    return 0;
}
