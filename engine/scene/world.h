#pragma once
// The world: every scene object of the process, the active scene, and the frame loop.
//
// One frame, in this order (the game logic depends on it):
//   1. main-thread work posted by other threads, then input systems
//   2. Start of every component that became active and enabled before this step, in
//      creation order (one that appears during this step starts next frame)
//   3. fixed steps, as many as the scaled time owes (0.02 s each): FixedUpdate of every
//      active component, then each system's fixed step (the physics and its contacts),
//      then routines waiting for a fixed step
//   4. Update of every active, enabled, started component, in creation order
//   5. systems' update step (animators, agents)
//   6. routines whose wait is over
//   7. the tween service
//   8. LateUpdate, then systems' late step (the camera rig, then the UI's layout)
//   9. systems' render step (skipped headless): the scene, then the UI over it
//  10. end of frame: destruction of what was marked, then a requested scene load
//
// A component created during a frame gets Awake (and OnEnable) at once, and Start at
// step 2 of the next frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

class Scene {
  public:
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    // Top-level objects in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    bool isLoaded() const { return loaded_; }

  private:
    friend class World;
    int buildIndex_ = -1;
    std::string name_;
    bool loaded_ = false;
};

// Engine modules that take part in the frame (physics, animation, camera rig, renderer).
class FrameSystem {
  public:
    virtual ~FrameSystem() = default;
    virtual void OnInput() {}
    virtual void OnFixedStep(float /*fixedDeltaTime*/) {}
    virtual void OnUpdate(float /*deltaTime*/) {}
    virtual void OnLateUpdate(float /*deltaTime*/) {}
    virtual void OnRender() {}
    // Before the objects of the outgoing scene are destroyed / after a scene has loaded.
    virtual void OnSceneUnloading(Scene&) {}
    virtual void OnSceneLoaded(Scene&) {}
    // The bucket its steps are booked to in the frame profile; a literal.
    virtual std::string_view systemName() const { return "other systems"; }
};

class World {
  public:
    // The process's world. Tests start from nothing with engine::ResetEngine()
    // (engine/runtime/engine.h), which resets it along with the rest of the engine.
    static World& Get();

    // The world's part of ResetEngine: destroys every object at once (no hooks) and empties
    // the scene list. Routines, tweens and time are the engine's to reset; systems stay.
    void Reset();

    // -- objects --
    // A new empty object at the origin (unit scale, no rotation), at the top of the active
    // scene or under `parent` (placed at the parent's origin).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Marks for destruction at the end of this frame; children go with it.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Now, with the hooks (for tools and teardown; never inside a frame's iteration of
    // that object).
    void DestroyImmediate(GameObject& object);
    // Keeps the object (a root object) alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);

    // First component of type T (class or interface) on an object active in the hierarchy,
    // in creation order. What is marked for destruction (the component or its object) is
    // already gone as far as a search is concerned.
    template <class T>
    T* FindFirstObjectByType() const {
        return FindFirstObjectByType<T>([](const T&) { return true; });
    }
    // The same, among those `accept` takes; nothing is allocated.
    template <class T, class Accept>
    T* FindFirstObjectByType(Accept&& accept) const {
        for (Component* c : components_)
            if (c && !c->destroyPending_ && c->owner_->activeInHierarchy_ &&
                !c->owner_->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c); t && accept(*t)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsByType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && (includeInactive || c->owner_->activeInHierarchy_))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // First active object with exactly this name, in creation order.
    GameObject* Find(std::string_view name) const;

    // -- scenes --
    // The build list: index i is built by builders[i] (content files register theirs).
    using SceneBuilder = std::function<void(Scene&)>;
    void SetBuildScene(int buildIndex, std::string name, SceneBuilder builder);
    int sceneCountInBuild() const { return static_cast<int>(buildList_.size()); }
    Scene& activeScene() { return *activeScene_; }
    // Requests a load; it happens at the end of the current frame (or at once when no
    // frame is running). Every object of the active scene is destroyed, those marked to
    // survive are kept, and the new scene's objects are created.
    void LoadScene(int buildIndex);
    void LoadSceneNow(int buildIndex);

