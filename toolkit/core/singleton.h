#pragma once
// Scene-component bases for managers that exist once per scene and are reached from
// anywhere through T::Instance(). T is the deriving class itself:
//
//   class ScoreManager : public Korvel::Singleton<ScoreManager> { ... };
//
// Each T has its own registration. The registration is a Ref, so it tests as empty once
// its object is destroyed (by a scene load, say); the next Instance() or the next scene's
// Awake registers the new one. Nothing is logged by either base.

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace Korvel {

namespace singleton_detail {

// A registration marked for destruction at the end of this frame, the component alone or
// its whole object, counts as empty: otherwise the manager replacing it in the same frame
// would remove itself as a duplicate, and the scene would be left with none.
template <class T>
T* Live(const engine::Ref<T>& instance) {
    T* t = instance.Get();
    return t && !t->destroyPending() && !t->gameObject().destroyPending() ? t : nullptr;
}

// Finds the first active T of the loaded scenes that is not on its way out, or makes an
// object named after T with a fresh T on it. The component found may not have had its
// Awake yet; its Awake will see itself registered and keep it.
template <class T>
T& FindOrCreate(engine::Ref<T>& instance) {
    if (T* live = Live(instance)) return *live;
    engine::World& world = engine::World::Get();
    if (T* found = world.FindFirstObjectByType<T>()) {
        instance = found;
        return *found;
    }
    T& made = world.CreateObject(engine::TypeName<T>()).template AddComponent<T>();
    // Awake registered it already, unless a deriving Awake skipped the base: store it anyway
    // so that Instance() never comes back empty.
    instance = &made;
    return made;
}

// False for a duplicate, whose whole object is then marked for destruction.
template <class T>
bool Register(engine::Ref<T>& instance, T& self) {
    T* live = Live(instance);
    if (live && live != &self) {
        engine::World::Get().Destroy(self.gameObject());
        return false;
    }
    instance = &self;
    return true;
}

}  // namespace singleton_detail

// One per scene, replaced when a new scene is loaded.
template <class T>
class Singleton : public engine::Component {
  public:
    static inline engine::Ref<T> instance;

    // The registered component; found or created when the registration is empty. Never
    // empty: a T created here carries only its constructor defaults.
    static T& Instance() { return singleton_detail::FindOrCreate(instance); }

    // Deriving classes that override Awake call this first.
    void Awake() override { singleton_detail::Register(instance, static_cast<T&>(*this)); }

  protected:
    Singleton() = default;
};

// The same, and the registered object survives scene loads, so the copy placed in a later
// scene finds a live registration and removes itself (without being marked to survive).
template <class T>
class SingletonDontDestroy : public engine::Component {
  public:
    static inline engine::Ref<T> instance;

    static T& Instance() { return singleton_detail::FindOrCreate(instance); }

    void Awake() override {
        if (singleton_detail::Register(instance, static_cast<T&>(*this)))
            engine::World::Get().DontDestroyOnLoad(gameObject());
    }

  protected:
    SingletonDontDestroy() = default;
};

}  // namespace Korvel
