/*
 * Holds the pointer's state in two file-level variables shared by all callers; setters replace the
 * whole value.
 */
#include "engine/ui/pointer.h"

namespace engine {

namespace {
Vector2 current{0, 0};
PointerPress button;
}  // namespace

Vector2 Pointer::position() {
    return current;
}

void Pointer::position(Vector2 p) {
    current = p;
}

const PointerPress& Pointer::press() {
    return button;
}

void Pointer::press(const PointerPress& p) {
    button = p;
}

void Pointer::Reset() {
    current = {0, 0};
    button = {};
}

}  // namespace engine
