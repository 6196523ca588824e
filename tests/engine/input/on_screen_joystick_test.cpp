// The player's stick: the floating drag, the keys and the gamepad, and how they combine.

#include <cmath>

#include "engine/input/joystick.h"
#include "input_fixture.h"

namespace engine::testing {
namespace {

using OnScreen = InputTest;

constexpr float kEps = 1e-5f;

void ExpectAxes(const Joystick& j, float h, float v) {
    EXPECT_NEAR(j.Horizontal(), h, kEps);
    EXPECT_NEAR(j.Vertical(), v, kEps);
}

TEST_F(OnScreen, ADragDeflectsInProportionUpToTheRadiusAndTheReleaseRests) {
    auto& stick = Make<OnScreenJoystick>("stick");
    stick.radius = 100;

    Input::QueuePointerDown({300, 200});
    Frame();
    EXPECT_TRUE(stick.dragging());
    EXPECT_EQ(stick.center(), Vector2(300, 200));
    ExpectAxes(stick, 0, 0);

    Input::QueuePointerMove({350, 200});  // half the radius to the right
    Frame();
    ExpectAxes(stick, 0.5f, 0);

    Input::QueuePointerMove({300, 150});  // half the radius down the screen
    Frame();
    ExpectAxes(stick, 0, -0.5f);

    Input::QueuePointerMove({700, 200});  // four radii: still full deflection
    Frame();
    ExpectAxes(stick, 1, 0);

    Input::QueuePointerMove({500, 400});  // far along the diagonal: on the unit circle
    Frame();
    ExpectAxes(stick, std::sqrt(0.5f), std::sqrt(0.5f));

    Input::QueuePointerUp({500, 400});
    Frame();
    EXPECT_FALSE(stick.dragging());
    ExpectAxes(stick, 0, 0);
}

TEST_F(OnScreen, EachPressSetsANewCentreWhereverItLands) {
    auto& stick = Make<OnScreenJoystick>("stick");
    Input::QueuePointerDown({100, 100});
    Input::QueuePointerMove({150, 100});
    Input::QueuePointerUp({150, 100});
    Input::QueuePointerDown({900, 600});
    Input::QueuePointerMove({900, 650});
    Frame();
    EXPECT_EQ(stick.center(), Vector2(900, 600));
    ExpectAxes(stick, 0, 0.5f);
}

TEST_F(OnScreen, ATapWithinOneFrameLeavesTheStickAtRest) {
    auto& stick = Make<OnScreenJoystick>("stick");
    Input::QueuePointerDown({100, 100});
    Input::QueuePointerMove({190, 100});
    Input::QueuePointerUp({190, 100});
    Frame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointerUp());
    ExpectAxes(stick, 0, 0);
}

struct KeyCase {
    KeyCode a;
    KeyCode b;  // Count for none
    float h;
    float v;
};

TEST_F(OnScreen, KeysGiveFullDeflectionAndDiagonalsStayOnTheUnitCircle) {
    const float d = std::sqrt(0.5f);
    const KeyCase cases[] = {
        {KeyCode::W, KeyCode::Count, 0, 1},
        {KeyCode::S, KeyCode::Count, 0, -1},
        {KeyCode::A, KeyCode::Count, -1, 0},
        {KeyCode::D, KeyCode::Count, 1, 0},
        {KeyCode::UpArrow, KeyCode::Count, 0, 1},
        {KeyCode::DownArrow, KeyCode::Count, 0, -1},
        {KeyCode::LeftArrow, KeyCode::Count, -1, 0},
        {KeyCode::RightArrow, KeyCode::Count, 1, 0},
        {KeyCode::W, KeyCode::D, d, d},
        {KeyCode::DownArrow, KeyCode::A, -d, -d},
        {KeyCode::A, KeyCode::D, 0, 0},
        {KeyCode::W, KeyCode::UpArrow, 0, 1},
    };
    auto& stick = Make<OnScreenJoystick>("stick");
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.a) * 100 + static_cast<int>(c.b));
        Input::QueueKeyDown(c.a);
        Input::QueueKeyDown(c.b);  // Count is ignored
        Frame();
        ExpectAxes(stick, c.h, c.v);
        Input::QueueKeyUp(c.a);
        Input::QueueKeyUp(c.b);
        Frame();
        ExpectAxes(stick, 0, 0);
    }
}

struct PadCase {
    Vector2 raw;
    Vector2 expected;
};

TEST_F(OnScreen, TheGamepadStickReadsThroughARadialDeadZone) {
    const PadCase cases[] = {
        {{0.1f, 0.1f}, {0, 0}},                        // inside the dead zone
        {{0.6f, 0}, {0.5f, 0}},                        // half way from its edge to full travel
        {{0, -1}, {0, -1}},                            //
        {{1, 1}, {std::sqrt(0.5f), std::sqrt(0.5f)}},  // a square gate's corner
    };
    auto& stick = Make<OnScreenJoystick>("stick");
    stick.gamepadDeadZone = 0.2f;
    for (const PadCase& c : cases) {
        Input::QueueGamepadAxis(GamepadAxis::LeftX, c.raw.x);
        Input::QueueGamepadAxis(GamepadAxis::LeftY, c.raw.y);
        Frame();
        ExpectAxes(stick, c.expected.x, c.expected.y);
    }
    // The right stick is not the movement stick.
    Input::QueueGamepadAxis(GamepadAxis::LeftX, 0);
    Input::QueueGamepadAxis(GamepadAxis::LeftY, 0);
    Input::QueueGamepadAxis(GamepadAxis::RightX, 1);
    Frame();
    ExpectAxes(stick, 0, 0);
}

TEST_F(OnScreen, TheSourceDeflectedFurthestWins) {
    auto& stick = Make<OnScreenJoystick>("stick");
    stick.gamepadDeadZone = 0;
    Input::QueueGamepadAxis(GamepadAxis::LeftX, 0.3f);
    Input::QueueKeyDown(KeyCode::W);
    Frame();
    ExpectAxes(stick, 0, 1);  // the key, not a blend of both

    Input::QueueKeyUp(KeyCode::W);
    Input::QueuePointerDown({0, 0});
    Input::QueuePointerMove({-60, 0});
    Frame();
    ExpectAxes(stick, -0.6f, 0);  // the drag beats the smaller stick

    Input::QueuePointerUp({-60, 0});
    Frame();
    ExpectAxes(stick, 0.3f, 0);  // and the stick is back once the drag ends
}

TEST_F(OnScreen, ADisabledJoystickRestsAndAnEnabledOneSamplesAtTheNextFrame) {
    auto& stick = Make<OnScreenJoystick>("stick");
    Input::QueueKeyDown(KeyCode::D);
    Frame();
    ExpectAxes(stick, 1, 0);
    stick.enabled(false);
    ExpectAxes(stick, 0, 0);
    Frame();
    ExpectAxes(stick, 0, 0);
    stick.enabled(true);
    ExpectAxes(stick, 0, 0);
    Frame();
    ExpectAxes(stick, 1, 0);
    stick.gameObject().SetActive(false);
    Frame();
    ExpectAxes(stick, 0, 0);
}

}  // namespace
}  // namespace engine::testing
