/*
 * Steps the registered animators once a frame from a list of handles in creation order. Removal
 * only empties a handle, OnUpdate passes over the empty ones, and the erase waits until the walk
 * is done, so indices hold during a step.
 */
#include "engine/anim/animator_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterAnimTypes() {
    TypeRegistry::RegisterComponent<Animator>("Animator");
    TypeRegistry::RegisterAsset<AnimatorController>("AnimatorController");
}

AnimatorSystem& AnimatorSystem::Get() {
    static AnimatorSystem* system = new AnimatorSystem();  // in the world's frame until exit
    return *system;
}

AnimatorSystem::AnimatorSystem() = default;

void AnimatorSystem::Add(Animator& animator) {
    animators_.emplace_back(animator);
}

void AnimatorSystem::Remove(Animator& animator) {
    // Emptied in place: this may run while a step walks the list.
    for (Ref<Animator>& r : animators_)
        if (r.Get() == &animator) r.Reset();
}

// Counts live handles, not the list's size: emptied entries stay until a later step erases them.
size_t AnimatorSystem::animatorCount() const {
    return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(),
                                             [](const Ref<Animator>& r) { return r.Alive(); }));
}

void AnimatorSystem::OnUpdate(float deltaTime) {
    bool gone = false;
    // The count is fixed up front, so animators added mid-step wait a frame; indexing survives the
    // reallocation an append can cause.
    for (size_t i = 0, n = animators_.size(); i < n; ++i) {
        Animator* a = animators_[i].Get();
        if (!a) {
            gone = true;
            continue;
        }
        if (a->isActiveAndEnabled()) World::Guard(*a, "Animator", [&] { a->Step(deltaTime); });
    }
    if (gone) std::erase_if(animators_, [](const Ref<Animator>& r) { return !r.Alive(); });
}

}  // namespace engine
