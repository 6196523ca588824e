#pragma once
// The animators' part in the frame. At start-up:
//
//   engine::RegisterAnimTypes();  // "Animator" and "AnimatorController" for content files
//
// In the world's update step (after every component's Update, so the parameters set
// there count the same frame) it steps every animator that is enabled on an active
// object, once, by the frame's scaled time, in the order the animators were created.
// An animator made during that step is stepped from the next frame on. What one
// animator's step does is written in animator.cpp.

#include <cstddef>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/world.h"

namespace engine {

class Animator;

// Registers the animator types with the content registries.
void RegisterAnimTypes();

class AnimatorSystem final : public FrameSystem {
  public:
    static AnimatorSystem& Get();

    void OnUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "animation"; }

    // Animators known to the system, including disabled ones.
    size_t animatorCount() const;
    // Forgets every animator (World::Reset destroys objects without their hooks; the
    // system drops those by itself at its next step, engine::ResetEngine wants a clean
    // slate at once).
    void Reset() { animators_.clear(); }

  private:
    friend class Animator;
    AnimatorSystem();
    void Add(Animator& animator);
    void Remove(Animator& animator);

    std::vector<Ref<Animator>> animators_;  // creation order; dead ones dropped at a step
};

}  // namespace engine
