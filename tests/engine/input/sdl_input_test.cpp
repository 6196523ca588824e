// SDL's mouse, touch, keyboard and window events through the backend, as the input step
// sees them: the pointer and the stick it drags, keys, the wheel, focus and window size.

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/pointer.h"
#include "sdl_input_fixture.h"

namespace engine::testing {
namespace {

constexpr float kEps = 1e-4f;

void ExpectVec(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
}

// ---------------------------------------------------------------- the pointer

struct PointerCase {
    // Also becomes the test's name, so it must be unique and made of letters and digits only.
    const char* what;
    // The outer list is frames and the inner one the events of a frame, in order of delivery. The
    // split matters where a press and its release must fall in different frames.
    std::vector<std::vector<SDL_Event>> frames;
    bool held;
    Vector2 position;  // Input's, bottom-left origin, after the last frame
    Vector2 stick;     // the on-screen joystick's axes (radius 100)
    // Turns on SDL's hint for touches made from the mouse before the first event is sent.
    bool mouseMakesTouches = false;
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << c.what;
}

// Adds a case as parameter to the SDL fixture, so each case gets a backend and a world of its own.
class SdlPointer : public SdlInputTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(SdlPointer, EventsBecomeOnePointerAndTheStickItDrags) {
    const PointerCase& c = GetParam();
    // SetUp has already built the backend, so this only works if the hint is heeded after
    // construction. TearDown resets it.
    if (c.mouseMakesTouches) SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    for (const std::vector<SDL_Event>& frame : c.frames) {
        for (const SDL_Event& e : frame) backend->HandleEvent(e);
        Frame();
    }
    // Only the state after the last frame is checked; what earlier frames did shows through the
    // position and the stick's centre.
    EXPECT_EQ(Input::GetPointer(), c.held);
    ExpectVec(Input::pointerPosition(), c.position);
    ExpectVec(stick->Direction(), c.stick);
    // The UI asks the same place the stick does.
    ExpectVec(Pointer::position(), c.position);
}

// An ordinary touch device; its number only has to differ from the id SDL keeps for touches made
// from the mouse.
constexpr SDL_TouchID kScreen = 1;
constexpr SDL_TouchID kMouseMade = SDL_MOUSE_TOUCHID;
// The mirror image of the id above: SDL marks the mouse events it makes from a finger with it, and
// the backend tells them from a real mouse by this alone.
constexpr Uint32 kTouchMade = SDL_TOUCH_MOUSEID;

SDL_Event FingerDown(SDL_FingerID id, float x, float y, SDL_TouchID touch = kScreen) {
    return Finger(SDL_FINGERDOWN, id, x, y, touch);
}
SDL_Event FingerMove(SDL_FingerID id, float x, float y, SDL_TouchID touch = kScreen) {
    return Finger(SDL_FINGERMOTION, id, x, y, touch);
}
SDL_Event FingerUp(SDL_FingerID id, float x, float y, SDL_TouchID touch = kScreen) {
    return Finger(SDL_FINGERUP, id, x, y, touch);
}

// Positions flip from SDL's top left to Input's bottom left: a press at y 50 in a window 600 high
// lands at 550. Fingers scale first, so (0.5, 0.4) is 240 down and 360 up; starting from 300, that
// is 60 pixels, or 0.6 of the radius. The second finger that takes over lands at height 450 and
// moves to 480, hence 0.3. In the resize case the mouse holds the pointer already, so the finger
// after it changes nothing and the height is the new 900. Where nothing is heard, the position
// stays at (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, SdlPointer,
    ::testing::Values(
        PointerCase{"APressFlipsFromTheTopLeftToTheBottomLeft",
                    {{MouseDown(100, 50)}},
                    true,
                    {100, 550},
                    {0, 0}},
        PointerCase{"ADragToTheRightDeflectsRight",
                    {{MouseDown(400, 300)}, {MouseMove(450, 300)}},
                    true,
                    {450, 300},
                    {0.5f, 0}},
        PointerCase{"ADragUpTheScreenDeflectsUp",
                    {{MouseDown(400, 300)}, {MouseMove(400, 240)}},
                    true,
                    {400, 360},
                    {0, 0.6f}},
        PointerCase{"TheReleaseRests",
                    {{MouseDown(400, 300)}, {MouseMove(450, 300)}, {MouseUp(450, 300)}},
                    false,
                    {450, 300},
                    {0, 0}},
        PointerCase{
            "HoverMovesThePointerWithoutADrag", {{MouseMove(10, 20)}}, false, {10, 580}, {0, 0}},
        PointerCase{"OtherButtonsAreNotThePointer",
                    {{MouseDown(400, 300, SDL_BUTTON_RIGHT)}, {MouseMove(450, 300)}},
                    false,
                    {450, 300},
                    {0, 0}},
        PointerCase{
            "AnotherButtonsReleaseKeepsTheDrag",
            {{MouseDown(400, 300), MouseUp(400, 300, SDL_BUTTON_RIGHT)}, {MouseMove(350, 300)}},
            true,
            {350, 300},
            {-0.5f, 0}},
        PointerCase{
            "TouchMadeMiceAreNotHeard",
            {{MouseDown(400, 300, SDL_BUTTON_LEFT, kTouchMade)}, {MouseMove(450, 300, kTouchMade)}},
            false,
            {0, 0},
            {0, 0}},
        // SDL sends the mouse it makes before the touch it makes it from.
        PointerCase{"AFingerIsHeardOnceThoughSdlAlsoMakesAMouseOfIt",
                    {{MouseDown(10, 10, SDL_BUTTON_LEFT, kTouchMade), FingerDown(5, 0.5f, 0.5f)},
                     {MouseMove(20, 20, kTouchMade), FingerMove(5, 0.5f, 0.4f)}},
                    true,
                    {400, 360},
                    {0, 0.6f}},
        PointerCase{
            "OnlyTheFirstFingerIsThePointer",
            {{FingerDown(1, 0.5f, 0.5f), FingerDown(2, 0.1f, 0.1f)},
             {FingerMove(2, 0.9f, 0.9f), FingerMove(1, 0.5f, 0.4f), FingerUp(2, 0.9f, 0.9f)}},
            true,
            {400, 360},
            {0, 0.6f}},
        PointerCase{"LiftingTheFirstFingerEndsThePointerForTheOthers",
                    {{FingerDown(1, 0.5f, 0.5f), FingerDown(2, 0.1f, 0.1f)},
                     {FingerUp(1, 0.5f, 0.5f), FingerMove(2, 0.9f, 0.9f)}},
                    false,
                    {400, 300},
                    {0, 0}},
        PointerCase{"AFingerDownOnceTheFirstLiftedIsThePointer",
                    {{FingerDown(1, 0.5f, 0.5f)},
                     {FingerUp(1, 0.5f, 0.5f), FingerDown(2, 0.25f, 0.25f)},
                     {FingerMove(2, 0.25f, 0.2f)}},
                    true,
                    {200, 480},
                    {0, 0.3f}},
        PointerCase{"AnotherDevicesFingerOfTheSameIdIsAnotherFinger",
                    {{FingerDown(0, 0.5f, 0.5f)},
                     {FingerMove(0, 0.9f, 0.9f, 2), FingerUp(0, 0.9f, 0.9f, 2)}},
                    true,
                    {400, 300},
                    {0, 0}},
        PointerCase{"AMouseIsNotAFingerWhileAFingerHolds",
                    {{FingerDown(1, 0.5f, 0.5f)}, {MouseMove(700, 100), MouseDown(700, 100)}},
                    true,
                    {400, 300},
                    {0, 0}},
        PointerCase{
            "MouseMadeTouchesAreNotHeard",
            {{FingerDown(0, 0.5f, 0.5f, kMouseMade)}, {FingerMove(0, 0.6f, 0.5f, kMouseMade)}},
            false,
            {0, 0},
            {0, 0}},
        PointerCase{"AskedForTouchesFromTheMouseTheyAreThePointer",
                    {{MouseDown(100, 100), FingerDown(0, 0.5f, 0.5f, kMouseMade)},
                     {MouseMove(200, 200), FingerMove(0, 0.5f, 0.4f, kMouseMade)}},
                    true,
                    {400, 360},
                    {0, 0.6f},
                    true},
        PointerCase{"AskedForTouchesFromTheMouseItsOwnClicksAreNotHeard",
                    {{MouseDown(100, 100)}, {MouseMove(200, 100)}},
                    false,
                    {0, 0},
                    {0, 0},
                    true},
        PointerCase{
            "LosingFocusEndsTheDrag",
            {{MouseDown(400, 300)}, {MouseMove(450, 300), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}},
            false,
            {450, 300},
            {0, 0}},
        // The release of a press that focus loss ended is no new release, and the next
        // press starts a new drag.
        PointerCase{"AfterFocusLossTheNextPressDragsAfresh",
                    {{FingerDown(1, 0.5f, 0.5f), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
                     {FingerUp(1, 0.5f, 0.5f), MouseDown(100, 100)},
                     {MouseMove(100, 50)}},
                    true,
                    {100, 550},
                    {0, 0.5f}},
        PointerCase{"AResizedWindowFlipsWithItsNewHeight",
                    {{WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 900)},
                     {MouseDown(0, 0), FingerDown(1, 0.5f, 0.5f)}},
                    true,
                    {0, 900},
                    {0, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SdlInputTest, AHighDensityWindowGivesPixels) {
    // Two pixels to each window unit. The press at (100, 50) becomes 200 across and 100 down,
    // which is 1200 - 100 = 1100 from the bottom.
    backend->SetWindowSize(800, 600, 1600, 1200);
    Frame({MouseDown(100, 50)});
    ExpectVec(Input::pointerPosition(), {200, 1100});
    // The move is 25 window units; the radius is measured in pixels, so the scaling has to come
    // before the drag.
    Frame({MouseMove(125, 50)});  // 50 pixels: half the radius
    ExpectVec(stick->Direction(), {0.5f, 0});
    // The release has to come first, since a finger is ignored while the mouse holds the pointer.
    // Finger fractions scale by the pixel size: 0.5 of 1600 is 800, and 1200 less a quarter of it
    // is 900.
    Frame({MouseUp(125, 50), FingerDown(1, 0.5f, 0.25f)});
    ExpectVec(Input::pointerPosition(), {800, 900});
}

// ---------------------------------------------------------------- keys

TEST_F(SdlInputTest, EachKeyIsItsPlaceOnTheKeyboard) {
    // The table goes by scancode, the key's place, so a different keyboard layout does not move
    // the controls. Both Enter keys share one code, which works here because each key is released
    // before the next is pressed.
    const std::pair<SDL_Scancode, KeyCode> keys[] = {
        {SDL_SCANCODE_SPACE, KeyCode::Space},
        {SDL_SCANCODE_W, KeyCode::W},
        {SDL_SCANCODE_A, KeyCode::A},
        {SDL_SCANCODE_S, KeyCode::S},
        {SDL_SCANCODE_D, KeyCode::D},
        {SDL_SCANCODE_UP, KeyCode::UpArrow},
        {SDL_SCANCODE_DOWN, KeyCode::DownArrow},
        {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
        {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
        {SDL_SCANCODE_RETURN, KeyCode::Return},
        {SDL_SCANCODE_KP_ENTER, KeyCode::Return},
        {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_F1, KeyCode::F1},
        {SDL_SCANCODE_F3, KeyCode::F3},
        {SDL_SCANCODE_F11, KeyCode::F11},
        {SDL_SCANCODE_F12, KeyCode::F12},
        {SDL_SCANCODE_P, KeyCode::P},
        {SDL_SCANCODE_R, KeyCode::R},
        {SDL_SCANCODE_Q, KeyCode::Q},
        {SDL_SCANCODE_LALT, KeyCode::LeftAlt},
        {SDL_SCANCODE_RALT, KeyCode::RightAlt},
    };
    for (const auto& [code, key] : keys) {
        SCOPED_TRACE(SDL_GetScancodeName(code));
        Frame({Key(SDL_KEYDOWN, code)});
        EXPECT_TRUE(Input::GetKeyDown(key));
        EXPECT_TRUE(Input::GetKey(key));
        // Checks that the other codes are up, so a scancode that sets two keys, or one left down
        // by the previous round, fails here.
        for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
            if (static_cast<KeyCode>(k) != key) {
                EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(k))) << "also held: " << k;
            }
        Frame({Key(SDL_KEYUP, code)});
        EXPECT_TRUE(Input::GetKeyUp(key));
        EXPECT_FALSE(Input::GetKey(key));
    }
    // Keys the game has no use for pass by.
    Frame({Key(SDL_KEYDOWN, SDL_SCANCODE_F5), Key(SDL_KEYDOWN, SDL_SCANCODE_Z)});
    // The last key in the table was released, so whatever is down now could only come from the two
    // keys without a code.
    for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
        EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(k))) << k;
}

TEST_F(SdlInputTest, ARepeatIsNeverAPressNotEvenAfterFocusLossReleasedTheKey) {
    Frame({Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE)});
    // The last argument marks the event as the keyboard's auto-repeat, which must keep the key
    // held without counting as a second press.
    Frame({Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 1)});
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));

    Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    // Focus loss let go of the key while the finger stayed on it, so the keyboard may go on
    // repeating. Taken as a press, this would hold the key again and fire whatever Space does.
    Frame({Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 1)});
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));

    // A real press after it is one.
    Frame({Key(SDL_KEYUP, SDL_SCANCODE_SPACE), Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE)});
    // The release and the press arrive in the same frame. The key was already up, so the release
    // adds nothing and the press still counts.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(SdlInputTest, LosingFocusLetsGoOfEveryHeldKeySoNoneSticks) {
    // W and the right arrow come from different key groups but add up to one diagonal of length 1,
    // each axis 0.7071. The Alt key plays no part in the stick and is there to show that it is let
    // go as well.
    Frame({Key(SDL_KEYDOWN, SDL_SCANCODE_W), Key(SDL_KEYDOWN, SDL_SCANCODE_LALT),
           Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT)});
    ExpectVec(stick->Direction(), {std::sqrt(0.5f), std::sqrt(0.5f)});
    Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    for (KeyCode k : {KeyCode::W, KeyCode::LeftAlt, KeyCode::RightArrow}) {
        EXPECT_FALSE(Input::GetKey(k));
        // The release has to be seen as an event in that frame, not just as a key that is no
        // longer down, so that code waiting for a key to come up is not left hanging.
        EXPECT_TRUE(Input::GetKeyUp(k));
    }
    ExpectVec(stick->Direction(), {0, 0});
    // The releases SDL sends once the keys really come up change nothing more.
    Frame({Key(SDL_KEYUP, SDL_SCANCODE_W)});
    // W came up a frame ago because of the focus loss; a second release here would report one
    // press as ending twice.
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::W));
}

