// Gamepads through the SDL backend: virtual pads that SDL drives as it would real ones,
// plugged in and out, their sticks and buttons as the input step sees them.

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "sdl_input_fixture.h"

namespace engine::testing {
namespace {

// Wide enough that it does not matter whether a raw value is divided by 32767 or 32768: 16384
// gives 0.50002 or 0.5.
constexpr float kEps = 1e-3f;

// A gamepad with every standard axis and button, attached while it lives.
class VirtualPad {
  public:
    explicit VirtualPad(const char* name) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        // A negative index means that SDL refused. The error text is copied at once, because later
        // SDL calls may replace it; callers check attached() before they use the pad.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) error_ = SDL_GetError();
    }
    ~VirtualPad() { Unplug(); }
    // The destructor detaches and closes the joystick, so a copy would do both a second time on
    // the same handle.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return joystick_ != nullptr; }
    const std::string& error() const { return error_; }

    // The controller's axis number serves as the raw axis index, which fits because the pad is
    // created with the standard axis count. SDL applies the value at its next joystick update, so
    // nothing shows until Pump polls for events.
    void Axis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    // May be called more than once: the handle is null after the first call, which lets a test
    // unplug early and the destructor run later. The id is read while the joystick is still open,
    // since it cannot be asked for after the close.
    void Unplug() {
        if (!joystick_) return;
        // Device indices shift as pads come and go; the instance id does not.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    std::string error_;
};

// Drives the backend through SDL's real event queue, where the base fixture hands over events
// built in code. Each test plugs pads with Plug, sets their axes and buttons, then calls Pump to
// make the change visible to Input and to the on-screen joystick.
class SdlGamepad : public SdlInputTest {
  protected:
    void SetUp() override {
        SdlInputTest::SetUp();
        // GTEST_SKIP returns from SetUp, and the test body then does not run. The base SetUp comes
        // first because this check needs the backend.
        if (!backend->gamepadsAvailable())
            GTEST_SKIP() << "SDL's game controllers did not start here: " << SDL_GetError();
        if (SDL_NumJoysticks() > 0)
            GTEST_SKIP() << "a real joystick is connected and would be the first gamepad";
        {
            // The inner scope ends the probe's life before the flush below, so its removal is
            // among the events that are dropped.
            VirtualPad probe("probe");
            if (!probe.attached())
                GTEST_SKIP() << "SDL will not attach a virtual gamepad here: " << probe.error();
        }
        // The probe came and went before the backend heard of it.
        SDL_PumpEvents();
        // Pumping first brings whatever is pending into the queue; a flush alone could leave the
        // probe's arrival for the first Pump, where it would look like a pad.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Lets SDL update its pads, hands over its events, and runs a frame.
    void Pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) backend->HandleEvent(e);
        // The queue is empty by now, so everything SDL reported counts in this one frame.
        Frame();
    }

    // The pad's arrival, handed to the backend.
    void Plug(const VirtualPad& pad) {
        if (!pad.attached()) ADD_FAILURE() << "no virtual pad: " << pad.error();
        Pump();
    }

    static void ExpectAxes(float lx, float ly, float rx, float ry) {
        EXPECT_NEAR(Input::GetAxis(GamepadAxis::LeftX), lx, kEps);
        EXPECT_NEAR(Input::GetAxis(GamepadAxis::LeftY), ly, kEps);
        EXPECT_NEAR(Input::GetAxis(GamepadAxis::RightX), rx, kEps);
        EXPECT_NEAR(Input::GetAxis(GamepadAxis::RightY), ry, kEps);
    }
    void ExpectStick(float h, float v) const {
        EXPECT_NEAR(stick->Horizontal(), h, kEps);
        EXPECT_NEAR(stick->Vertical(), v, kEps);
    }
};

TEST_F(SdlGamepad, TheSticksAreTheAxesWithUpAsUpAndTheLeftOneMovesTheStick) {
    struct Case {
        Sint16 lx, ly, rx, ry;  // SDL's: +Y down the stick's travel
        float axes[4];          // Input's: +Y up
        float h, v;             // the on-screen joystick, through its 0.2 dead zone
    };
    // Both axes at -0.5 make a length of 0.7071. Through the dead zone that becomes (0.7071 - 0.2)
    // / 0.8 = 0.634, and each component is 0.7071 of it, about 0.448.
    const float d = (std::sqrt(0.5f) - 0.2f) / 0.8f * std::sqrt(0.5f);
    // The raw range is lopsided, yet -32768 and -32767 both have to read as full travel. In the
    // dead zone case each axis is 0.092 and the length 0.129, below 0.2: Input still reports the
    // axes while the joystick rests.
    const Case cases[] = {
        {0, -32768, 0, 0, {0, 1, 0, 0}, 0, 1},
        {0, 32767, 0, 0, {0, -1, 0, 0}, 0, -1},
        {32767, 0, 0, 0, {1, 0, 0, 0}, 1, 0},
        {-32767, 0, 0, 0, {-1, 0, 0, 0}, -1, 0},
        {-16384, 16384, 0, 0, {-0.5f, -0.5f, 0, 0}, -d, -d},
        {3000, -3000, 0, 0, {3000 / 32767.f, 3000 / 32767.f, 0, 0}, 0, 0},  // dead zone
        {0, 0, 32767, -32768, {0, 0, 1, 1}, 0, 0},  // the right stick moves no guy
    };
    VirtualPad pad("Knock Test Pad");
    Plug(pad);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lx) + ", " + std::to_string(c.ly) + ", " +
                     std::to_string(c.rx) + ", " + std::to_string(c.ry));
        // All four axes are set for each case, so nothing carries over from the case before.
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.lx);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.ly);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, c.rx);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, c.ry);
        Pump();
        ExpectAxes(c.axes[0], c.axes[1], c.axes[2], c.axes[3]);
        ExpectStick(c.h, c.v);
    }
}

