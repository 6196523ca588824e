#include "engine/render/camera.h"

#include "engine/scene/fields.h"
#include "engine/scene/world.h"

namespace engine {

Camera* Camera::main() {
    for (Camera* c : World::Get().FindObjectsByType<Camera>())
        if (c->mainCamera_ && c->isActiveAndEnabled() && !c->gameObject().destroyPending())
            return c;
    return nullptr;
}

void Camera::Fields(FieldVisitor& v) {
    v("fieldOfView", fieldOfView_);
    v("mainCamera", mainCamera_);
}

}  // namespace engine
