// RotateSelf winding up and down frame by frame as a countdown drives it, and where its
// turn goes: about its own position, or about the world origin.

#include "toolkit/props/rotate_self.h"

#include "tests/toolkit/props/props_fixture.h"

namespace props_test {
namespace {

using Korvel::RotateSelf;

class RotateSelfTest : public PropsTest {
  protected:
    // At the default place, the world origin, a turn about the spinner itself and one about the
    // origin leave the same position, so tests that tell them apart pass (2, 0, 0).
    RotateSelf& Spinner(const engine::Vector3& at = {0, 0, 0}) {
        engine::GameObject& o = world.CreateObject("Spinner");
        o.transform().position(at);
        return o.AddComponent<RotateSelf>();
    }
};

struct TimeCase {
    int32_t slowTime;
    int32_t time;
    bool running;
};

TEST_F(RotateSelfTest, TheCountdownRunsItWhileMoreThanSlowTimeIsLeft) {
    // The boundary is strict: with slowTime 3, a time of 4 runs it and 3 stops it. A negative time
    // counts as stopped too.
    const TimeCase cases[] = {{3, 10, true}, {3, 4, true},  {3, 3, false}, {3, 0, false},
                              {0, 1, true},  {0, 0, false}, {5, -1, false}};
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slowTime << " " << c.time);
        RotateSelf& spinner = Spinner();
        spinner.slowTime = c.slowTime;
        spinner.TimeUpdate(c.time);
        EXPECT_EQ(spinner.running, c.running);
        // The step is worked out whether the call starts or stops the spin. With maxSpeed 20,
        // slowTime 3 gives 20 / (4 * 60) = 0.083 a frame and slowTime 0 gives 20 / 60 = 0.333.
        EXPECT_FLOAT_EQ(spinner.addSpeed, spinner.maxSpeed / ((c.slowTime + 1) * 60.0f));
    }
}

TEST_F(RotateSelfTest, ItWindsUpOverTwoHundredAndFortyFramesAndHoldsThenWindsDown) {
    RotateSelf& spinner = Spinner();
    spinner.TimeUpdate(10);
    EXPECT_FLOAT_EQ(spinner.addSpeed, 20.0f / 240);
    Frames(1);
    EXPECT_FLOAT_EQ(spinner.speed, 20.0f / 240);
    // After 239 steps the speed is about 19.92, so the top is not reached a frame early.
    Frames(238);
    EXPECT_LT(spinner.speed, 20);
    Frames(1);
    EXPECT_NEAR(spinner.speed, 20, 1e-3f);
    Frames(20);
    // Exact equality holds because the speed is capped at maxSpeed; the sum of 240 rounded steps
    // alone is merely near 20.
    EXPECT_EQ(spinner.speed, 20);

    // 3 is not more than the default slowTime of 3, so this call starts the winding down.
    spinner.TimeUpdate(3);
    EXPECT_FALSE(spinner.running);
    Frames(239);
    EXPECT_GT(spinner.speed, 0);
    EXPECT_LT(spinner.speed, 2 * spinner.addSpeed);
    // One step is left after 239 frames; the spare frames absorb rounding, and the exact zero
    // shows that the speed does not go below it.
    Frames(3);
    EXPECT_EQ(spinner.speed, 0);
}

TEST_F(RotateSelfTest, AtFullSpeedItTurnsItsDegreesASecond) {
    struct Case {
        bool aroundSelf;
        bool clockwise;
        engine::Vector3 place;  // after a quarter turn about +Y, starting at (2, 0, 0)
        engine::Vector3 forward;
    };
    const Case cases[] = {
        {true, true, {2, 0, 0}, {1, 0, 0}},
        {true, false, {2, 0, 0}, {-1, 0, 0}},
        {false, true, {0, 0, -2}, {1, 0, 0}},
        {false, false, {0, 0, 2}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aroundSelf << " " << c.clockwise);
        RotateSelf& spinner = Spinner({2, 0, 0});
        spinner.aroundSelf = c.aroundSelf;
        spinner.clockwise = c.clockwise;
        spinner.running = true;
        // Starting at full speed while running leaves out the winding up, so the angle is simply
        // 20 * 4.5 = 90 degrees.
        spinner.speed = spinner.maxSpeed;
        Frames(270);  // 20 degrees a second for 4.5 s
        ExpectNear(spinner.transform().position(), c.place, 2e-3f);
        ExpectNear(spinner.transform().forward(), c.forward, 2e-3f);
        world.DestroyImmediate(spinner.gameObject());
    }
}

TEST_F(RotateSelfTest, StoppedAndStillItDoesNotTurn) {
    RotateSelf& spinner = Spinner({2, 0, 0});
    Frames(30);
    EXPECT_EQ(spinner.speed, 0);
    ExpectNear(spinner.transform().position(), {2, 0, 0}, 0);
    EXPECT_EQ(spinner.transform().rotation(), engine::Quaternion(1, 0, 0, 0));
}

TEST_F(RotateSelfTest, ANoAxisSpinWindsButTurnsNothing) {
    RotateSelf& spinner = Spinner({2, 0, 0});
    // Normalizing a zero axis without a check would give NaN, which would fail the exact
    // comparisons below.
    spinner.direction = {0, 0, 0};
    spinner.TimeUpdate(10);
    Frames(10);
    EXPECT_GT(spinner.speed, 0);
    ExpectNear(spinner.transform().position(), {2, 0, 0}, 0);
    EXPECT_EQ(spinner.transform().rotation(), engine::Quaternion(1, 0, 0, 0));
}

}  // namespace
}  // namespace props_test
