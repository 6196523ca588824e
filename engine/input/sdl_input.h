#pragma once
// The window's input: SDL's events turned into what Input queues. The app hands the backend
// every event its window pumps; what an event says is queued on Input at once and takes
// effect at the next input step, when the input system polls the backend.
//
//   engine::SdlInputBackend input;             // opens SDL's gamepads
//   input.SetWindow(sdlWindow);                // its size flips and scales the pointer
//   engine::InputSystem::Get().SetBackend(&input);
//   window.OnEvent([&](const SDL_Event& e) { input.HandleEvent(e); });
//   ...                                        // World::Frame polls it at the input step
//   engine::InputSystem::Get().SetBackend(nullptr);  // before the backend goes
//
// What each device becomes:
//   mouse     the left button is the pointer; positions flip from SDL's top-left origin to
//             Input's bottom-left, in the window's pixels; the wheel is mouseScrollDelta
//   touch     the first finger down is the pointer until it lifts; other fingers are not
//   keyboard  keys by place on the keyboard (named after the US layout, so WASD stays
//             under the left hand on any layout); key repeat is no press
//   gamepad   the first connected of those still connected: its sticks are GamepadAxis
//             with +Y up, A, B and start are the Gamepad keys; hot-plugged, and logged as
//             "Gamepad connected: <name>" and "Gamepad disconnected: <name>"
//   focus     losing it lets go of everything held, as the releases will go elsewhere
//
// SDL makes mice out of touches, and with SDL_HINT_MOUSE_TOUCH_EVENTS touches out of the
// mouse. Each hand is heard once: touch-made mouse events are always dropped; mouse-made
// touches are dropped too, unless that hint is on, when they are the pointer and the
// mouse's own clicks and motion are dropped instead, so a desktop plays as a phone does.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_system.h"

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;

namespace engine {

class SdlInputBackend final : public InputBackend {
  public:
    // Starts SDL's game-controller subsystem (counted by SDL, so the window's own
    // SDL_Init and SDL_Quit are unaffected); without it, gamepads are never seen. It may
    // go before or after SDL_Quit.
    SdlInputBackend();
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    // The window the pointer is in: its size is read now and whenever it changes, in the
    // window's coordinates (mouse events) and in pixels (Input's unit).
    void SetWindow(SDL_Window* window);
    // For a backend told no window (tests): both sizes given. Until either call, 1280 x 720.
    void SetWindowSize(int width, int height, int pixelWidth, int pixelHeight);

    void HandleEvent(const SDL_Event& e);
    // The UI's pointer (engine::Pointer) follows the input's, at the same input step.
    void Poll() override;

    // Whether SDL's game-controller subsystem started.
    bool gamepadsAvailable() const { return gamepadsStarted_; }
    // The gamepad whose sticks and buttons count: its name, or "" with none connected.
    std::string_view gamepadName() const;

  private:
    struct Pad {
        int32_t id;  // SDL's instance id, which a reconnected device does not reuse
        _SDL_GameController* controller;
        std::string name;
    };
    enum class Owner : uint8_t { None, Mouse, Finger };

    void OnWindowEvent(const SDL_Event& e);
    void OnPadAdded(int deviceIndex);
    void OnPadRemoved(int32_t id);
    // The active pad's sticks as they are now (a pad newly in charge, focus regained).
    void QueuePadSticks();
    void ReleaseAll();
    void ReadWindowSize();
    Vector2 FromWindow(float x, float y) const;  // window coordinates to Input's pixels
    Vector2 FromTouch(float x, float y) const;   // the window's unit square to pixels
    void PointerDown(Owner owner, Vector2 at);
    bool IsPointerFinger(const SDL_Event& e) const;

    bool gamepadsStarted_ = false;
    SDL_Window* window_ = nullptr;
    uint32_t windowId_ = 0;
    Vector2 size_{1280, 720};       // window coordinates
    Vector2 pixelSize_{1280, 720};  // pixels
    std::vector<Pad> pads_;         // in order of connection; the front one counts
    Owner owner_ = Owner::None;
    int64_t touch_ = 0;  // the device and finger that are the pointer, while owner_ is Finger
    int64_t finger_ = 0;
    Vector2 pointer_{0, 0};
};

}  // namespace engine
