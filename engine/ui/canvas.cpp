/*
 * Registers a canvas with the UI system while it is enabled, and tells a root canvas from a nested
 * one.
 */
#include "engine/ui/canvas.h"

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui_system.h"

namespace engine {

bool Canvas::isRootCanvas() const {
    const Transform* parent = transform().parent();
    // Starting at the parent keeps this canvas out of its own search.
    return !parent || !parent->gameObject().GetComponentInParent<Canvas>();
}

void Canvas::OnEnable() {
    UiSystem::Get().Add(*this);
}

void Canvas::OnDisable() {
    UiSystem::Get().Remove(*this);
}

void Canvas::Fields(FieldVisitor& v) {
    v("renderMode", renderMode);
    v("sortingOrder", sortingOrder);
}

}  // namespace engine
