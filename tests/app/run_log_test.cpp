// What the executable says about a run besides its results: the drawn seed and its replay
// line, the log's header, and the errors kept for the log's last line.

#include "app/run_log.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(RunLog, TheReplayLineGivesTheFlagThatPlaysTheSeedAgain) {
    EXPECT_EQ(app::ReplayLine(123456), "seed 123456 (use --seed 123456 to replay)");
    EXPECT_EQ(app::ReplayLine(0), "seed 0 (use --seed 0 to replay)");
}

TEST(RunLog, DrawnSeedsDifferAndStayShortToType) {
    std::set<uint64_t> seen;
    for (int i = 0; i < 20; ++i) {
        const uint64_t seed = app::DrawSeed();
        EXPECT_LT(seed, app::kDrawnSeedLimit);
        seen.insert(seed);
    }
    // Twenty draws of a billion values: a repeat would mean the source does not vary.
    EXPECT_GE(seen.size(), 19u);
}

TEST(RunLog, TheHeaderNamesVersionSeedAndFlagsAsTheyWouldBeTyped) {
    struct Case {
        uint64_t seed;
        bool drawn;
        std::vector<std::string> args;
        const char* header;
    };
    const Case cases[] = {
        {42,
         false,
         {"--headless", "--seed", "42"},
         "knockhaul 9.8.7, seed 42, flags: --headless --seed 42"},
        {7, true, {}, "knockhaul 9.8.7, seed 7 (drawn), flags: none"},
        {7,
         true,
         {"--level", "Square Yard"},
         "knockhaul 9.8.7, seed 7 (drawn), flags: --level 'Square Yard'"},
        {7,
         true,
         {"--trace", "it's.jsonl"},
         "knockhaul 9.8.7, seed 7 (drawn), flags: --trace 'it'\\''s.jsonl'"},
        {7, true, {"--trace", ""}, "knockhaul 9.8.7, seed 7 (drawn), flags: --trace ''"},
        {7,
         true,
         {"--trace=/tmp/a-b_c.jsonl"},
         "knockhaul 9.8.7, seed 7 (drawn), flags: --trace=/tmp/a-b_c.jsonl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::RunHeader("9.8.7", c.seed, c.drawn, c.args), c.header);
}

TEST(RunLog, TheErrorRecorderKeepsWhatStandardErrorWasToldAndPassesItOn) {
    testing::internal::CaptureStderr();
    std::string recorded;
    {
        const app::ErrorRecorder errors;
        std::cerr << "Cannot write the trace file x\n"
                  << "second " << 2 << "\n";
        recorded = errors.Recorded();
    }
    std::cerr << "after\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot write the trace file x\nsecond 2\nafter\n");
    EXPECT_EQ(recorded, "Cannot write the trace file x; second 2");
}

}  // namespace
