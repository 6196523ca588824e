/*
 * Tests a screen point against the nodes of the canvas's last layout and appends a result for each
 * one hit. Cheap rejections come first, then the point, or the camera ray on a world-space canvas,
 * is taken into the element's own space and compared with its rectangle. Without a canvas, a
 * layout or a needed main camera, nothing is appended.
 */
#include "engine/ui/graphic_raycaster.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Edges count as inside, so a point on a shared border hits both neighbours.
bool Inside(const Rect& r, Vector2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// One enabled target among the node's graphics is enough; the Ref is checked because a graphic may
// have gone since the layout.
bool AnyTarget(const CanvasLayout& layout, const UiNode& node) {
    for (uint32_t g = node.firstGraphic; g < node.firstGraphic + node.graphicCount; ++g)
        if (const Graphic* graphic = layout.graphics[g].Get();
            graphic && graphic->raycastTarget && graphic->isActiveAndEnabled())
            return true;
    return false;
}

}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& eventData,
                               std::vector<RaycastResult>& resultAppendList) {
    const Canvas* canvas = gameObject().GetComponent<Canvas>();
    const CanvasLayout* layout = canvas ? UiSystem::Get().LayoutOf(*canvas) : nullptr;
    if (!layout) return;
    const bool world = layout->renderMode == RenderMode::WorldSpace;
    Ray ray;
    if (world) {
        const Camera* camera = Camera::main();
        if (!camera) return;
        ray = camera->ScreenPointToRay(eventData.position);
    }
    const Vector2 p = eventData.position;
    // Later nodes are drawn on top, so walking backwards puts the topmost hit first.
    for (size_t i = layout->nodes.size(); i-- > 0;) {
        const UiNode& node = layout->nodes[i];
        if (!node.blocksRaycasts || node.graphicCount == 0) continue;
        // The clip holds the minimum corner in x, y and the maximum in z, w, in screen pixels.
        if (!world &&
            (p.x < node.clip.x || p.y < node.clip.y || p.x > node.clip.z || p.y > node.clip.w))
            continue;
        Transform* t = node.transform.Get();
        if (!t || !t->gameObject().activeInHierarchy() || !AnyTarget(*layout, node)) continue;
        // Undoes rotation and scale, so a plain rectangle test suffices.
        const glm::mat4 toLocal = glm::inverse(t->localToWorldMatrix());
        float distance = 0;
        Vector2 local;
        if (world) {
            const glm::vec4 o = toLocal * glm::vec4(ray.origin, 1);
            const glm::vec4 d = toLocal * glm::vec4(ray.direction, 0);
            // The ray runs parallel to the element's plane; dividing would blow up.
            if (std::abs(d.z) < 1e-9f) continue;
            // The element lies in local z = 0: an origin at z -10 with direction z 2 meets it at
            // 5. A negative value is behind the ray's origin.
            distance = -o.z / d.z;  // the same along the ray in both spaces
            if (distance < 0) continue;
            local = {o.x + d.x * distance, o.y + d.y * distance};
        } else {
            const glm::vec4 l = toLocal * glm::vec4(p, 0, 1);
            local = {l.x, l.y};
        }
        if (!Inside(node.rect, local)) continue;
        RaycastResult hit;
        hit.gameObject = &t->gameObject();
        hit.distance = distance;
        hit.sortingOrder = layout->sortingOrder;
        // With a depthBase of 100, node 3 gets 103.
        hit.depth = layout->depthBase + static_cast<int32_t>(i);
        resultAppendList.push_back(hit);
    }
}

}  // namespace engine
