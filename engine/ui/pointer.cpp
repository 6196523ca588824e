#include "engine/ui/pointer.h"

namespace engine {

namespace {
Vector2 current{0, 0};
}

Vector2 Pointer::position() {
    return current;
}

void Pointer::position(Vector2 p) {
    current = p;
}

}  // namespace engine
