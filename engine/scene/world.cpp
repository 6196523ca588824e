#include "engine/scene/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/core/dispatcher.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/routine/routine.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"

namespace engine {

namespace {

// Clears the entry at `slot` if it still holds `item`.
template <class T>
bool TakeOut(std::vector<T*>& list, size_t slot, const T* item) {
    if (slot >= list.size() || list[slot] != item) return false;
    list[slot] = nullptr;
    return true;
}

}  // namespace

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* o : World::Get().roots_)
        if (o && o->scene() == this) out.push_back(o);
    return out;
}

World& World::Get() {
    static World* world = new World();  // lives until exit; objects may outlive statics
    return *world;
}

World::World() : scene_(std::make_unique<Scene>()), dontDestroyScene_(std::make_unique<Scene>()) {
    scene_->name_ = "Untitled";
    scene_->loaded_ = true;
    dontDestroyScene_->name_ = "DontDestroyOnLoad";
    dontDestroyScene_->loaded_ = true;
    activeScene_ = scene_.get();
}

void World::ReportFault(const Component& c, const char* hook, const char* what) {
    Log::Error(fmt::format("Exception in {}.{} on \"{}\": {}", c.typeName(), hook,
                           c.gameObject().Path(), what));
}

// ---------------------------------------------------------------- creation

void World::Register(GameObject* object) {
    object->creationOrder_ = nextCreation_++;
}

void World::Register(Component* c) {
    c->creationOrder_ = nextCreation_++;
    c->worldSlot_ = components_.size();
    components_.push_back(c);
    c->startSlot_ = pendingStart_.size();
    pendingStart_.push_back(c);
    ++componentCount_;
    for (int h = 0; h < 3; ++h) {
        c->hookSlots_[h] = static_cast<uint32_t>(hookLists_[h].size());
        hookLists_[h].push_back(c);
    }
}

void World::Unregister(Component& c) {
    if (TakeOut(components_, c.worldSlot_, &c)) ++removedComponents_;
    if (!c.started_) TakeOut(pendingStart_, c.startSlot_, &c);
    if (c.destroyPending_) TakeOut(componentDestroyQueue_, c.destroySlot_, &c);
    --componentCount_;
    // Also in the middle of a pass (destroyed at once by another's hook): it is not reached.
    for (int h = 0; h < 3; ++h)
        if (TakeOut(hookLists_[h], c.hookSlots_[h], &c)) ++hookHoles_[h];
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(this, std::move(name))));
    GameObject* o = objects_.back().get();
    o->worldSlot_ = objects_.size() - 1;
    Register(o);
    o->scene_ = activeScene_;
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
        o->scene_ = parent->object_->scene_;
        o->activeInHierarchy_ = parent->object_->activeInHierarchy_;
    } else {
        AddRoot(*o);
    }
    return *o;
}

Component& World::AttachWithoutHooks(GameObject& object, std::unique_ptr<Component> component) {
    Component& c = *component;
    object.Attach(std::move(component), false);
    return c;
}

void World::RunCreationHooks(Component& c) {
    if (c.awoken_) return;
    c.awoken_ = true;
    Guard(c, "Awake", [&] { c.Awake(); });
    if (!c.destroyPending_ && c.owner_) SetLive(c, c.enabled_ && c.owner_->activeInHierarchy_);
}

void World::SetLive(Component& c, bool live) {
    if (c.live_ == live) return;
    c.live_ = live;
    if (live)
        Guard(c, "OnEnable", [&] { c.OnEnable(); });
    else
        Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    object.destroySlot_ = destroyQueue_.size();
    destroyQueue_.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    component.destroySlot_ = componentDestroyQueue_.size();
    componentDestroyQueue_.push_back(&component);
}

void World::DestroyImmediate(GameObject& object) {
    DestroyTree(object, true);
}

void World::AddRoot(GameObject& object) {
    object.rootSlot_ = roots_.size();
    roots_.push_back(&object);
}

// A root leaves its place empty, and the places are closed in one pass once half the list is
// empty: taking N roots out costs N, not N times the roots that stay.
void World::DetachRoot(GameObject& object) {
    if (TakeOut(roots_, object.rootSlot_, &object)) ++removedRoots_;
    if (removedRoots_ * 2 > roots_.size()) CompactRoots();
}

