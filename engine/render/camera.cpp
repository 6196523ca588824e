#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/screen.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"

namespace engine {

Camera* Camera::main() {
    return World::Get().FindFirstObjectByType<Camera>(
        [](const Camera& c) { return c.mainCamera_ && c.enabled(); });
}

Ray Camera::ScreenPointToRay(const Vector2& screenPoint) const {
    const float width = static_cast<float>(std::max(Screen::width(), 1));
    const float height = static_cast<float>(std::max(Screen::height(), 1));
    const float halfHeight = std::tan(glm::radians(fieldOfView_) * 0.5f);
    const float halfWidth = halfHeight * width / height;
    const Vector3 local{(screenPoint.x / width * 2 - 1) * halfWidth,
                        (screenPoint.y / height * 2 - 1) * halfHeight, 1};
    return {transform().position(), glm::normalize(transform().rotation() * local)};
}

void Camera::Fields(FieldVisitor& v) {
    v("fieldOfView", fieldOfView_);
    v("mainCamera", mainCamera_);
}

}  // namespace engine
