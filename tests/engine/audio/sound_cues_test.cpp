// The cues of a match: a seeded headless match of the shipped scene heard by a recording
// sink after each frame, as the window's speaker hears it, against what its trace says
// happened; and how each cue is voiced.

#include "app/sound_cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/headless.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/match/game_reset.h"

namespace app {
namespace {

using nlohmann::json;

const char* Name(Cue cue) {
    constexpr const char* kNames[] = {"Rush",      "KnockDown", "PickUp",     "Delivery",
                                      "Countdown", "ClockTick", "MatchStart", "MatchEnd"};
    return kNames[static_cast<int>(cue)];
}

// One cue as heard: when (trace milliseconds), what, and whether the player's guy did it.
struct Moment {
    long ms = 0;
    Cue cue = Cue::Rush;
    bool own = false;
    int seconds = 0;
    bool operator<(const Moment& o) const {
        return std::tie(ms, cue, own) < std::tie(o.ms, o.cue, o.own);
    }
    bool operator==(const Moment& o) const {
        return std::tie(ms, cue, own) == std::tie(o.ms, o.cue, o.own);
    }
};

std::ostream& operator<<(std::ostream& out, const Moment& h) {
    return out << h.ms / 1000.0 << " " << Name(h.cue) << (h.own ? " (own)" : "");
}

class Recorder : public CueSink {
  public:
    double origin = 0;
    std::vector<Moment> heard;
    void Heard(const CueEvent& e) override {
        heard.push_back(
            {std::lround((engine::Time::time() - origin) * 1000), e.cue, e.own, e.seconds});
    }
};

long Ms(const json& line) {
    return std::lround(line["t"].get<double>() * 1000);
}

bool Standing(const std::string& state) {
    return state == "Idle" || state == "RushAt" || state == "Drag";
}

class SoundCuesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterAllTypes(); }
    void SetUp() override {
        ResetGame();
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        ResetGame();
        engine::Log::SetEcho(true);
    }
};