TEST_F(SdlInputTest, KeysAndADragAgreeOnEveryDirection) {
    struct Direction {
        SDL_Scancode letter, arrow;
        // Up is therefore -100 here and +1 in the axes; the flip happens on the way through the
        // backend.
        int dx, dy;  // SDL's window coordinates: +y down the screen
        Vector2 axes;
    };
    const Direction directions[] = {
        {SDL_SCANCODE_W, SDL_SCANCODE_UP, 0, -100, {0, 1}},
        {SDL_SCANCODE_S, SDL_SCANCODE_DOWN, 0, 100, {0, -1}},
        {SDL_SCANCODE_A, SDL_SCANCODE_LEFT, -100, 0, {-1, 0}},
        {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT, 100, 0, {1, 0}},
    };
    for (const Direction& d : directions) {
        SCOPED_TRACE(SDL_GetScancodeName(d.letter));
        // Each key is released before the next one goes down, since a letter and its arrow held
        // together would hide a mistake in either.
        for (SDL_Scancode code : {d.letter, d.arrow}) {
            Frame({Key(SDL_KEYDOWN, code)});
            ExpectVec(stick->Direction(), d.axes);
            Frame({Key(SDL_KEYUP, code)});
        }
        // The press and the move share a frame, and the drag still counts from where the press
        // landed. The 100 pixels equal the radius, so the result is full deflection, the same as a
        // key gives.
        Frame({MouseDown(400, 300), MouseMove(400 + d.dx, 300 + d.dy)});
        ExpectVec(stick->Direction(), d.axes);
        Frame({MouseUp(400 + d.dx, 300 + d.dy)});
        ExpectVec(stick->Direction(), {0, 0});
    }
}

// ---------------------------------------------------------------- the wheel

TEST_F(SdlInputTest, TheWheelTurnsAsThePlayerTurnsIt) {
    // Turns within one frame add up on each axis: 0 + 0.5 and 1 + 1.5. Read from the whole-number
    // fields, they would come to 0 and 2.
    Frame({Wheel(0, 1), Wheel(0.5f, 1.5f)});
    ExpectVec(Input::mouseScrollDelta(), {0.5f, 2.5f});
    // A "natural scrolling" setting reports turns the other way round.
    Frame({Wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED)});
    // The sign turns over for a flipped event. The 2.5 of the frame before is gone, because the
    // delta covers a single frame.
    ExpectVec(Input::mouseScrollDelta(), {0, -1});
    // A wheel event that SDL made from a touch is dropped like other mouse events of that origin,
    // so the delta falls to 0.
    Frame({Wheel(0, 3, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID)});
    ExpectVec(Input::mouseScrollDelta(), {0, 0});
}

}  // namespace
}  // namespace engine::testing
