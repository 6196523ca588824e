#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/pointer.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/stable_order.h"

namespace engine {

namespace {

// References rather than pointers: World::Reset destroys objects without their hooks, so
// an entry may outlive its component and must then read as gone.
template <class T>
std::vector<Ref<T>>& Enabled() {
    static std::vector<Ref<T>> list;
    return list;
}

template <class T>
void Add(T& item) {
    auto& list = Enabled<T>();
    const Ref<T> ref(item);
    if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}

template <class T>
void Remove(T& item) {
    auto& list = Enabled<T>();
    const HandleId id = item.handleId();
    std::erase_if(list, [id](const Ref<T>& r) { return r.id() == id || !r; });
}

template <class T>
void Prune() {
    std::erase_if(Enabled<T>(), [](const Ref<T>& r) { return !r; });
}

template <class Handler>
bool Handles(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c.get())) return true;
    return false;
}

// The element itself or its nearest ancestor with an enabled Handler.
template <class Handler>
GameObject* Nearest(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
        if (Handles<Handler>(t->gameObject())) return &t->gameObject();
    return nullptr;
}

GameObject* NearestHover(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
        if (Handles<PointerEnterHandler>(t->gameObject()) ||
            Handles<PointerExitHandler>(t->gameObject()))
            return &t->gameObject();
    return nullptr;
}

// Every enabled Handler on `target`, in component order; a handler that adds or removes
// components in its call does not upset the walk.
template <class Handler, class Call>
void Send(GameObject* target, const char* hook, Call&& call) {
    if (!target) return;
    const auto& components = target->components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* handler = dynamic_cast<Handler*>(c))
            World::Guard(*c, hook, [&] { call(*handler); });
    }
}

}  // namespace

void BaseRaycaster::OnEnable() {
    Add<BaseRaycaster>(*this);
}

void BaseRaycaster::OnDisable() {
    Remove<BaseRaycaster>(*this);
}

void EventSystem::OnEnable() {
    Add<EventSystem>(*this);
}

void EventSystem::OnDisable() {
    Remove<EventSystem>(*this);
    entered_ = pressed_ = upTarget_ = clickTarget_ = dragTarget_ = nullptr;
    pressing_ = false;
}

EventSystem* EventSystem::current() {
    Prune<EventSystem>();
    auto& list = Enabled<EventSystem>();
    return list.empty() ? nullptr : list.front().Get();
}

void EventSystem::RaycastAll(const PointerEventData& eventData,
                             std::vector<RaycastResult>& raycastResults) const {
    raycastResults.clear();
    Prune<BaseRaycaster>();
    // A raycaster may enable or disable others while it reports; walk a snapshot, in
    // storage kept from frame to frame (a raycast from inside a raycast finds it taken and
    // makes its own).
    std::vector<Ref<BaseRaycaster>> raycasters = std::move(raycasterSnapshot_);
    raycasters.assign(Enabled<BaseRaycaster>().begin(), Enabled<BaseRaycaster>().end());
    for (const Ref<BaseRaycaster>& r : raycasters)
        if (BaseRaycaster* raycaster = r.Get(); raycaster && raycaster->isActiveAndEnabled())
            raycaster->Raycast(eventData, raycastResults);
    raycasters.clear();
    raycasterSnapshot_ = std::move(raycasters);
    StableOrder(raycastResults.begin(), raycastResults.end(),
                [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
}

GameObject* EventSystem::FirstHit(Vector2 position, PointerEventData& data) {
    data.position = position;
    RaycastAll(data, hits_);
    GameObject* hit = nullptr;
    for (const RaycastResult& r : hits_)
        if ((hit = r.gameObject.Get())) break;
    hits_.clear();  // the references would otherwise outlive a scene
    return hit;
}

void EventSystem::Process() {
    const PointerPress press = Pointer::press();
    const Vector2 at = Pointer::position();
    PointerEventData data(this);
    data.pressPosition = press.pressPosition;
    data.pointerPress = pressed_;

    GameObject* hover = NearestHover(FirstHit(at, data));
    data.position = at;
    if (hover != entered_.Get()) {
        data.pointerEnter = entered_;
        Send<PointerExitHandler>(entered_.Get(), "OnPointerExit",
                                 [&](PointerExitHandler& h) { h.OnPointerExit(data); });
        entered_ = hover;
        data.pointerEnter = entered_;
        Send<PointerEnterHandler>(hover, "OnPointerEnter",
                                  [&](PointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
    data.pointerEnter = entered_;

    // Held with both edges in one frame: the release ended the last press and a new one began.
    const bool releaseFirst = press.wentUp && press.wentDown && press.held;
    if (releaseFirst) Release(data);
    // A press still held from an earlier frame: the element it went down on follows the
    // pointer before a release this frame ends the press.
    if (pressing_ && !press.wentDown && at != dragAt_) {
        dragAt_ = at;
        Send<PointerDragHandler>(dragTarget_.Get(), "OnDrag",
                                 [&](PointerDragHandler& h) { h.OnDrag(data); });
    }
    if (press.wentDown) {
        GameObject* hit = FirstHit(press.pressPosition, data);
        data.position = at;
        pressed_ = Nearest<PointerDownHandler>(hit);
        upTarget_ = Nearest<PointerUpHandler>(hit);
        clickTarget_ = Nearest<PointerClickHandler>(hit);
        dragTarget_ = Nearest<PointerDragHandler>(hit);
        dragAt_ = press.pressPosition;
        pressing_ = true;
        data.pointerPress = pressed_ ? pressed_ : clickTarget_;
        Send<PointerDownHandler>(pressed_.Get(), "OnPointerDown",
                                 [&](PointerDownHandler& h) { h.OnPointerDown(data); });
    }
    if (press.wentUp && !releaseFirst) Release(data);
}

void EventSystem::Release(PointerEventData& data) {
    if (!pressing_) return;
    pressing_ = false;
    const Vector2 at = Pointer::position();
    Send<PointerUpHandler>(upTarget_.Get(), "OnPointerUp",
                           [&](PointerUpHandler& h) { h.OnPointerUp(data); });
    GameObject* over = Nearest<PointerClickHandler>(FirstHit(at, data));
    data.position = at;
    if (GameObject* click = clickTarget_.Get(); click && over == click)
        Send<PointerClickHandler>(click, "OnPointerClick",
                                  [&](PointerClickHandler& h) { h.OnPointerClick(data); });
    pressed_ = upTarget_ = clickTarget_ = dragTarget_ = nullptr;
    data.pointerPress = nullptr;
}

}  // namespace engine
