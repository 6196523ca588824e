#pragma once
// Many seeded matches over worker processes, for tuning: match i of a batch is the one
// match of a headless run of seed `firstSeed + i` (`knockhaul --headless --seed S+i
// --matches 1`, the batch's other match flags added), so it plays the same whatever the
// number of workers, and that command replays it alone. Each worker is a fresh process of
// the same executable: the engine keeps one world a process, and a run starts from a fresh
// process's state (headless.h). A worker hands its match back as `--stats -` prints it.
//
//   app::BatchOptions b{.executable = "/proc/self/exe", .firstSeed = 7, .matches = 40,
//                       .jobs = 4};
//   app::BatchResult r = app::RunBatch(b, std::cerr);

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/match_stats.h"

namespace app {

struct BatchOptions {
    std::string executable;          ///< the game's executable the workers run
    std::vector<std::string> flags;  ///< given to every match (--match-seconds, --level, ...)
    uint64_t firstSeed = 0;          ///< match i plays firstSeed + i (wrapping past 2^64 - 1)
    int matches = 1;                 ///< [Limit: >= 1]
    int jobs = 1;                    ///< workers at once [Limit: >= 1]
    bool progress = false;           ///< draw a progress bar on `progressOut`
};

struct BatchResult {
    int status = 0;     ///< 0 when every match was played; else the failed worker's status
    std::string error;  ///< which match failed and what it said
    std::vector<MatchStats> matches;  ///< in seed order
};

BatchResult RunBatch(const BatchOptions& options, std::ostream& progressOut);

// The progress bar's line (without "\r"): done of total matches, their rate and the time
// left at that rate.
std::string ProgressLine(int done, int total, double seconds);

}  // namespace app