void World::CompactRoots() {
    if (rootWalks_ > 0 || removedRoots_ == 0) return;
    size_t kept = 0;
    for (GameObject* o : roots_)
        if (o) {
            o->rootSlot_ = kept;
            roots_[kept++] = o;
        }
    roots_.resize(kept);
    removedRoots_ = 0;
}

void World::DestroyTree(GameObject& object, bool runHooks) {
    // Collect the subtree first: hooks must see a whole hierarchy, and only then is it
    // taken apart.
    std::vector<GameObject*> subtree{&object};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform_.children_) subtree.push_back(c->object_);

    if (runHooks) {
        for (GameObject* o : subtree)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                RoutineScheduler::Get().StopAll(c.handleId());
                if (c.awoken_) SetLive(c, false);
            }
        for (GameObject* o : subtree)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.awoken_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
            }
    }

    if (Transform* p = object.transform_.parent_) {
        auto& siblings = p->children_;
        auto it = std::find(siblings.begin(), siblings.end(), &object.transform_);
        if (it != siblings.end()) siblings.erase(it);
        object.transform_.parent_ = nullptr;
    } else {
        DetachRoot(object);
    }

    // Each object and component knows where the world's lists hold it: taking a tree out
    // costs its own size, whatever the size of the world.
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            RoutineScheduler::Get().StopAll(c->handleId());
            Unregister(*c);
        }
        if (o->destroyPending_) TakeOut(destroyQueue_, o->destroySlot_, o);
    }
    // Free children before parents so no destructor sees a freed parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        const size_t slot = o->worldSlot_;
        if (slot < objects_.size() && objects_[slot].get() == o) {
            std::swap(objects_[slot], objects_.back());
            objects_[slot]->worldSlot_ = slot;
            objects_.pop_back();
        }
    }
}

void World::DestroyMarked() {
    // OnDestroy may destroy more; those go in this same end of frame, in a later round:
    // each round takes the components marked alone, then the objects. The queues are walked
    // in place, so that what a hook destroys at once is taken out of them before its turn.
    size_t components = 0, objects = 0;
    while (components < componentDestroyQueue_.size() || objects < destroyQueue_.size()) {
        for (const size_t end = componentDestroyQueue_.size(); components < end; ++components) {
            Component* c = componentDestroyQueue_[components];
            if (!c) continue;
            GameObject* o = c->owner_;
            RoutineScheduler::Get().StopAll(c->handleId());
            if (c->awoken_) {
                SetLive(*c, false);
                Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            }
            // Its hook destroyed its object, and it went with it.
            if (!componentDestroyQueue_[components]) continue;
            Unregister(*c);
            auto owned = std::find_if(o->components_.begin(), o->components_.end(),
                                      [c](const auto& u) { return u.get() == c; });
            if (owned != o->components_.end()) o->components_.erase(owned);
        }
        for (const size_t end = destroyQueue_.size(); objects < end; ++objects)
            if (GameObject* o = destroyQueue_[objects]) DestroyTree(*o, true);
    }
    componentDestroyQueue_.clear();
    destroyQueue_.clear();
}

void World::CompactComponents() {
    if (removedComponents_ == 0) return;
    size_t kept = 0;
    for (Component* c : components_)
        if (c) {
            c->worldSlot_ = kept;
            components_[kept++] = c;
        }
    components_.resize(kept);
    removedComponents_ = 0;
}

template <class Call>
void World::RunHook(int hook, const char* name, Call&& call) {
    std::vector<Component*>& list = hookLists_[hook];
    if (hookPasses_ == 0 && hookHoles_[hook] * 2 > list.size()) {
        size_t kept = 0;
        for (Component* c : list)
            if (c) {
                c->hookSlots_[hook] = static_cast<uint32_t>(kept);
                list[kept++] = c;
            }
        list.resize(kept);
        hookHoles_[hook] = 0;
    }
    const uint8_t idle = static_cast<uint8_t>(1u << hook);
    ++hookPasses_;
    // Walked by index up to where it ended when the pass began: what a hook creates is
    // added behind and starts next frame anyway.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || !c->live_) continue;
        Guard(*c, name, [&] { call(*c); });
        if (list[i] == c && (c->idleHooks_ & idle)) {
            list[i] = nullptr;
            ++hookHoles_[hook];
        }
    }
    --hookPasses_;
}

