/*
 * Records one rotation in Start and writes it back as a world rotation in each LateUpdate while
 * the flag is on.
 */
#include "toolkit/hud/ui_look_at_camera.h"

#include <cmath>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace Korvel {

void UiLookAtCamera::Start() {
    const engine::Transform* parent = transform().parent();
    // Taken even with m_UseRelativeRotation off, so switching it on later holds the starting
    // orientation.
    m_RelativeRotation = parent ? parent->localRotation() : transform().rotation();
}

void UiLookAtCamera::LateUpdate() {
    if (!m_UseRelativeRotation) return;
    engine::Transform& t = transform();
    t.rotation(m_RelativeRotation);
    // Replaces the rotation just written rather than adding to it: x = 30 leaves a plain 30-degree
    // tilt.
    if (x != 0 && !std::isnan(x)) t.rotation(engine::AngleAxis(x, {1, 0, 0}));
}

void UiLookAtCamera::Fields(engine::FieldVisitor& v) {
    v("m_UseRelativeRotation", m_UseRelativeRotation);
    // A quaternion's four parts, as the editor stores one.
    v.VisitRecord("m_RelativeRotation", [this](engine::FieldVisitor& r) {
        r("x", m_RelativeRotation.x);
        r("y", m_RelativeRotation.y);
        r("z", m_RelativeRotation.z);
        r("w", m_RelativeRotation.w);
    });
    v("x", x);
}

}  // namespace Korvel
