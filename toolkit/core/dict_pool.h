#pragma once
// The scene's object pool: hands out instances of templates and takes them back for reuse
// instead of destroying them. Pools are keyed by name: every object handed out is named
// exactly after its template, and an object given back goes to the pool of its current
// name (so an object its owner renames goes back to the pool of the new name).
//
//   GameObject& coin = DictPool::instance->Create(coinTemplate, &row.transform());
//   DictPool::instance->Destroy(coin);  // inactive, queued; the next Create reuses it
//
// Reuse is first in, first out. Nothing is ever destroyed by the pool; a scene load
// destroys it with all its objects, and the next scene's pool starts empty.

#include <deque>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace Korvel {

// For components of pooled objects that want to know when the object is handed out and
// given back. The pool asks the object itself (not its children) for the first one.
class IEasyPool {
  public:
    virtual ~IEasyPool() = default;
    virtual void OnObjectUsing() = 0;
    virtual void OnObjectRecycle() = 0;
};

class DictPool : public engine::Component {
  public:
    struct Pool {
        std::string tag;  // the template's name
        engine::Template* prefab = nullptr;
    };
    using ObjectList = std::vector<engine::Ref<engine::GameObject>>;
    using ObjectQueue = std::deque<engine::Ref<engine::GameObject>>;  // head = next reused

    // Records stay where they are as more are added, so a returned Pool& stays valid.
    std::deque<Pool> pools;
    // Per name: objects handed out with the in-use flag and not given back yet.
    std::unordered_map<std::string, ObjectList> inUsing;
    // Per name: objects given back (inactive), waiting for reuse.
    std::unordered_map<std::string, ObjectQueue> recycle;

    static inline engine::Ref<DictPool> instance;  // the live pool, set at creation

    void Awake() override;

    // Hands out an instance of `_target`: the head of its waiting queue (moved under
    // `parent`, keeping its world placement, when a parent is given) or a new instance
    // (placed as the template places it under `parent`, or at the top of the scene).
    // Throws std::invalid_argument for a null template.
    engine::GameObject& Create(engine::Template* _target, engine::Transform* parent = nullptr,
                               bool _inUsing = false, bool active = true);
    // Gives one object back: deactivated, queued once (a second give-back only
    // deactivates), optionally moved under the pool's own object.
    void Destroy(engine::GameObject& _target, bool move = false, bool _inUsing = false);
    // Each object in list order, as the single form; objects already destroyed are skipped.
    // The list is copied first, so it may be one of the pool's own in-use lists.
    void Destroy(std::span<const engine::Ref<engine::GameObject>> list, bool move = false,
                 bool _inUsing = false);
    void Destroy(std::span<engine::GameObject* const> list, bool move = false,
                 bool _inUsing = false);

    // The live lists and queues (not copies), created and registered on first need.
    ObjectList& InUsing(const engine::GameObject& _target);
    ObjectList& GetInUsing(const std::string& _tag);
    ObjectQueue& GetRecycle(const std::string& _tag);
    // The record of a template, registered on first need under the template's name.
    Pool& GetPool(engine::Template* target);
    // The first record whose tag is the object's name; null when none.
    Pool* GetPoolByName(const engine::GameObject& _target);
};

}  // namespace Korvel
