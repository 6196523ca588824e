/*
 * Start stores the world position from which Update measures the object's straight-line distance,
 * frame by frame.
 */
#include "toolkit/props/reset_position.h"

#include <glm/geometric.hpp>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

void ResetPosition::Start() {
    startPosition = transform().position();
}

void ResetPosition::Update() {
    // At a `distanceToReset` of 0 or below this holds every frame, which pins the object.
    if (glm::distance(transform().position(), startPosition) >= distanceToReset)
        transform().position(startPosition);
}

void ResetPosition::Fields(engine::FieldVisitor& v) {
    v("distanceToReset", distanceToReset);
    v("startPosition", startPosition);
}
