#include "engine/ui/event_system.h"

#include <algorithm>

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
    // A raycaster may enable or disable others while it reports; walk a snapshot.
    const std::vector<Ref<BaseRaycaster>> raycasters = Enabled<BaseRaycaster>();
    for (const Ref<BaseRaycaster>& r : raycasters)
        if (BaseRaycaster* raycaster = r.Get(); raycaster && raycaster->isActiveAndEnabled())
            raycaster->Raycast(eventData, raycastResults);
}

}  // namespace engine
