/*
 * Reuses scene objects by keeping given-back ones in per-name queues and instantiating only when a
 * queue has nothing live to offer. Create turns the template into a record, whose tag picks the
 * queue, and stamps that tag on the object as its name; Destroy reads the name back to find the
 * queue again. In-use lists are optional bookkeeping: Create and Destroy need the same `_inUsing`
 * value for an object, or its entry lingers in the list or a warning is logged.
 */
#include "toolkit/core/dict_pool.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"

namespace Korvel {

namespace {

bool Holds(const DictPool::ObjectQueue& queue, const engine::GameObject& object) {
    return std::any_of(queue.begin(), queue.end(), [&](const engine::Ref<engine::GameObject>& r) {
        return r.id() == object.handleId();
    });
}

void CallRecycle(engine::GameObject& object) {
    if (auto* listener = object.GetComponent<IEasyPool>()) listener->OnObjectRecycle();
}

}  // namespace

void DictPool::Awake() {
    instance = this;
    inUsing.clear();
    recycle.clear();
    pools.clear();
}

engine::GameObject& DictPool::Create(engine::Template* _target, engine::Transform* parent,
                                     bool _inUsing, bool active) {
    if (!_target) throw std::invalid_argument("DictPool.Create needs a template");
    const Pool& pool = GetPool(_target);
    ObjectQueue& queue = GetRecycle(pool.tag);

    // Something may have destroyed a waiting object (or marked it for the end of this
    // frame); it counts as none and leaves the queue.
    engine::GameObject* object = nullptr;
    while (!object && !queue.empty()) {
        object = queue.front().Get();
        queue.pop_front();
        if (object && object->destroyPending()) object = nullptr;
    }
    if (!object)
        object = &engine::Instantiate(*pool.prefab, parent);
    else if (parent)
        object->transform().SetParent(parent, true);

    // Drops the "(Clone)" of new instances, so that giving it back finds this pool.
    object->name(pool.tag);
    if (_inUsing) GetInUsing(pool.tag).emplace_back(object);
    // The listener runs before the requested active state is applied, so it can prepare a reused
    // object ahead of SetActive.
    if (auto* listener = object->GetComponent<IEasyPool>()) listener->OnObjectUsing();
    object->SetActive(active);
    return *object;
}

void DictPool::Destroy(engine::GameObject& _target, bool move, bool _inUsing) {
    const std::string& name = _target.name();
    ObjectQueue& queue = GetRecycle(name);
    _target.SetActive(false);
    if (_inUsing) {
        ObjectList& list = GetInUsing(name);
        auto it = std::find_if(
            list.begin(), list.end(),
            [&](const engine::Ref<engine::GameObject>& r) { return r.id() == _target.handleId(); });
        if (it != list.end())
            list.erase(it);
        else
            engine::Log::Warning("DictPool: \"" + _target.Path() +
                                 "\" was given back as in use but is not listed");
    }
    if (move) _target.transform().SetParent(&transform(), true);
    // A second entry would let two Create calls hand out the same object. The steps above have
    // already run by now, so a repeated give-back still deactivates and, if asked, moves the
    // object.
    if (Holds(queue, _target)) return;
    // Called before queueing, so a Create made inside the callback cannot be given this same
    // object.
    CallRecycle(_target);
    queue.emplace_back(&_target);
}

void DictPool::Destroy(std::span<const engine::Ref<engine::GameObject>> list, bool move,
                       bool _inUsing) {
    // With `_inUsing` set, each single Destroy may erase from an in-use list, which would shift
    // elements under this loop if `list` viewed that vector.
    const ObjectList copy(list.begin(), list.end());
    for (const auto& ref : copy)
        if (engine::GameObject* object = ref.Get()) Destroy(*object, move, _inUsing);
}

void DictPool::Destroy(std::span<engine::GameObject* const> list, bool move, bool _inUsing) {
    // Taken as references first, so an object that a callback destroys is skipped.
    const ObjectList copy(list.begin(), list.end());
    Destroy(std::span<const engine::Ref<engine::GameObject>>(copy), move, _inUsing);
}

DictPool::ObjectList& DictPool::InUsing(const engine::GameObject& _target) {
    return GetInUsing(_target.name());
}

DictPool::ObjectList& DictPool::GetInUsing(const std::string& _tag) {
    return inUsing[_tag];
}

DictPool::ObjectQueue& DictPool::GetRecycle(const std::string& _tag) {
    // An unknown name gets an empty queue. References to the map's values survive later
    // insertions, so a caller can hold one while other names are added.
    return recycle[_tag];
}

DictPool::Pool& DictPool::GetPool(engine::Template* target) {
    if (!target) throw std::invalid_argument("DictPool.GetPool needs a template");
    for (Pool& pool : pools)
        if (pool.prefab == target) return pool;
    // Records are matched by template pointer, and the tag is a copy of the name at first use;
    // renaming the template later does not change it.
    return pools.emplace_back(Pool{target->name(), target});
}

DictPool::Pool* DictPool::GetPoolByName(const engine::GameObject& _target) {
    for (Pool& pool : pools)
        if (pool.tag == _target.name()) return &pool;
    return nullptr;
}

}  // namespace Korvel
