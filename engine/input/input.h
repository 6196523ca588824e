#pragma once
// The frame's input state: keys, the pointer (the mouse, or the first touch on a phone) and
// the gamepad's sticks. A window backend (or a test, or a headless script) queues what
// happened since the last frame; the input step at the start of the next frame applies it
// in order, so every reader in that frame sees the same state. A key that goes down and
// back up between two frames still counts as having gone down in that frame.
//
// "Went down" has two clocks:
//   - outside a fixed step it means "during this frame's input step";
//   - inside a fixed step it means "since the previous fixed step": the press is seen by
//     exactly one fixed step, the first that runs after it. A frame with two steps does
//     not see it twice, and a frame with none (the usual case at 60 frames a second with
//     0.02 s steps) passes it on to the next frame's first step instead of losing it.
// The fixed-step clock is what a FixedUpdate asking for a jump key wants.

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

enum class KeyCode : uint8_t {
    Space,
    W,
    A,
    S,
    D,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Return,
    Escape,
    F1,
    F3,
    F11,
    F12,
    P,
    R,
    Q,
    LeftAlt,
    RightAlt,
    // The gamepad's face buttons by position (A the lower one, B the right one) and its
    // start button; only the gamepad feeds these, so a held Space is never let go by it.
    GamepadA,
    GamepadB,
    GamepadStart,
    Count
};

// Sticks in [-1, 1]: +X to the right, +Y up (the backend flips a device whose Y points
// down). Raw values: dead zones belong to whoever reads them.
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, Count };

class Input {
  public:
    // -- keys --
    static bool GetKey(KeyCode key);      // held after this frame's events
    static bool GetKeyDown(KeyCode key);  // see the two clocks above
    static bool GetKeyUp(KeyCode key);    // went up during this frame's input step

    // -- the pointer; screen pixels, origin at the bottom-left corner --
    static bool GetPointer();  // held
    static bool GetPointerDown();
    static bool GetPointerUp();
    static Vector2 pointerPosition();
    // Where the pointer went down last (it stays after the release).
    static Vector2 pointerPressPosition();

    // -- the mouse wheel: what it turned during this frame's input step, in notches
    //    (+Y away from the player, +X to the right); (0, 0) in a frame without a turn --
    static Vector2 mouseScrollDelta();

    // -- the gamepad --
    static float GetAxis(GamepadAxis axis);

    // -- fed by the window backend, a headless script or a test; applied at the next
    //    input step, in the order queued --
    static void QueueKeyDown(KeyCode key);
    static void QueueKeyUp(KeyCode key);
    static void QueuePointerDown(Vector2 position);
    static void QueuePointerMove(Vector2 position);
    static void QueuePointerUp(Vector2 position);
    static void QueueGamepadAxis(GamepadAxis axis, float value);  // clamped to [-1, 1]
    static void QueueScroll(Vector2 notches);
    // Every held key and the pointer go up (in this frame, as releases do) and the sticks
    // rest: for a window that lost the keyboard and so will never hear those releases.
    static void QueueReleaseAll();

    // Input steps run so far; the frame clock of "went down".
    static uint64_t frame();

    // -- driven by the input system --
    static void ApplyQueued();  // the input step
    // Inside each fixed step: the step takes the presses no step has seen yet, whether or
    // not anyone asked, so the next step does not see them again.
    static void OnFixedStep();
    static void Reset();  // nothing held, nothing queued
};

}  // namespace engine
