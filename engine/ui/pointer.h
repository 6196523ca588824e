#pragma once
// Where the pointer is: the mouse, or the first touch on a phone. The window layer writes
// it every frame from its events; a headless run and tests set it directly.

#include "engine/core/math.h"

namespace engine {

class Pointer {
  public:
    // Screen pixels, origin at the bottom-left corner of the window.
    static Vector2 position();
    static void position(Vector2 p);
};

}  // namespace engine
