// The synthesised effects: each one a sound a player hears, inside the card's range, made
// alike every time, and free of clicks where it starts, ends or loops.

#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {
namespace {

struct Recipe {
    const char* name;
    Sound (*make)();
    float seconds;
};

void PrintTo(const Recipe& r, std::ostream* os) {
    *os << r.name;
}

Sound Murmur() {
    return synth::Murmur(3);
}

class SynthTest : public ::testing::TestWithParam<Recipe> {};

TEST_P(SynthTest, IsHeardStaysInRangeAndStartsAndEndsInSilence) {
    const Recipe& r = GetParam();
    const Sound s = r.make();
    EXPECT_NEAR(s.seconds(), r.seconds, 0.001f);
    EXPECT_TRUE(
        std::all_of(s.samples.begin(), s.samples.end(), [](float x) { return std::isfinite(x); }));
    EXPECT_LE(s.Peak(), 0.85f + 1e-6f);
    EXPECT_GT(s.Peak(), 0.5f);
    // Not a click with a long tail of nothing: a tenth of its peak, on average.
    EXPECT_GT(s.Rms(), 0.1f * s.Peak());
    if (std::string(r.name) != "Murmur") {
        EXPECT_LT(std::fabs(s.samples.front()), 0.01f);
        EXPECT_LT(std::fabs(s.samples.back()), 0.01f);
    }
    EXPECT_EQ(r.make().samples, s.samples) << "the same every time";
}

INSTANTIATE_TEST_SUITE_P(
    Synth, SynthTest,
    ::testing::Values(Recipe{"Whoosh", synth::Whoosh, 0.4f}, Recipe{"Thud", synth::Thud, 0.35f},
                      Recipe{"Blip", synth::Blip, 0.13f}, Recipe{"Chime", synth::Chime, 1.2f},
                      Recipe{"Tick", synth::Tick, 0.05f}, Recipe{"Fanfare", synth::Fanfare, 1.6f},
                      Recipe{"Murmur", Murmur, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SynthTest, TheMurmurRunsIntoItsStartWithoutAStep) {
    const Sound s = synth::Murmur(3);
    float largestStep = 0;
    for (size_t i = 1; i < s.samples.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(s.samples[i] - s.samples[i - 1]));
    // The seam is one more step of the same sound, no larger than those inside it.
    EXPECT_LE(std::fabs(s.samples.front() - s.samples.back()), largestStep);
    EXPECT_LT(largestStep, 0.5f * s.Peak()) << "a murmur has no steps to hide a seam among";
}

}  // namespace
}  // namespace engine
