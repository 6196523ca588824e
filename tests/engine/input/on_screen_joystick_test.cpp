// The player's stick: the floating drag, the keys and the gamepad, and how they combine.

#include <cmath>

#include "engine/input/joystick.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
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

TEST_F(OnScreen, TheVisualHoldsTheKnobWithinTheBaseAndHidesAtRest) {
    auto& stick = Make<OnScreenJoystick>("stick");
    stick.radius = 80;
    Frame();
    EXPECT_FALSE(stick.Visual().shown);

    Input::QueuePointerDown({300, 200});
    Input::QueuePointerMove({330, 240});  // 50 pixels out: inside the base
    Frame();
    JoystickVisual v = stick.Visual();
    EXPECT_TRUE(v.shown);
    EXPECT_EQ(v.center, Vector2(300, 200));
    EXPECT_EQ(v.knob, Vector2(330, 240));
    EXPECT_EQ(v.radius, 80);

    Input::QueuePointerMove({600, 600});  // 500 pixels out: the knob stops at the rim
    Frame();
    v = stick.Visual();
    EXPECT_NEAR(v.knob.x, 300 + 80 * 0.6f, kEps * 100);
    EXPECT_NEAR(v.knob.y, 200 + 80 * 0.8f, kEps * 100);

    // Keys move the guy without a drag, and there is no base to draw for them.
    Input::QueuePointerUp({600, 600});
    Input::QueueKeyDown(KeyCode::W);
    Frame();
    EXPECT_FALSE(stick.Visual().shown);
    ExpectAxes(stick, 0, 1);

    Input::QueueKeyUp(KeyCode::W);
    Input::QueuePointerDown({10, 10});
    Frame();
    EXPECT_TRUE(stick.Visual().shown);
    stick.enabled(false);
    EXPECT_FALSE(stick.Visual().shown);
}

// One UI element: a hit anywhere inside a screen rectangle.
struct RectRaycaster : BaseRaycaster {
    Vector2 min{0, 0}, max{0, 0};
    void Raycast(const PointerEventData& e, std::vector<RaycastResult>& out) override {
        if (e.position.x >= min.x && e.position.x <= max.x && e.position.y >= min.y &&
            e.position.y <= max.y)
            out.push_back({Ref<GameObject>(&gameObject()), 0});
    }
};

TEST_F(OnScreen, APressOnTheUiIsTheUisForAsLongAsItLasts) {
    Make<EventSystem>("EventSystem");
    auto& button = Make<RectRaycaster>("Button");
    button.min = {0, 0};
    button.max = {100, 100};
    auto& stick = Make<OnScreenJoystick>("stick");

    Input::QueuePointerDown({50, 50});
    Input::QueuePointerMove({150, 50});  // dragged off the button: still the button's press
    Frame();
    EXPECT_FALSE(stick.dragging());
    EXPECT_FALSE(stick.Visual().shown);
    ExpectAxes(stick, 0, 0);
    Input::QueueKeyDown(KeyCode::D);  // the keys are not the pointer's
    Frame();
    ExpectAxes(stick, 1, 0);
    Input::QueueKeyUp(KeyCode::D);

    // The next press, beside the button, is the stick's, even when it crosses the button.
    Input::QueuePointerUp({150, 50});
    Input::QueuePointerDown({200, 50});
    Input::QueuePointerMove({50, 50});
    Frame();
    EXPECT_TRUE(stick.dragging());
    ExpectAxes(stick, -1, 0);

    // Without an event system nothing is UI.
    Input::QueuePointerUp({50, 50});
    Frame();
    World::Get().Find("EventSystem")->SetActive(false);
    Input::QueuePointerDown({50, 50});
    Input::QueuePointerMove({50, 100});
    Frame();
    EXPECT_TRUE(stick.dragging());
    ExpectAxes(stick, 0, 0.5f);
}

// A canvas at 1280 x 720 with a button at its centre (540..740, 320..400) and a text that
// only shows (raycastTarget off) at its top left.
void MakeCanvasWithAButton() {
    Screen::currentResolution({1280, 720, 60});
    GameObject& root = World::Get().CreateObject("Canvas");
    root.AddComponent<Canvas>();
    root.AddComponent<GraphicRaycaster>();
    const auto element = [&root](const char* name, Vector2 anchor, Vector2 size) -> GameObject& {
        GameObject& o = World::Get().CreateObject(name, &root.transform());
        RectTransform& r = o.AddComponent<RectTransform>();
        r.anchorMin = r.anchorMax = r.pivot = anchor;
        r.sizeDelta = size;
        return o;
    };
    GameObject& button = element("Button", {0.5f, 0.5f}, {200, 80});
    button.AddComponent<Image>();
    button.AddComponent<Button>();
    element("Score", {0, 1}, {300, 50}).AddComponent<Text>().raycastTarget = false;
    World::Get().CreateObject("EventSystem").AddComponent<EventSystem>();
}

TEST_F(OnScreen, APressOnACanvassButtonLeavesTheStickAndOneOnAShownTextMovesIt) {
    MakeCanvasWithAButton();
    auto& stick = Make<OnScreenJoystick>("stick");
    stick.radius = 100;
    Frame();  // the first layout

    Input::QueuePointerDown({640, 360});
    Input::QueuePointerMove({740, 360});
    Frame();
    EXPECT_FALSE(stick.dragging());
    ExpectAxes(stick, 0, 0);
    Input::QueuePointerUp({740, 360});

    Input::QueuePointerDown({100, 700});  // on the score's text
    Input::QueuePointerMove({100, 600});
    Frame();
    EXPECT_TRUE(stick.dragging());
    ExpectAxes(stick, 0, -1);
    Input::QueuePointerUp({100, 600});
    Frame();
    Screen::currentResolution({});
}

TEST_F(OnScreen, AStickEnabledDuringAPressJudgesItWhereItLanded) {
    Make<EventSystem>("EventSystem");
    auto& button = Make<RectRaycaster>("Button");
    button.max = {100, 100};
    auto& stick = Make<OnScreenJoystick>("stick");
    stick.enabled(false);
    Input::QueuePointerDown({50, 50});
    Frame();
    Input::QueuePointerMove({150, 50});
    stick.enabled(true);
    Frame();
    EXPECT_FALSE(stick.dragging());
    ExpectAxes(stick, 0, 0);

    stick.enabled(false);
    Input::QueuePointerUp({150, 50});
    Input::QueuePointerDown({300, 50});
    Frame();
    Input::QueuePointerMove({300, 150});
    stick.enabled(true);
    Frame();
    EXPECT_TRUE(stick.dragging());
    ExpectAxes(stick, 0, 1);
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