void World::DontDestroyOnLoad(GameObject& object) {
    if (object.transform_.parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects: \"" + object.Path() + "\"");
        return;
    }
    std::vector<Transform*> stack{&object.transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->object_->scene_ = dontDestroyScene_.get();
        for (Transform* c : t->children_) stack.push_back(c);
    }
}

GameObject* World::Find(std::string_view name) const {
    GameObject* best = nullptr;
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && o->name_ == name &&
            (!best || o->creationOrder_ < best->creationOrder_))
            best = o.get();
    return best;
}

// ---------------------------------------------------------------- scenes

void World::SetBuildScene(int buildIndex, std::string name, SceneBuilder builder) {
    if (buildIndex < 0) throw std::invalid_argument("negative build index");
    if (buildList_.size() <= static_cast<size_t>(buildIndex)) buildList_.resize(buildIndex + 1);
    buildList_[buildIndex] = {std::move(name), std::move(builder)};
}

void World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuild() || !buildList_[buildIndex].builder)
        throw std::out_of_range(fmt::format("no scene with build index {} (the build has {})",
                                            buildIndex, sceneCountInBuild()));
    if (inFrame_)
        pendingLoad_ = buildIndex;
    else
        LoadSceneNow(buildIndex);
}

void World::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuild() || !buildList_[buildIndex].builder)
        throw std::out_of_range(fmt::format("no scene with build index {}", buildIndex));
    for (FrameSystem* s : systems_) s->OnSceneUnloading(*activeScene_);
    // Everything of the outgoing scene goes, with its hooks; survivors live elsewhere. One
    // pass in order: what a hook adds is a root at the end, which the pass reaches too.
    ++rootWalks_;
    for (size_t i = 0; i < roots_.size(); ++i)
        if (GameObject* o = roots_[i]; o && o->scene_ == scene_.get()) DestroyTree(*o, true);
    --rootWalks_;
    CompactRoots();
    DestroyMarked();
    CompactComponents();
    scene_->loaded_ = false;
    scene_ = std::make_unique<Scene>();
    scene_->buildIndex_ = buildIndex;
    scene_->name_ = buildList_[buildIndex].name;
    activeScene_ = scene_.get();
    buildList_[buildIndex].builder(*scene_);
    scene_->loaded_ = true;
    for (FrameSystem* s : systems_) s->OnSceneLoaded(*scene_);
}

void World::ApplyPendingLoad() {
    if (pendingLoad_ < 0) return;
    const int index = pendingLoad_;
    pendingLoad_ = -1;
    LoadSceneNow(index);
}

void World::Reset() {
    ++rootWalks_;
    for (size_t i = roots_.size(); i-- > 0;)
        if (roots_[i]) DestroyTree(*roots_[i], false);
    --rootWalks_;
    roots_.clear();
    removedRoots_ = 0;
    objects_.clear();
    components_.clear();
    pendingStart_.clear();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    buildList_.clear();
    componentCount_ = removedComponents_ = 0;
    for (int h = 0; h < 3; ++h) {
        hookLists_[h].clear();
        hookHoles_[h] = 0;
    }
    fixedAccumulator_ = 0;
    pendingLoad_ = -1;
    scene_ = std::make_unique<Scene>();
    scene_->name_ = "Untitled";
    scene_->loaded_ = true;
    activeScene_ = scene_.get();
}

// ---------------------------------------------------------------- the frame

void World::AddSystem(FrameSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
    systems_.push_back(system);
    // Systems add themselves from their constructors, where their name is not theirs
    // yet: it is asked for at the first profiled step.
    systemBuckets_.push_back(-1);
}

void World::RemoveSystem(FrameSystem* system) {
    auto it = std::find(systems_.begin(), systems_.end(), system);
    if (it == systems_.end()) return;
    systemBuckets_.erase(systemBuckets_.begin() + (it - systems_.begin()));
    systems_.erase(it);
}

