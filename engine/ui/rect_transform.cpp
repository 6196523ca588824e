/*
 * Exposes the anchored position as the Transform's local x and y, with no copy of its own to keep
 * in step, and derives world corners from rect_.
 */
#include "engine/ui/rect_transform.h"

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

Vector2 RectTransform::anchoredPosition() const {
    const Vector3& p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::anchoredPosition(const Vector2& p) {
    // Keeps z, which the 2D position does not carry.
    transform().localPosition({p.x, p.y, transform().localPosition().z});
}

// Clockwise from the minimum corner: a 100 by 40 rect at (-50, -20) gives (-50, -20), (-50, 20),
// (50, 20), (50, -20) before the transform.
std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Transform& t = transform();
    const float x0 = rect_.x, y0 = rect_.y, x1 = rect_.x + rect_.width, y1 = rect_.y + rect_.height;
    return {t.TransformPoint({x0, y0, 0}), t.TransformPoint({x0, y1, 0}),
            t.TransformPoint({x1, y1, 0}), t.TransformPoint({x1, y0, 0})};
}

void RectTransform::Fields(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("sizeDelta", sizeDelta);
}

}  // namespace engine
