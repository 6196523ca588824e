/*
 * Turns SDL events into calls on Input's queue, with one mouse or finger at a time as the pointer
 * and one gamepad at a time listened to. HandleEvent sorts the events by type; the owner recorded
 * by PointerDown decides which later moves and releases count, until the matching release or
 * ReleaseAll frees it. Positions go through FromWindow or FromTouch, which use the sizes last
 * stored. The front of pads_ is the active gamepad; when it goes, its buttons and sticks are put
 * to rest before the next pad's sticks are read.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/pointer.h"

namespace engine {

namespace {

// A key with no entry here gives nullopt, and HandleEvent then queues nothing for it. A new key
// needs its line here before Input can hear it.
std::optional<KeyCode> FromScancode(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_W:
            return KeyCode::W;
        case SDL_SCANCODE_A:
            return KeyCode::A;
        case SDL_SCANCODE_S:
            return KeyCode::S;
        case SDL_SCANCODE_D:
            return KeyCode::D;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_F1:
            return KeyCode::F1;
        case SDL_SCANCODE_F3:
            return KeyCode::F3;
        case SDL_SCANCODE_F11:
            return KeyCode::F11;
        case SDL_SCANCODE_F12:
            return KeyCode::F12;
        case SDL_SCANCODE_P:
            return KeyCode::P;
        case SDL_SCANCODE_R:
            return KeyCode::R;
        case SDL_SCANCODE_Q:
            return KeyCode::Q;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        default:
            return std::nullopt;
    }
}

std::optional<KeyCode> FromPadButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::GamepadA;
        case SDL_CONTROLLER_BUTTON_B:
            return KeyCode::GamepadB;
        case SDL_CONTROLLER_BUTTON_START:
            return KeyCode::GamepadStart;
        default:
            return std::nullopt;
    }
}

// SDL's Y axes point down the stick's travel; Input's point up.
std::optional<GamepadAxis> FromPadAxis(uint8_t axis, bool& flip) {
    // Set on every call, also for axes that map to nothing, so the caller never reads a stale
    // value.
    flip = axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return GamepadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return GamepadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return GamepadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return GamepadAxis::RightY;
        default:
            return std::nullopt;
    }
}

void QueueAxis(uint8_t axis, int16_t raw) {
    bool flip = false;
    const std::optional<GamepadAxis> a = FromPadAxis(axis, flip);
    if (!a) return;
    // 32767 is full travel both ways: SDL's extra negative step would overshoot -1, and
    // Input clamps it back.
    const float v = static_cast<float>(raw) / 32767.0f;
    // Raw -16384 on the left Y axis is a stick pushed half way up: v is about -0.5 and is queued
    // as +0.5.
    Input::QueueGamepadAxis(*a, flip ? -v : v);
}

// A hand heard twice: SDL's mice made from touches always, and its touches made from the
// mouse unless the desktop asked for them to stand in for a touch screen.
bool MouseMakesTouches() {
    // Read afresh for each event rather than stored, so a change of the hint counts from the next
    // event on. Unset reads as off.
    return SDL_GetHintBoolean(SDL_HINT_MOUSE_TOUCH_EVENTS, SDL_FALSE);
}

}  // namespace

SdlInputBackend::SdlInputBackend() {
    // SDL returns 0 for success. A failure is only logged, as mouse, touch and keyboard work
    // without the subsystem; the flag keeps the destructor from giving back a start that never
    // happened.
    gamepadsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!gamepadsStarted_) Log::Warning(std::string("Gamepads unavailable: ") + SDL_GetError());
    pads_.reserve(4);
}

SdlInputBackend::~SdlInputBackend() {
    // After a window's SDL_Quit the pads are already closed and freed: closing them again
    // would read freed memory.
    if (!gamepadsStarted_ || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    // The pads are closed while the subsystem still runs; the quit after them gives back the one
    // count the constructor took.
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInputBackend::SetWindow(SDL_Window* window) {
    window_ = window;
    // SDL's window ids start at 1, so 0 stands for no window, and OnWindowEvent then takes events
    // of any window.
    windowId_ = window ? SDL_GetWindowID(window) : 0;
    ReadWindowSize();
}

void SdlInputBackend::SetWindowSize(int width, int height, int pixelWidth, int pixelHeight) {
    // Forgetting the window keeps a later size change from reading its real size over the one
    // given here.
    window_ = nullptr;
    windowId_ = 0;
    size_ = {width, height};
    pixelSize_ = {pixelWidth, pixelHeight};
}

void SdlInputBackend::ReadWindowSize() {
    if (!window_) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // On a high-density display the pixel size is larger than the window size; FromWindow's scale
    // is the ratio of the two.
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    size_ = {w, h};
    pixelSize_ = {pw, ph};
}

Vector2 SdlInputBackend::FromWindow(float x, float y) const {
    // A window of no size (minimised) has no scale to offer: keep window coordinates.
    const Vector2 scale{size_.x > 0 ? pixelSize_.x / size_.x : 1,
                        size_.y > 0 ? pixelSize_.y / size_.y : 1};
    // The flip is done in window coordinates, before scaling. In a 1280 x 720 window of 2560 x
    // 1440 pixels, (100, 20) becomes (200, (720 - 20) * 2) = (200, 1400).
    return {x * scale.x, (size_.y - y) * scale.y};
}

Vector2 SdlInputBackend::FromTouch(float x, float y) const {
    // SDL gives touches as fractions of the window from its top-left, so the pixel size alone is
    // enough: (0.25, 0.25) in 1280 x 720 pixels is (320, 540).
    return {x * pixelSize_.x, (1 - y) * pixelSize_.y};
}

// The view points into pads_, so it holds only until a pad is added or removed; copy the name to
// keep it longer.
std::string_view SdlInputBackend::gamepadName() const {
    return pads_.empty() ? std::string_view{} : std::string_view{pads_.front().name};
}

// Callers check that owner_ is None first: taking the pointer from a device still pressing would
// make its release go unheard.
void SdlInputBackend::PointerDown(Owner owner, Vector2 at) {
    owner_ = owner;
    pointer_ = at;
    Input::QueuePointerDown(at);
}

bool SdlInputBackend::IsPointerFinger(const SDL_Event& e) const {
    // Finger ids count per device: the mouse's made-up finger and a screen's first finger
    // may share one.
    return owner_ == Owner::Finger && e.tfinger.touchId == touch_ && e.tfinger.fingerId == finger_;
}

void SdlInputBackend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            // A repeat is the key still held, never a new press: not even once a focus loss
            // has released it.
            if (e.key.repeat) break;
            if (auto k = FromScancode(e.key.keysym.scancode)) Input::QueueKeyDown(*k);
            break;
        case SDL_KEYUP:
            if (auto k = FromScancode(e.key.keysym.scancode)) Input::QueueKeyUp(*k);
            break;

        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || MouseMakesTouches()) break;
            // Only a finger blocks motion. With no button down the mouse still moves the pointer,
            // so hovering reaches the UI through Poll.
            if (owner_ == Owner::Finger) break;
            pointer_ = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            Input::QueuePointerMove(pointer_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || MouseMakesTouches()) break;
            if (e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::None) break;
            PointerDown(Owner::Mouse,
                        FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Only the release of a press that took the pointer counts. The touch hint is not
            // asked here, so a press taken before the hint was turned on still gets its release.
            if (e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::Mouse) break;
            owner_ = Owner::None;
            pointer_ = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            Input::QueuePointerUp(pointer_);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With natural scrolling SDL reports the wheel's values reversed and marks them
            // flipped; negating them restores the wheel's own direction.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Input::QueueScroll({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
            break;
        }

        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID && !MouseMakesTouches()) break;
            // A second finger is ignored for its whole stay: when the first lifts, the second's
            // motion and release still fail IsPointerFinger, and only a new press can take the
            // pointer.
            if (owner_ != Owner::None) break;
            touch_ = e.tfinger.touchId;
            finger_ = e.tfinger.fingerId;
            PointerDown(Owner::Finger, FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (!IsPointerFinger(e)) break;
            pointer_ = FromTouch(e.tfinger.x, e.tfinger.y);
            Input::QueuePointerMove(pointer_);
            break;
        case SDL_FINGERUP:
            if (!IsPointerFinger(e)) break;
            owner_ = Owner::None;
            pointer_ = FromTouch(e.tfinger.x, e.tfinger.y);
            Input::QueuePointerUp(pointer_);
            break;

        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, good only for opening the pad; in the other
            // controller events it is the instance id kept in Pad.
            OnPadAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            OnPadRemoved(e.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!pads_.empty() && e.caxis.which == pads_.front().id)
                QueueAxis(e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Events of the pads waiting behind the front one are dropped, so two pads never fight
            // over one axis or button.
            if (pads_.empty() || e.cbutton.which != pads_.front().id) break;
            if (auto k = FromPadButton(e.cbutton.button))
                e.type == SDL_CONTROLLERBUTTONDOWN ? Input::QueueKeyDown(*k)
                                                   : Input::QueueKeyUp(*k);
            break;

        case SDL_WINDOWEVENT:
            OnWindowEvent(e);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            ReleaseAll();
            break;
        default:
            break;
    }
}

void SdlInputBackend::OnWindowEvent(const SDL_Event& e) {
    if (windowId_ != 0 && e.window.windowID != windowId_) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ReleaseAll();
            break;
        // A stick held through the switch reads as held again, not as resting until it
        // next moves.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            QueuePadSticks();
            break;
        // Sent for size changes made by the program as well as by the user, unlike
        // SDL_WINDOWEVENT_RESIZED.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (window_) {
                ReadWindowSize();
            } else {
                // With no window to ask, the event's one size serves as both, which makes
                // FromWindow's scale 1.
                size_ = pixelSize_ = {e.window.data1, e.window.data2};
            }
            break;
        default:
            break;
    }
}

void SdlInputBackend::ReleaseAll() {
    // A finger or button still down loses the pointer as well: its later release no longer matches
    // the owner and is dropped, and a new press is needed.
    owner_ = Owner::None;
    Input::QueueReleaseAll();
}

void SdlInputBackend::OnPadAdded(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL announces the pads present at start-up, and a window may have opened one too.
    if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; })) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log::Warning(std::string("Gamepad could not be opened: ") + SDL_GetError());
        return;
    }
    // SDL may have no name for a pad and return null, which a std::string cannot be built from.
    const char* name = SDL_GameControllerName(controller);
    pads_.push_back({SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)), controller,
                     name ? name : "unnamed gamepad"});
    Log::Info("Gamepad connected: " + pads_.back().name);
    // Only a pad that becomes the active one is read now, as a stick already held sends no event
    // until it moves. Later pads wait their turn.
    if (pads_.size() == 1) QueuePadSticks();
}

void SdlInputBackend::OnPadRemoved(int32_t id) {
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    // Worked out before the erase, which invalidates `it` and moves the next pad to the front.
    const bool wasActive = it == pads_.begin();
    Log::Info("Gamepad disconnected: " + it->name);
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    // A waiting pad was never heard, so it leaves nothing to release.
    if (!wasActive) return;
    // SDL recentres a pad it loses, but through events that a full queue or a filter may
    // have dropped; a button or a stick held for good would be worse than a repeat.
    for (KeyCode k : {KeyCode::GamepadA, KeyCode::GamepadB, KeyCode::GamepadStart})
        Input::QueueKeyUp(k);
    // The zeros are queued before the next pad's sticks; the other way round they would come last
    // and wipe out a stick held on that pad. With no pad left, the zeros stand.
    for (GamepadAxis a :
         {GamepadAxis::LeftX, GamepadAxis::LeftY, GamepadAxis::RightX, GamepadAxis::RightY})
        Input::QueueGamepadAxis(a, 0);
    QueuePadSticks();
}

void SdlInputBackend::QueuePadSticks() {
    if (pads_.empty()) return;
    SDL_GameController* c = pads_.front().controller;
    // Asks SDL for the current positions instead of waiting for motion events, which come only
    // when an axis changes.
    for (uint8_t axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                         SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY})
        QueueAxis(axis, SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(axis)));
}

void SdlInputBackend::Poll() {
    // Passes on the last position stored by HandleEvent, already in Input's pixels; with no new
    // event the UI gets the same position again.
    Pointer::position(pointer_);
}

}  // namespace engine