TEST_F(SdlGamepad, AStartAndBAreKeysAndTheOtherButtonsAreNot) {
    const std::pair<SDL_GameControllerButton, KeyCode> buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, KeyCode::GamepadA},
        {SDL_CONTROLLER_BUTTON_B, KeyCode::GamepadB},
        {SDL_CONTROLLER_BUTTON_START, KeyCode::GamepadStart},
    };
    VirtualPad pad("Knock Test Pad");
    Plug(pad);
    for (const auto& [button, key] : buttons) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(button));
        pad.Button(button, true);
        Pump();
        EXPECT_TRUE(Input::GetKeyDown(key));
        EXPECT_TRUE(Input::GetKey(key));
        pad.Button(button, false);
        Pump();
        EXPECT_TRUE(Input::GetKeyUp(key));
    }
    // One face button and one direction of the pad's cross, neither of which has a key code of its
    // own here.
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    Pump();
    // Going through all the codes also catches a button that lands on an unrelated key, such as
    // the cross acting as an arrow key.
    for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
        EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(k))) << k;
}

TEST_F(SdlGamepad, APadPluggedInIsLoggedAndUnpluggedLeavesNothingHeld) {
    // Has to exist before Plug, since the connection is logged while the event is handled there.
    LogCapture log;
    VirtualPad pad("Knock Test Pad");
    Plug(pad);
    EXPECT_TRUE(log.Contains("Gamepad connected: Knock Test Pad"));
    EXPECT_EQ(backend->gamepadName(), "Knock Test Pad");

    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pump();
    ExpectAxes(1, 0, 0, 1);
    ExpectStick(1, 0);

    // The stick is still over and A still down. A pad that is gone sends no releases, so the
    // backend itself has to bring everything back to rest.
    pad.Unplug();
    Pump();
    EXPECT_TRUE(log.Contains("Gamepad disconnected: Knock Test Pad"));
    EXPECT_EQ(backend->gamepadName(), "");
    ExpectAxes(0, 0, 0, 0);
    ExpectStick(0, 0);
    EXPECT_FALSE(Input::GetKey(KeyCode::GamepadA));
}

TEST_F(SdlGamepad, TheFirstPadConnectedCountsUntilItGoesThenTheNextAsItIsHeld) {
    VirtualPad first("First Pad");
    Plug(first);
    VirtualPad second("Second Pad");
    Plug(second);
    EXPECT_EQ(backend->gamepadName(), "First Pad");

    // The second pad holds its stick up and its A button down while the first one counts, so
    // neither may reach Input yet.
    second.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    second.Button(SDL_CONTROLLER_BUTTON_A, true);
    first.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Pump();
    ExpectStick(-1, 0);
    EXPECT_FALSE(Input::GetKey(KeyCode::GamepadA));

    // The second pad's stick is held up when the first goes: it counts at once, without
    // waiting for it to move.
    first.Unplug();
    Pump();
    EXPECT_EQ(backend->gamepadName(), "Second Pad");
    ExpectAxes(0, 1, 0, 0);
    ExpectStick(0, 1);
}

TEST_F(SdlGamepad, LosingFocusRestsTheSticksAndRegainingItReadsThemAgain) {
    VirtualPad pad("Knock Test Pad");
    Plug(pad);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Pump();
    ExpectStick(1, 0);
    backend->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame();
    ExpectStick(0, 0);
    // The stick has not moved since, so SDL has no new axis event to send. The full deflection
    // below can only come from reading the pad's present position.
    backend->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Frame();
    ExpectStick(1, 0);
}

}  // namespace
}  // namespace engine::testing