// Seed 7's first match, cut short: its player is delivered at 15.5 s and back five seconds
// later, and the clock runs out at 26 s.
TEST_F(SoundCuesTest, AMatchIsHeardAsItsTraceTellsIt) {
    Recorder recorder;
    SoundCues cues(recorder);
    std::ostringstream trace;
    HeadlessOptions options;
    options.seed = 7;
    options.matchSeconds = 25;
    options.trace = &trace;
    options.afterFrame = [&cues] {
        cues.Frame();
        return true;
    };
    recorder.origin = engine::Time::time();
    const HeadlessResult result = RunHeadless(options);
    ASSERT_EQ(result.status, 0) << result.error;

    std::vector<json> lines;
    std::istringstream in(trace.str());
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));

    // What the trace says should be heard. A guy's switches within one frame are heard as
    // the frame left it: the first one's origin to the last one's target.
    std::vector<Moment> expected;
    long start = -1, end = -1;
    for (const json& l : lines)
        if (l["event"] == "match") {
            (l["running"].get<bool>() ? start : end) = Ms(l);
            expected.push_back({Ms(l), l["running"].get<bool>() ? Cue::MatchStart : Cue::MatchEnd});
        }
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    std::map<std::pair<long, int>, std::pair<std::string, std::string>> switches;
    for (const json& l : lines) {
        if (l["event"] == "deliver")
            expected.push_back({Ms(l), Cue::Delivery, l["carrier"].get<int>() == 0});
        if (l["event"] != "state" || l["from"] == "creation") continue;
        auto [it, first] = switches.try_emplace({Ms(l), l["guy"].get<int>()}, l["from"], l["to"]);
        if (!first) it->second.second = l["to"];
    }
    int deaths = 0;
    for (const auto& [when, change] : switches) {
        const auto [ms, guy] = when;
        const auto& [from, to] = change;
        if (ms < start || ms >= end || from == to) continue;
        const bool own = guy == 0;
        if (to == "RushAt") expected.push_back({ms, Cue::Rush, own});
        if (to == "Drag") expected.push_back({ms, Cue::PickUp, own});
        if ((to == "Faint" || to == "Drop") && Standing(from))
            expected.push_back({ms, Cue::KnockDown, own});
        deaths += to == "Dead";
    }

    std::vector<Moment> heard, countdown, clock;
    for (const Moment& h : recorder.heard) {
        if (h.cue == Cue::Countdown)
            countdown.push_back(h);
        else if (h.cue == Cue::ClockTick)
            clock.push_back(h);
        else
            heard.push_back(h);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, expected);
    const auto count = [&expected](Cue cue) {
        return std::count_if(expected.begin(), expected.end(),
                             [cue](const Moment& h) { return h.cue == cue; });
    };
    EXPECT_EQ(count(Cue::Delivery), deaths) << "each body delivered is one guy dead";
    for (Cue cue : {Cue::Rush, Cue::KnockDown, Cue::PickUp, Cue::Delivery})
        EXPECT_GT(count(cue), 0) << Name(cue) << ": the match should have some";

    // The player's rebirth countdown: each second it shows, from its first, while dead.
    long died = -1, back = -1;
    for (const json& l : lines) {
        if (l["event"] == "deliver" && l["carried"] == 0 && died < 0) died = Ms(l);
        if (l["event"] == "reborn" && l["guy"] == 0 && died >= 0 && back < 0) back = Ms(l);
    }
    ASSERT_GE(died, 0);
    ASSERT_GT(back, died);
    std::vector<int> shown;
    for (const Moment& h : countdown) {
        EXPECT_GE(h.ms, died);
        EXPECT_LE(h.ms, back);
        shown.push_back(h.seconds);
    }
    ASSERT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(countdown.front().ms, died) << "the first second with the delivery";

    // The level timer: its last ten seconds, one tick each.
    shown.clear();
    for (const Moment& h : clock) {
        EXPECT_GT(h.ms, end - 10'000);
        EXPECT_LE(h.ms, end);
        shown.push_back(h.seconds);
    }
    EXPECT_EQ(shown, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

struct CueVoiceCase {
    const char* name;
    CueEvent event;
    Effect effect;
    float gain;
    int panSign;  // -1 left, 0 centre, +1 right
};

void PrintTo(const CueVoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class CueVoiceTest : public ::testing::TestWithParam<CueVoiceCase> {};

// The camera at the origin looking along +Z, its right +X, full loudness out to 10.
TEST_P(CueVoiceTest, IsTheRightEffectAtTheRightLoudnessAndSide) {
    const CueVoiceCase& c = GetParam();
    const Ears ears{{0, 0, 0}, {1, 0, 0}, 10};
    const Voicing v = Voice(c.event, ears);
    EXPECT_EQ(v.effect, c.effect);
    EXPECT_NEAR(v.gain, c.gain, 1e-5f);
    EXPECT_EQ(v.pan > 0.05f ? 1 : v.pan < -0.05f ? -1 : 0, c.panSign) << "pan " << v.pan;
    EXPECT_LE(std::fabs(v.pan), 1.0f);
}

// A guy's moment at (x, 0, z), and a clock's second.
CueEvent At(Cue cue, float x, float z, bool own) {
    return {cue, nullptr, {x, 0, z}, own};
}
CueEvent Shows(Cue cue, int seconds) {
    return {cue, nullptr, {}, false, seconds};
}

const CueVoiceCase kVoices[] = {
    {"OwnKnockAhead", At(Cue::KnockDown, 0, 10, true), Effect::Thud, 0.9f, 0},
    {"RivalKnockAhead", At(Cue::KnockDown, 0, 10, false), Effect::Thud, 0.45f, 0},
    {"RivalKnockTwiceAsFar", At(Cue::KnockDown, 0, 20, false), Effect::Thud, 0.225f, 0},
    {"RivalKnockFarAway", At(Cue::KnockDown, 0, 300, false), Effect::Thud, 0.15f, 0},
    {"OwnRushToTheLeft", At(Cue::Rush, -6, 8, true), Effect::Whoosh, 0.55f, -1},
    {"OwnPickUpToTheRight", At(Cue::PickUp, 6, 8, true), Effect::Blip, 0.5f, 1},
    {"OwnDelivery", At(Cue::Delivery, 0, 5, true), Effect::Chime, 0.8f, 0},
    {"CountdownSecond", Shows(Cue::Countdown, 3), Effect::Tick, 0.5f, 0},
    {"CountdownZero", Shows(Cue::Countdown, 0), Effect::Blip, 0.5f, 0},
    {"ClockEarly", Shows(Cue::ClockTick, 8), Effect::Tick, 0.4f, 0},
    {"ClockLast", Shows(Cue::ClockTick, 2), Effect::Tick, 0.65f, 0},
    {"MatchStart", Shows(Cue::MatchStart, 0), Effect::None, 0, 0},
    {"MatchEnd", Shows(Cue::MatchEnd, 0), Effect::Fanfare, 0.7f, 0},
};

INSTANTIATE_TEST_SUITE_P(SoundCues, CueVoiceTest, ::testing::ValuesIn(kVoices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
