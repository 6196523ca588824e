// A person's game in the window, recorded (the keys pushed into SDL's queue move the guy,
// press the start page's button, jump and pause), plays again headless from its tape to the
// same trace, byte for byte.

#include <functional>
#include <sstream>

#include "app/headless.h"
#include "app/input_tape.h"
#include "game/guys/player_body.h"
#include "tests/app/window_fixture.h"

namespace window_test {
namespace {

// How the person presses the start page's button, after the frame given.
struct Start {
    const char* how;
    std::function<void(int frame)> press;
};

class WindowReplayTest : public WindowTest, public ::testing::WithParamInterface<Start> {};

// The start button stands 60 of the page's 720 units below its centre.
const Vector2 kStartButton{kHandWidth / 2.0f, kHandHeight / 2.0f + 60.0f * kHandHeight / 720.0f};

INSTANTIATE_TEST_SUITE_P(Ways, WindowReplayTest,
                         ::testing::Values(Start{"Enter",
                                                 [](int frame) {
                                                     if (frame == 20)
                                                         PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
                                                     if (frame == 21)
                                                         PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
                                                 }},
                                           Start{"AClick",
                                                 [](int frame) {
                                                     if (frame == 20)
                                                         PushMouse(SDL_MOUSEBUTTONDOWN,
                                                                   kStartButton);
                                                     if (frame == 21)
                                                         PushMouse(SDL_MOUSEBUTTONUP, kStartButton);
                                                 }}),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return std::string(info.param.how);
                         });

TEST_P(WindowReplayTest, APersonsRecordedWindowRunReplaysHeadlessToItsTrace) {
    constexpr uint64_t kSeed = 7;
    constexpr int kLastFrame = 420;
    const std::string tapeFile = (dir_ / "tape.jsonl").string();
    // A press and its release a frame later, by the frame the press is pushed after.
    const std::vector<std::pair<int, SDL_Scancode>> presses{
        {300, SDL_SCANCODE_SPACE},   // a jump
        {320, SDL_SCANCODE_ESCAPE},  // pause ...
        {350, SDL_SCANCODE_ESCAPE},  // ... and play on
    };
    // Held keys walk the guy: right, then up and left together.
    const std::vector<std::tuple<int, int, SDL_Scancode>> held{
        {90, 180, SDL_SCANCODE_D}, {200, 290, SDL_SCANCODE_W}, {230, 290, SDL_SCANCODE_A}};

    app::WindowRunOptions o = ByHand(kSeed);
    std::ostringstream windowed;
    o.trace = &windowed;
    app::TapeRecorder recorder;
    app::TapeHeader header;
    header.version = "test";
    header.seed = kSeed;
    header.person = true;
    header.prefs = app::StoredPrefsJson();
    ASSERT_TRUE(recorder.Open(tapeFile, header)) << recorder.error();
    o.record = &recorder;
    bool started = false;
    o.onFrame = [&](int frame) {
        GetParam().press(frame);
        for (const auto& [at, key] : presses) {
            if (frame == at) PushKey(SDL_KEYDOWN, key);
            if (frame == at + 1) PushKey(SDL_KEYUP, key);
        }
        for (const auto& [from, to, key] : held) {
            if (frame == from) PushKey(SDL_KEYDOWN, key);
            if (frame == to) PushKey(SDL_KEYUP, key);
        }
        started = started || GuyGameRunning();
        return frame < kLastFrame;
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;
    ASSERT_TRUE(recorder.Close()) << recorder.error();
    ASSERT_TRUE(started) << GetParam().how << " did not start the match";
    ResetGame();

    std::string error;
    const std::optional<app::Tape> tape = app::ReadTape(tapeFile, "test", error);
    ASSERT_TRUE(tape) << error;
    ASSERT_EQ(tape->frames.size(), static_cast<size_t>(kLastFrame));
    int moving = 0, clicks = 0, jumps = 0, pauses = 0;
    for (const app::TapeFrame& f : tape->frames) {
        moving += f.stick != engine::Vector2{0, 0} ? 1 : 0;
        clicks += static_cast<int>(f.clicks.size());
        jumps += f.jump ? 1 : 0;
        pauses += f.pause ? 1 : 0;
    }
    EXPECT_GT(moving, 100) << "the keys did not reach the player's stick";
    EXPECT_EQ(clicks, 1) << "the start page's button, pressed once";
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(pauses, 2) << "a pause and its end";

    std::ostringstream replayed;
    app::HeadlessOptions run;
    run.driver = app::Driver::Tape;
    run.tape = &*tape;
    run.seed = tape->header.seed;
    run.prefs = tape->header.prefs;
    run.trace = &replayed;
    const app::HeadlessResult result = app::RunHeadless(run);
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.frames, static_cast<uint64_t>(kLastFrame));
    ASSERT_NE(windowed.str().find("\"running\":true"), std::string::npos);
    EXPECT_TRUE(replayed.str() == windowed.str())
        << "first difference: "
        << window_test::FirstDifference(windowed.str(), replayed.str(), "window", "replay");
}

}  // namespace
}  // namespace window_test
