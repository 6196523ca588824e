// The scripted joystick: timed keys, a callback, holding a value, its clock.

#include "engine/input/scripted_joystick.h"

#include <cmath>

#include "engine/core/time.h"
#include "input_fixture.h"

namespace engine::testing {
namespace {

using Scripted = InputTest;

TEST_F(Scripted, EachKeyHoldsFromItsTimeUntilTheNextOne) {
    auto& joy = Make<ScriptedJoystick>("joy");
    // Out of order on purpose: the times decide.
    joy.keys = {{0.5f, {1, 0}}, {0.1f, {0, 0.5f}}, {1.0f, {0, 0}}};
    Frame();  // the clock starts here, at 0: before the first key
    EXPECT_EQ(joy.seconds(), 0);
    EXPECT_EQ(joy.Direction(), Vector2(0, 0));
    // The clock now reads about 0.2, past the key at 0.1 and short of the one at 0.5, so (0, 0.5)
    // holds. The next two steps bring it to about 0.6 and 1.1, each past one more key.
    World::Get().Simulate(0.2f);
    EXPECT_EQ(joy.Direction(), Vector2(0, 0.5f));
    World::Get().Simulate(0.4f);
    EXPECT_EQ(joy.Direction(), Vector2(1, 0));
    World::Get().Simulate(0.5f);
    EXPECT_EQ(joy.Direction(), Vector2(0, 0));
}

TEST_F(Scripted, ACallbackIsAskedWithTheClockAndWinsOverKeys) {
    auto& joy = Make<ScriptedJoystick>("joy");
    // This key is due from the start, so (1, 1) would show on both axes if the callback did not
    // take precedence.
    joy.keys = {{0, {1, 1}}};
    float asked = -1;
    joy.script = [&](float seconds) {
        asked = seconds;
        return Vector2(std::sin(seconds), 0.25f);
    };
    // The first frame asks at 0 and each later one 1/60 of a second further on, so the thirtieth
    // asks at 29/60, not 30/60.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(asked, 29 / 60.f, 1e-4f);
    EXPECT_NEAR(joy.Horizontal(), std::sin(asked), 1e-6f);
    EXPECT_EQ(joy.Vertical(), 0.25f);
}

TEST_F(Scripted, ValuesAreClampedToTheAxisRangeAndNanReadsAsRest) {
    auto& joy = Make<ScriptedJoystick>("joy");
    joy.Hold(2, -7);
    Frame();
    EXPECT_EQ(joy.Direction(), Vector2(1, -1));
    // Only the component that is not a number turns to 0; the other keeps its value.
    joy.Hold(std::nanf(""), 0.5f);
    Frame();
    EXPECT_EQ(joy.Direction(), Vector2(0, 0.5f));
}

TEST_F(Scripted, HoldReplacesTheScriptFromTheNextFrameOn) {
    auto& joy = Make<ScriptedJoystick>("joy");
    joy.script = [](float) { return Vector2(1, 0); };
    Frame();
    joy.Hold(0, -1);
    // Direction still gives what the last frame sampled.
    EXPECT_EQ(joy.Direction(), Vector2(1, 0));
    Frame();
    EXPECT_EQ(joy.Direction(), Vector2(0, -1));
}

TEST_F(Scripted, TheClockRunsInScaledTimeAndRestarts) {
    auto& joy = Make<ScriptedJoystick>("joy");
    joy.keys = {{0.25f, {1, 0}}};
    Frame();
    // The time scale is global, so it goes back to 1 below. At 0, a whole second of simulation
    // adds nothing and the key at 0.25 stays ahead.
    Time::timeScale(0);
    World::Get().Simulate(1.0f);
    EXPECT_EQ(joy.seconds(), 0);
    EXPECT_EQ(joy.Direction(), Vector2(0, 0));
    Time::timeScale(1);
    World::Get().Simulate(0.5f);
    EXPECT_EQ(joy.Direction(), Vector2(1, 0));
    joy.Restart();
    // The first frame after a restart reads 0, like the first frame of a new joystick, so the key
    // at 0.25 is ahead again.
    Frame();
    EXPECT_EQ(joy.seconds(), 0);
    EXPECT_EQ(joy.Direction(), Vector2(0, 0));
}

TEST_F(Scripted, AScriptThatThrowsIsLoggedAndTheFrameGoesOn) {
    auto& bad = Make<ScriptedJoystick>("bad");
    bad.script = [](float) -> Vector2 { throw std::runtime_error("broken script"); };
    auto& good = Make<ScriptedJoystick>("good");
    // This one shares the frame with the throwing script, so its value shows that the exception
    // stopped nothing else.
    good.Hold(0, 1);
    Frame();
    EXPECT_EQ(bad.Direction(), Vector2(0, 0));
    EXPECT_EQ(good.Direction(), Vector2(0, 1));
}

}  // namespace
}  // namespace engine::testing