    // -- the frame --
    void AddSystem(FrameSystem* system);  // called in the order added; not owned
    void RemoveSystem(FrameSystem* system);
    const std::vector<FrameSystem*>& systems() const { return systems_; }
    // Runs one frame of `deltaTime` real seconds.
    void Frame(float deltaTime);
    // Runs frames of `frameTime` until `seconds` of real time have been stepped.
    void Simulate(float seconds, float frameTime = 1.0f / 60.0f);
    bool inFrame() const { return inFrame_; }

    // Calls a hook, catching what it throws and logging it with the object's path.
    template <class F>
    static void Guard(Component& c, const char* hook, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            ReportFault(c, hook, e.what());
        } catch (...) {
            ReportFault(c, hook, "unknown exception");
        }
    }
    static void ReportFault(const Component& c, const char* hook, const char* what);

    // -- for content loading: attach every component of a whole tree first, then run the
    //    creation hooks in creation order, so that nothing half-built runs --
    Component& AttachWithoutHooks(GameObject& object, std::unique_ptr<Component> component);
    void RunCreationHooks(Component& c);

    size_t objectCount() const { return objects_.size(); }
    size_t componentCount() const { return componentCount_; }

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class Scene;
    World();

    void Register(GameObject* object);
    void Register(Component* component);
    void RunStarts();
    void RunFixedSteps();
    void DestroyMarked();
    void DestroyTree(GameObject& object, bool runHooks);
    // Out of every list of the world (its owner frees it).
    void Unregister(Component& c);
    void AddRoot(GameObject& object);
    void DetachRoot(GameObject& object);
    // Closes the places roots that went have left in roots_, unless a walk over it is on.
    void CompactRoots();
    void CompactComponents();
    // Calls `call` on every started, live component of the list of `hook` (0 fixed update,
    // 1 update, 2 late update): every component in creation order, less those whose hook
    // was found to be the base's do-nothing one.
    template <class Call>
    void RunHook(int hook, const char* name, Call&& call);
    void SetLive(Component& c, bool live);
    void ApplyPendingLoad();
    // Calls `step` on every system, each timed under its own name while profiling.
    template <class Step>
    void RunSystems(Step&& step);

    struct BuildEntry {
        std::string name;
        SceneBuilder builder;
    };

    std::vector<std::unique_ptr<GameObject>> objects_;  // roots and children alike
    std::vector<GameObject*> roots_;         // top-level objects, creation order; null = gone
    std::vector<Component*> components_;     // creation order; null = removed
    std::vector<Component*> pendingStart_;   // creation order; null = gone
    std::vector<GameObject*> destroyQueue_;  // null = gone already
    std::vector<Component*> componentDestroyQueue_;  // null = gone already
    // RunHook's: fixed update, update, late update; null = gone or idle, closed up when
    // half the places are empty and no pass is under way.
    std::vector<Component*> hookLists_[3];
    size_t hookHoles_[3] = {0, 0, 0};
    int hookPasses_ = 0;
    std::vector<FrameSystem*> systems_;
    std::vector<int> systemBuckets_;  // beside systems_: profile buckets, -1 until first profiled
    std::vector<BuildEntry> buildList_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> dontDestroyScene_;
    Scene* activeScene_ = nullptr;
    int pendingLoad_ = -1;
    uint64_t nextCreation_ = 1;
    size_t componentCount_ = 0;
    size_t removedComponents_ = 0;
    size_t removedRoots_ = 0;
    int rootWalks_ = 0;  // walks over roots_ by index under way: no compaction meanwhile
    double fixedAccumulator_ = 0;
    bool inFrame_ = false;
};

// Shorthands for the usual calls.
inline void Destroy(GameObject& o) {
    World::Get().Destroy(o);
}
inline void Destroy(Component& c) {
    World::Get().Destroy(c);
}

}  // namespace engine