template <class Step>
void World::RunSystems(Step&& step) {
    if (!FrameProfile::enabled()) {
        for (FrameSystem* s : systems_) step(*s);
        return;
    }
    for (size_t i = 0; i < systems_.size(); ++i) {
        if (systemBuckets_[i] < 0)
            systemBuckets_[i] = FrameProfile::Get().Bucket(systems_[i]->systemName());
        FrameProfile::Scope scope(systemBuckets_[i]);
        step(*systems_[i]);
    }
}

void World::RunStarts() {
    // Only what was pending when the step began; a component made by a Start waits for
    // the next frame. Inactive ones stay pending, in order, until they become active.
    // Walked in place, so that what a Start destroys is taken out of the list before its
    // turn; a component leaves the list before its own Start runs.
    for (size_t i = 0, n = pendingStart_.size(); i < n; ++i) {
        Component* c = pendingStart_[i];
        if (!c || !c->live_ || !c->awoken_) continue;
        pendingStart_[i] = nullptr;
        c->started_ = true;
        Guard(*c, "Start", [&] { c->Start(); });
    }
    size_t kept = 0;
    for (Component* c : pendingStart_)
        if (c) {
            c->startSlot_ = kept;
            pendingStart_[kept++] = c;
        }
    pendingStart_.resize(kept);
}

void World::RunFixedSteps() {
    const float step = Time::fixedDeltaTime();
    fixedAccumulator_ += Time::deltaTime();
    // A tiny tolerance keeps 1/60 s frames from drifting a step late through rounding.
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        Time::BeginFixedStep();
        {
            FrameProfile::Scope scope(FrameProfile::Phase::FixedUpdate);
            RunHook(0, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
        }
        {
            FrameProfile::Scope scope(FrameProfile::Phase::FixedSystems);
            RunSystems([step](FrameSystem& s) { s.OnFixedStep(step); });
        }
        {
            FrameProfile::Scope scope(FrameProfile::Phase::FixedRoutines);
            RoutineScheduler::Get().ResumeFixedStep();
        }
        Time::EndFixedStep();
    }
}

void World::Frame(float deltaTime) {
    using Phase = FrameProfile::Phase;
    using Scope = FrameProfile::Scope;
    Scope frame(Phase::Other);
    if (FrameProfile::enabled()) FrameProfile::Get().CountFrame();
    inFrame_ = true;
    Time::BeginFrame(deltaTime);
    TweenService::Get().BeginFrame();
    {
        Scope scope(Phase::Input);
        MainThreadDispatcher::RunPending();
        RunSystems([](FrameSystem& s) { s.OnInput(); });
    }
    {
        Scope scope(Phase::Starts);
        RunStarts();
    }
    RunFixedSteps();

    const float dt = Time::deltaTime();
    {
        Scope scope(Phase::Update);
        RunHook(1, "Update", [](Component& c) { c.Update(); });
    }
    {
        Scope scope(Phase::UpdateSystems);
        RunSystems([dt](FrameSystem& s) { s.OnUpdate(dt); });
    }
    {
        Scope scope(Phase::Routines);
        RoutineScheduler::Get().ResumeFrame();
    }
    {
        Scope scope(Phase::Tweens);
        TweenService::Get().Update(dt);
    }
    {
        Scope scope(Phase::LateUpdate);
        RunHook(2, "LateUpdate", [](Component& c) { c.LateUpdate(); });
    }
    {
        Scope scope(Phase::LateSystems);
        RunSystems([dt](FrameSystem& s) { s.OnLateUpdate(dt); });
    }
    {
        Scope scope(Phase::Render);
        RunSystems([](FrameSystem& s) { s.OnRender(); });
    }
    {
        Scope scope(Phase::Destroy);
        DestroyMarked();
        CompactComponents();
        CompactRoots();
    }
    inFrame_ = false;
    Scope scope(Phase::SceneLoad);
    ApplyPendingLoad();
}

void World::Simulate(float seconds, float frameTime) {
    const int frames = static_cast<int>(seconds / frameTime + 0.5f);
    for (int i = 0; i < frames; ++i) Frame(frameTime);
}

}  // namespace engine
