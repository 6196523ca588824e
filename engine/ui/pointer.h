#pragma once
// Where the pointer is, and its button: the mouse and its left button, or the first touch
// on a phone. The input step writes both every frame from engine::Input (a window's events,
// a test's queued presses); a headless run and tests may also set the position directly,
// which then stays until the input's pointer next moves.

#include "engine/core/math.h"

namespace engine {

struct PointerPress {
    bool held = false;            ///< the button is down (or the finger on the screen)
    bool wentDown = false;        ///< during this frame's input step
    bool wentUp = false;          ///< during this frame's input step
    Vector2 pressPosition{0, 0};  ///< where it went down last, screen pixels
};

class Pointer {
  public:
    // Screen pixels, origin at the bottom-left corner of the window.
    static Vector2 position();
    static void position(Vector2 p);

    static const PointerPress& press();
    static void press(const PointerPress& p);

    // At rest at the origin, nothing held (part of engine::ResetEngine).
    static void Reset();
};

}  // namespace engine
