/*
 * Turns the enabled canvases into flat lists of nodes and graphics that can be drawn and
 * hit-tested without walking the object tree. The late step calls Layout, which gives each active
 * root canvas a slot, LayOutCanvas sets that canvas's rectangle and scale, and Visit walks its
 * objects depth first, handing opacity, flags and clipping down. Slots are reused between frames,
 * so order_ alone says which entries of layouts_ are current and in what order they are drawn.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/stable_order.h"

namespace engine {

namespace {

// Call it after the list is filled. With 5 elements in a capacity of 8, 10 exceeds 8 and the
// capacity becomes 16; with 4 nothing happens, nor with an empty list that has no storage.
template <class V>
void ReserveHeadroom(V& list) {
    // Doubling, so a list that keeps growing still makes few allocations.
    if (list.size() * 2 > list.capacity()) list.reserve(list.capacity() * 2);
}

// Counts the object itself and everything below it, inactive objects included, so a leaf gives 1.
size_t CountTree(const Transform& t) {
    size_t n = 1;
    for (int i = 0; i < t.childCount(); ++i) n += CountTree(t.GetChild(i));
    return n;
}

}  // namespace

// What an object hands to its children. Visit changes its own copy, so a group or mask affects the
// subtree below it and never its siblings.
struct UiSystem::Inherited {
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;
    // Wide enough that the first mask's Intersect yields just that mask's box.
    Vector4 clip{-1e30f, -1e30f, 1e30f, 1e30f};
    bool overlay = true;
};

namespace {

// The upright box around the four transformed corners, so a turned mask clips to its bounding box,
// not to its turned shape. The result is in pixels only where world units are pixels, as under an
// overlay canvas.
Vector4 ScreenBox(const Transform& t, const Rect& r) {
    const glm::mat4& m = t.localToWorldMatrix();
    // Starts inside out, so the first corner sets all four sides.
    Vector4 box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const Vector2 corner :
         {Vector2(r.x, r.y), Vector2(r.x + r.width, r.y), Vector2(r.x, r.y + r.height),
          Vector2(r.x + r.width, r.y + r.height)}) {
        const glm::vec4 p = m * glm::vec4(corner, 0, 1);
        box = {std::min(box.x, p.x), std::min(box.y, p.y), std::max(box.z, p.x),
               std::max(box.w, p.y)};
    }
    return box;
}

// Boxes that don't meet give an inverted result, not a zero one: x from 0 to 10 with x from 20 to
// 30 gives 20 to 10. Further intersections keep it inverted.
Vector4 Intersect(const Vector4& a, const Vector4& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

}  // namespace

UiSystem& UiSystem::Get() {
    static UiSystem* system = new UiSystem();  // in the frame until exit
    return *system;
}

// Adding a canvas twice keeps its first place, which matters because that place breaks ties in the
// drawing order.
void UiSystem::Add(Canvas& canvas) {
    const Ref<Canvas> ref(canvas);
    if (std::find(canvases_.begin(), canvases_.end(), ref) == canvases_.end())
        canvases_.push_back(ref);
}

void UiSystem::Remove(Canvas& canvas) {
    const HandleId id = canvas.handleId();
    std::erase_if(canvases_, [id](const Ref<Canvas>& r) { return r.id() == id || !r; });
}

void UiSystem::Reset() {
    canvases_.clear();
    layouts_.clear();
    order_.clear();
    screen_ = {0, 0};
    Pointer::Reset();
}

void UiSystem::OnUpdate(float) {
    if (EventSystem* events = EventSystem::current())
        World::Guard(*events, "Process", [events] { events->Process(); });
}

void UiSystem::OnLateUpdate(float) {
    // Kept for Visit, which passes it to the selectables' visuals; a Layout called outside the
    // late step uses the last value again.
    realSeconds_ = Time::unscaledDeltaTime();
    Layout({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

const CanvasLayout* UiSystem::LayoutOf(const Canvas& canvas) const {
    const HandleId id = canvas.handleId();
    // Goes through order_, since slots beyond those used are leftovers. The pointer returned is
    // good only until the next Layout, which may refill or move the slots.
    for (uint32_t slot : order_)
        if (layouts_[slot].canvas.id() == id) return &layouts_[slot];
    return nullptr;
}

void UiSystem::Layout(Vector2 screen) {
    screen_ = screen;
    // Dead references must go first: the loop below uses Get() without a null check.
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    order_.clear();
    size_t used = 0;
    for (const Ref<Canvas>& ref : canvases_) {
        Canvas* canvas = ref.Get();
        // A nested canvas gets no slot of its own; Visit reaches it as an ordinary object of its
        // root's tree.
        if (!canvas->isActiveAndEnabled() || canvas->gameObject().destroyPending() ||
            !canvas->isRootCanvas())
            continue;
        if (used == layouts_.size()) layouts_.emplace_back();
        order_.push_back(static_cast<uint32_t>(used));
        CanvasLayout& layout = layouts_[used++];
        LayOutCanvas(layout, *canvas, screen);
    }
    // Slots beyond those used keep their vectors for a later frame, but no references.
    for (size_t i = used; i < layouts_.size(); ++i) {
        layouts_[i].nodes.clear();
        layouts_[i].graphics.clear();
        layouts_[i].canvas = nullptr;
    }
    // Two world-space canvases compare equal whatever their sortingOrder, so the stable sort
    // leaves them in the order they were enabled.
    StableOrder(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
        const CanvasLayout& x = layouts_[a];
        const CanvasLayout& y = layouts_[b];
        const bool xWorld = x.renderMode == RenderMode::WorldSpace;
        const bool yWorld = y.renderMode == RenderMode::WorldSpace;
        if (xWorld != yWorld) return xWorld;
        return !xWorld && x.sortingOrder < y.sortingOrder;
    });
    int32_t depth = 1;  // 0 is left to raycasters that know no drawing order
    // Gives every node of the frame its own depth: a first canvas of 3 nodes has base 1 and takes
    // 1 to 3, so the next one starts at 4.
    for (uint32_t slot : order_) {
        layouts_[slot].depthBase = depth;
        depth += static_cast<int32_t>(layouts_[slot].nodes.size());
    }
}

void UiSystem::LayOutCanvas(CanvasLayout& layout, Canvas& canvas, Vector2 screen) {
    if (layout.canvas.id() != canvas.handleId()) {
        // A canvas new to this slot: room for every object below it, shown or not, so
        // switching parts of the screen on in play lays them out without allocating.
        const size_t objects = CountTree(canvas.transform());
        layout.nodes.reserve(objects);
        layout.graphics.reserve(objects);
    }
    layout.canvas = canvas;
    layout.renderMode = canvas.renderMode;
    layout.sortingOrder = canvas.sortingOrder;
    layout.nodes.clear();
    layout.graphics.clear();

    Transform& t = canvas.transform();
    // Visit sets offsets on objects below a root, so a canvas that was nested in an earlier layout
    // could still carry one.
    t.layoutOffset({0, 0});
    RectTransform* own = canvas.gameObject().GetComponent<RectTransform>();
    Rect rect;
    Inherited in;
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) {
        const CanvasScaler* scaler = canvas.gameObject().GetComponent<CanvasScaler>();
        const float s = scaler && scaler->enabled() ? scaler->ScaleFactor(screen) : 1.0f;
        // Zero or less falls back to 1, which keeps the division below defined.
        canvas.scaleFactor_ = s > 0 ? s : 1.0f;
        // A 1920 by 1080 screen at factor 1.5 gives 1280 by 720 units, a rectangle starting at
        // (-640, -360) about the canvas's centre.
        const Vector2 size = screen / canvas.scaleFactor_;
        rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        // The canvas's world is the screen's pixels: set only on a change, so the elements'
        // placements are not recomputed every frame for nothing.
        const Vector3 centre(screen.x / 2, screen.y / 2, 0);
        const Vector3 scale(canvas.scaleFactor_, canvas.scaleFactor_, 1);
        if (t.position() != centre) t.position(centre);
        if (t.localScale() != scale) t.localScale(scale);
    } else {
        canvas.scaleFactor_ = 1;
        // With no parent rectangle to anchor to, sizeDelta is the whole size and the anchors play
        // no part.
        const Vector2 size = own ? own->sizeDelta : Vector2(100, 100);
        const Vector2 pivot = own ? own->pivot : Vector2(0.5f, 0.5f);
        rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        // Turns mask clipping off, because world units here are not window pixels.
        in.overlay = false;
    }
    layout.scaleFactor = canvas.scaleFactor_;
    // Visit leaves the root's rectangle alone, so it is stored here.
    if (own) own->rect_ = rect;
    Visit(layout, t, rect, in);
    // Room for at least twice what this frame held: a screen grows its shown elements in steps (a
    // countdown, a row, a popup switched on in play), and each step would otherwise cost
    // an allocation in the frame it first shows.
    ReserveHeadroom(layout.nodes);
    ReserveHeadroom(layout.graphics);
}

void UiSystem::Visit(CanvasLayout& layout, Transform& t, const Rect& parentRect,
                     const Inherited& parent) {
    GameObject& object = t.gameObject();
    // An inactive object drops out with its whole subtree; an inactive root would leave the layout
    // empty.
    if (!object.activeInHierarchy()) return;
    // Holds for the canvas's own object alone, since each visit adds its node before going to the
    // children.
    const bool root = layout.nodes.empty();

    RectTransform* rt = nullptr;
    Shadow* shadow = nullptr;
    bool mask = false;
    Inherited in = parent;
    // Children are visited after this object's components, so its graphics form one unbroken run
    // from here.
    const uint32_t firstGraphic = static_cast<uint32_t>(layout.graphics.size());
    Selectable* selectables[4];
    int selectableCount = 0;
    for (const auto& c : object.components()) {
        auto* ui = dynamic_cast<UIBehaviour*>(c.get());
        if (!ui) continue;
        switch (ui->uiKind()) {
            case UiKind::RectTransform:
                if (!rt) rt = static_cast<RectTransform*>(ui);
                break;
            case UiKind::CanvasGroup:
                if (const auto* group = static_cast<CanvasGroup*>(ui); group->enabled()) {
                    // Under a parent opacity of 0.5, a group of 0.5 gives 0.25, or 0.5 again if it
                    // ignores its parents.
                    if (group->ignoreParentGroups) {
                        in.alpha = group->alpha();
                        in.blocksRaycasts = group->blocksRaycasts;
                        in.interactable = group->interactable;
                    } else {
                        in.alpha *= group->alpha();
                        in.blocksRaycasts = in.blocksRaycasts && group->blocksRaycasts;
                        in.interactable = in.interactable && group->interactable;
                    }
                }
                break;
            case UiKind::RectMask:
                mask = mask || ui->enabled();
                break;
            case UiKind::Graphic:
                if (ui->enabled()) layout.graphics.emplace_back(static_cast<Graphic*>(ui));
                break;
            case UiKind::Shadow:
                if (ui->enabled()) shadow = static_cast<Shadow*>(ui);
                break;
            case UiKind::Selectable:
                if (ui->enabled() && selectableCount < 4)
                    selectables[selectableCount++] = static_cast<Selectable*>(ui);
                break;
            case UiKind::Slider:
                // Before the walk reaches the fill below it.
                if (ui->enabled()) static_cast<Slider*>(ui)->UpdateFill();
                break;
            case UiKind::Canvas:
            case UiKind::Other:
                break;
        }
    }

    Rect rect = parentRect;
    if (!root) {
        Vector2 offset;
        if (rt) {
            const Vector2 origin(parentRect.x, parentRect.y);
            const Vector2 size(parentRect.width, parentRect.height);
            // In a parent rectangle (-640, -360, 1280, 720), anchors (0, 0) to (1, 0), sizeDelta
            // (-40, 60) and a centred pivot give a size of 1240 by 60, an offset of (0, -360) and
            // the rectangle (-620, -30, 1240, 60).
            const Vector2 lo = origin + rt->anchorMin * size;
            const Vector2 hi = origin + rt->anchorMax * size;
            const Vector2 own = hi - lo + rt->sizeDelta;
            offset = lo + (hi - lo) * rt->pivot;
            rect = {-rt->pivot.x * own.x, -rt->pivot.y * own.y, own.x, own.y};
            rt->rect_ = rect;
        } else {
            // A plain object groups its children: it fills its parent, about its centre.
            offset = {parentRect.x + parentRect.width / 2, parentRect.y + parentRect.height / 2};
            rect = {-parentRect.width / 2, -parentRect.height / 2, parentRect.width,
                    parentRect.height};
        }
        // Must precede ScreenBox below, which reads the world matrix this offset feeds into.
        t.layoutOffset(offset);
    }
    // The mask clips its own object's graphics too, as the node below takes the narrowed clip.
    if (mask && in.overlay) in.clip = Intersect(in.clip, ScreenBox(t, rect));

    // Waits until all components are seen, because a CanvasGroup listed after the selectable can
    // still change interactable.
    for (int i = 0; i < selectableCount; ++i)
        World::Guard(*selectables[i], "UpdateVisual",
                     [&] { selectables[i]->UpdateVisual(realSeconds_, in.interactable); });

    // Filled completely before the recursion: adding the children's nodes may move the vector and
    // leave this reference dangling.
    UiNode& node = layout.nodes.emplace_back();
    node.transform = t;
    node.rect = rect;
    node.alpha = in.alpha;
    node.blocksRaycasts = in.blocksRaycasts;
    node.interactable = in.interactable;
    node.clip = in.clip;
    node.firstGraphic = firstGraphic;
    node.graphicCount = static_cast<uint32_t>(layout.graphics.size()) - firstGraphic;
    node.shadow = shadow;

    for (int i = 0; i < t.childCount(); ++i) Visit(layout, t.GetChild(i), rect, in);
}

}  // namespace engine
