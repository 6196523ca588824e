// knockhaul: the game's executable. Flags, then the window or a headless loop; nothing
// else lives here.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/registration.h"
#include "app/sandbox.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/runtime/engine.h"

namespace {

constexpr int kBadFlagStatus = 2;

struct Options {
    uint64_t seed = 0;
    std::string sandbox;
    float seconds = 12;
    bool headless = false;
    int matches = 1;
    std::string trace;
    float matchSeconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Knock & Haul: knock your rivals down and haul them into the score holes."};
    app.set_version_flag("--version", std::string("knockhaul ") + KNOCKHAUL_VERSION);
    Options options;
    app.add_option("--seed", options.seed,
                   "Seed of the shared random source (the same seed plays the same match)");
    app.add_option("--sandbox", options.sandbox, "Run a small demo scene instead of the game")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(app::kSandboxNames),
                                                       std::end(app::kSandboxNames))));
    app.add_option("--seconds", options.seconds, "How long a sandbox runs, in game seconds")
        ->check(CLI::Range(0.0f, 3600.0f));
    app.add_flag(
        "--headless", options.headless,
        "Play without a window, as fast as the machine allows; the player's guy plays itself");
    app.add_option("--matches", options.matches, "How many matches a headless run plays")
        ->check(CLI::Range(1, 1000));
    app.add_option("--trace", options.trace,
                   "Write what happens in a headless run to this file, one JSON object a line");
    app.add_option(
           "--match-seconds", options.matchSeconds,
           "Length of each headless match in game seconds, instead of the level setting's minutes")
        ->check(CLI::Range(0.0f, 86400.0f));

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
    engine::StartEngine();
    app::RegisterAllTypes();
    engine::Random::InitState(options.seed);

    if (!options.sandbox.empty())
        return app::RunSandbox(options.sandbox, options.seconds, std::cout);

    // There is no window yet, so every run of the game is a headless one.
    std::cout << "knockhaul " << KNOCKHAUL_VERSION << " (seed " << engine::Random::seed()
              << ", headless)\n";
    std::ofstream traceFile;
    if (!options.trace.empty()) {
        traceFile.open(options.trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "Cannot write the trace file " << options.trace << "\n";
            return 1;
        }
    }
    app::HeadlessOptions run;
    run.seed = options.seed;
    run.matches = options.matches;
    run.matchSeconds = options.matchSeconds;
    run.trace = options.trace.empty() ? nullptr : &traceFile;
    run.report = &std::cout;
    const app::HeadlessResult result = app::RunHeadless(run);
    if (result.status != 0) {
        std::cerr << "The headless run stopped: " << result.error << "\n";
        return result.status;
    }
    std::cout << result.matchesPlayed << (result.matchesPlayed == 1 ? " match, " : " matches, ")
              << result.frames << " frames, " << result.seconds << " s of game time\n";
    traceFile.close();
    if (!options.trace.empty() && !traceFile) {
        std::cerr << "Cannot write the trace file " << options.trace << "\n";
        return 1;
    }
    return 0;
}
