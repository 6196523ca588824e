#include "engine/rig/rig_system.h"

#include <algorithm>

#include "engine/rig/full_body_ik.h"
#include "engine/rig/interaction.h"
#include "engine/rig/puppet.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {

// Emptied in place: a hook run from a step may switch a component off while its list is
// being walked.
template <class T>
void Forget(std::vector<Ref<T>>& list, T& c) {
    for (Ref<T>& r : list)
        if (r.Get() == &c) r.Reset();
}

// Calls `step` on every live entry that is active and enabled, then drops the dead ones.
template <class T, class F>
void Each(std::vector<Ref<T>>& list, const char* hook, F&& step) {
    bool gone = false;
    for (size_t i = 0; i < list.size(); ++i) {
        T* c = list[i].Get();
        if (!c) {
            gone = true;
            continue;
        }
        if (c->isActiveAndEnabled()) World::Guard(*c, hook, [&] { step(*c); });
    }
    if (gone) std::erase_if(list, [](const Ref<T>& r) { return !r.Alive(); });
}

}  // namespace

void RegisterRigTypes() {
    TypeRegistry::RegisterComponent<Puppet>("Puppet");
    TypeRegistry::RegisterComponent<FullBodyIK>("FullBodyIK");
    TypeRegistry::RegisterComponent<InteractionSystem>("InteractionSystem");
    TypeRegistry::RegisterComponent<InteractionObject>("InteractionObject");
    TypeRegistry::RegisterComponent<InteractionTarget>("InteractionTarget");
}

RigSystem& RigSystem::Get() {
    static RigSystem* system = new RigSystem();  // in the world's frame until exit
    return *system;
}

RigSystem::RigSystem() = default;

void RigSystem::Add(FullBodyIK& c) {
    solvers_.emplace_back(c);
}
void RigSystem::Add(InteractionSystem& c) {
    interactions_.emplace_back(c);
}
void RigSystem::Add(Puppet& c) {
    puppets_.emplace_back(c);
}
void RigSystem::Remove(FullBodyIK& c) {
    Forget(solvers_, c);
}
void RigSystem::Remove(InteractionSystem& c) {
    Forget(interactions_, c);
}
void RigSystem::Remove(Puppet& c) {
    Forget(puppets_, c);
}

void RigSystem::Reset() {
    solvers_.clear();
    interactions_.clear();
    puppets_.clear();
}

void RigSystem::OnInput() {
    Each(solvers_, "FullBodyIK", [](FullBodyIK& ik) { ik.Restore(); });
}

void RigSystem::OnLateUpdate(float deltaTime) {
    Each(interactions_, "InteractionSystem", [&](InteractionSystem& s) { s.Step(deltaTime); });
    Each(solvers_, "FullBodyIK", [](FullBodyIK& ik) { ik.Solve(); });
    Each(puppets_, "Puppet", [&](Puppet& p) { p.Step(deltaTime); });
}

}  // namespace engine
