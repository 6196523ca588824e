#pragma once
// The rig's part in the frame. At start-up:
//
//   engine::RegisterRigTypes();  // "Puppet", "FullBodyIK", "InteractionSystem",
//                                // "InteractionObject" and "InteractionTarget" for content
//                                // files
//
// Where it runs, relative to the animator (world update step) and the physics (fixed steps):
//
//   input step   every FullBodyIK puts back the animated rotations it replaced last frame
//   fixed steps  the physics moves the alive puppets' kinematic bodies to where the last
//                late step put them, and simulates the limp ones
//   update step  the animator writes this frame's pose
//   late step    1. every InteractionSystem advances its blends and sets its solver's goals
//                2. every FullBodyIK bends its limbs to the goals, on the animator's pose
//                3. every Puppet puts its alive bones on the final pose, and its followers
//                   on its root bone
//
// So a hand the IK has moved is where the ragdoll's hand body goes, one physics step
// later. Each list runs in the order its components were enabled. The engine runs this
// system before the camera rig's, so a camera that follows a ragdoll sees this frame's pose.

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/world.h"

namespace engine {

class FullBodyIK;
class InteractionSystem;
class Puppet;

// Registers the rig types with the content registry.
void RegisterRigTypes();

class RigSystem final : public FrameSystem {
  public:
    static RigSystem& Get();

    void OnInput() override;
    void OnLateUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "rig"; }

    // Forgets every component (World::Reset destroys objects without their hooks; the
    // system drops those by itself at its next step, engine::ResetEngine wants a clean
    // slate at once).
    void Reset();

  private:
    friend class FullBodyIK;
    friend class InteractionSystem;
    friend class Puppet;
    RigSystem();

    void Add(FullBodyIK& c);
    void Add(InteractionSystem& c);
    void Add(Puppet& c);
    void Remove(FullBodyIK& c);
    void Remove(InteractionSystem& c);
    void Remove(Puppet& c);

    std::vector<Ref<FullBodyIK>> solvers_;
    std::vector<Ref<InteractionSystem>> interactions_;
    std::vector<Ref<Puppet>> puppets_;
};

}  // namespace engine
