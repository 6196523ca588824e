#pragma once
// The statistics of played matches, for tuning: each match's guys with their score,
// knock-downs dealt, deliveries, deaths and place, and a summary over many matches. They are
// read off the run's trace (match_trace.h) as it is written, so they count exactly what the
// trace tells, and need nothing of the game's own:
//
//   app::TraceStats stats(traceFileOrNull);       // a stream that passes the lines on
//   run.trace = &stats.stream();
//   app::HeadlessResult r = app::RunHeadless(run);
//   std::vector<app::MatchStats> m = stats.Matches(r, seed);
//   std::string json = app::StatsJson(m);
//
// A knock-down dealt is a score line that no delivery by the same guy follows in the same
// frame (a rusher scores 1 for the rival it knocks over; a delivery's points are written
// just before its deliver line). Two rushers meeting head on both faint and nobody scores:
// that is no knock-down.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless.h"

namespace app {

struct GuyStats {
    int guy = 0;  ///< its number in the trace: 0 is the player's guy
    std::string name;
    bool npc = true;
    int32_t score = 0;
    int knocks = 0;      ///< rivals it knocked down
    int deliveries = 0;  ///< bodies it delivered into a score hole
    int32_t deaths = 0;  ///< the leaderboard's deaths
    int place = 0;       ///< 1 for the best; 0 when the match's end did not rank it
};

struct MatchStats {
    uint64_t seed = 0;  ///< the seed of the run that played it
    int match = 1;      ///< its number in that run, from 1
    std::string level;
    double seconds = 0;          ///< from its start to its end, in game time
    std::vector<GuyStats> guys;  ///< by guy number
    int playerPlace = 0;         ///< the player's guy's place; 0 without one
};

// Hears a trace line by line, passing every byte on to `next` (null: to nowhere).
class TraceStats {
  public:
    explicit TraceStats(std::ostream* next = nullptr);
    ~TraceStats();
    TraceStats(const TraceStats&) = delete;
    TraceStats& operator=(const TraceStats&) = delete;

    std::ostream& stream();
    // The matches ended so far, with the deaths from `result`'s leaderboards (which list
    // the guys by their object's name, as the trace's join lines name them).
    std::vector<MatchStats> Matches(const HeadlessResult& result, uint64_t seed) const;

  private:
    class Lines;
    std::unique_ptr<Lines> lines_;
    std::unique_ptr<std::ostream> stream_;
};

// One match as a JSON object, and back; the text is one line.
std::string MatchJson(const MatchStats& match);
// Throws std::runtime_error naming what is missing or of the wrong type.
MatchStats MatchFromJson(const std::string& text);

// {"matches": [...], "summary": {...}}, formatted over lines. The summary holds, over the
// matches: "matches"; "score" (every guy's) and "playerScore", "deliveriesPerMinute" and
// "knockDownsPerMinute" (a match's, all its guys together), each as "mean", "sd" (the
// sample standard deviation, 0 for one value), "min" and "max"; "playerPlaces" (how many
// matches the player ended at each place, by place); "playerWinShare" (the share of
// matches it ended first).
std::string StatsJson(const std::vector<MatchStats>& matches);

}  // namespace app
