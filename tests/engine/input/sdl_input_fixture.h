/*
 * Lets a test play SDL's part: it builds events with the inline functions below and passes them to
 * Frame, which hands them to the backend in order and then runs one frame. SetUp readies the world
 * first, then creates the backend, gives it a window size and registers it with the input system.
 * The joystick it makes has a radius of 100, so a drag of 50 pixels reads as 0.5. TearDown
 * unregisters the backend before destroying it, so the input system is not left with a dangling
 * pointer.
 */
#pragma once
// The SDL backend plugged into an empty world, with a 800 x 600 window it is only told
// about, an on-screen joystick to watch, and SDL events built in code: no window, no video.

#include <SDL.h>

#include <optional>

#include "engine/input/joystick.h"
#include "engine/input/sdl_input.h"
#include "input_fixture.h"

namespace engine::testing {

class SdlInputTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // SDL hints are shared by the whole process. Resetting this one here and in TearDown keeps
        // a test that sets it from changing the next.
        SDL_ResetHint(SDL_HINT_MOUSE_TOUCH_EVENTS);
        backend.emplace();
        // Window units and pixels are the same size here, so event coordinates need no scaling.
        backend->SetWindowSize(800, 600, 800, 600);
        InputSystem::Get().SetBackend(&*backend);
        stick = &Make<OnScreenJoystick>("stick");
        stick->radius = 100;
    }
    void TearDown() override {
        InputSystem::Get().SetBackend(nullptr);
        backend.reset();
        SDL_ResetHint(SDL_HINT_MOUSE_TOUCH_EVENTS);
        InputTest::TearDown();
    }

    // One frame after these events.
    void Frame(std::initializer_list<SDL_Event> events = {}) {
        for (const SDL_Event& e : events) backend->HandleEvent(e);
        // Qualified because this Frame hides the base one; a plain call would recurse without end.
        InputTest::Frame();
    }

    // Optional so that its life runs from SetUp to TearDown. The input system holds the address of
    // the value inside, so it must not be emplaced again while registered.
    std::optional<SdlInputBackend> backend;
    OnScreenJoystick* stick = nullptr;
};

// -- events as SDL delivers them; `which` and `touch` name the synthesised kinds --

inline SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                             Uint32 which = 0) {
    // Zeroes all that is not set below, such as the timestamp and the window id.
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}
inline SDL_Event MouseDown(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    return MouseButton(SDL_MOUSEBUTTONDOWN, x, y, button, which);
}
inline SDL_Event MouseUp(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    return MouseButton(SDL_MOUSEBUTTONUP, x, y, button, which);
}
inline SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
inline SDL_Event Wheel(float x, float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL,
                       Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.which = which;
    // The whole-number fields are cut toward zero, as 1.5 to 1, so a reader that uses them loses
    // the fractions that the precise fields keep.
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.x = static_cast<Sint32>(x);
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.direction = direction;
    return e;
}
// Positions are fractions of the window from its top left, not pixels: (0.5, 0.4) in 800 x 600 is
// 400 across and 240 down.
inline SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
inline SDL_Event Key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    // Only the physical position is filled in; the layout's key symbol stays 0, so a lookup by
    // symbol would find nothing.
    e.key.keysym.scancode = code;
    return e;
}
inline SDL_Event WindowEvent(Uint8 event, Sint32 data1 = 0, Sint32 data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

}  // namespace engine::testing
