/*
 * Shows the movement record's four values to a field visitor, by name.
 */
#include "engine/character/movement_input.h"

#include "engine/scene/fields.h"

namespace engine {

void MovementInput::Fields(FieldVisitor& v) {
    v("move", move);
    v("jump", jump);
    v("sprint", sprint);
    v("walkBackward", walkBackward);
}

}  // namespace engine
