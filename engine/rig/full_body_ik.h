#pragma once
// The full-body IK solver of a humanoid: four effectors (the hands and the feet), each the
// end of a two-bone limb (upper arm, forearm, hand; thigh, shin, foot). An effector's goal
// is a world position and rotation with a weight for each; at the rig's late step, after
// the animator has written the frame's pose, the limb is bent and swung so the hand or
// foot reaches the goal (as far as the limb is long) and the end bone takes the goal's
// rotation, each blended in by its weight.
//
// The solver writes local rotations of the limb bones only. At the start of the next
// frame it puts back what the animator had written, unless something else has written
// those bones since, so a pose is never solved on top of last frame's solution and a
// disabled animator leaves its own pose standing, not an accumulated one.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

// Which end of the body an effector moves.
enum class BipedEffector : uint8_t { LeftHand, RightHand, LeftFoot, RightFoot };
inline constexpr int kBipedEffectorCount = 4;

template <>
struct EnumNames<BipedEffector> {
    static constexpr std::array<std::string_view, 4> names{"LeftHand", "RightHand", "LeftFoot",
                                                           "RightFoot"};
};

class FullBodyIK final : public Component {
  public:
    struct Goal {
        Vector3 position{0, 0, 0};  ///< world space, metres
        Quaternion rotation{1, 0, 0, 0};
        float positionWeight = 0;  ///< 0: the animated position, 1: the goal [Limit: 0..1]
        float rotationWeight = 0;  ///< the same for the end bone's rotation [Limit: 0..1]
    };

    // The object the humanoid skeleton hangs under (the animator's object; content field
    // "root"); none means this object. Bones are found below it by their rig names.
    Transform* root() const;
    void root(Transform* skeletonOwner);

    void SetGoal(BipedEffector effector, const Vector3& position, const Quaternion& rotation,
                 float positionWeight, float rotationWeight);
    void ClearGoal(BipedEffector effector);  // both weights to 0: the animated pose
    const Goal& GetGoal(BipedEffector effector) const { return goals_[Index(effector)]; }

    // The hand or foot bone the effector moves; nullptr when the skeleton lacks a bone of
    // its limb.
    Transform* EffectorBone(BipedEffector effector);
    bool HasLimb(BipedEffector effector) { return EffectorBone(effector) != nullptr; }

    // -- the rig system's steps (rig_system.h); tools and tests may call them too --
    // Solves every effector with a weight above 0, on the pose the bones hold now.
    void Solve();
    // Puts back the animated rotations the last Solve replaced, where nobody wrote since.
    void Restore();

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Limb {
        Ref<Transform> bones[3];  // upper, lower, end
        bool found = false;
        // What the animator had written and what Solve wrote over it, per bone.
        Quaternion animated[3];
        Quaternion written[3];
        bool dirty = false;  // Solve wrote these bones and Restore has not run since
    };

    static int Index(BipedEffector e) { return static_cast<int>(e); }
    Limb& FindLimb(BipedEffector effector);
    void SolveLimb(BipedEffector effector, Limb& limb, const Goal& goal);

    Ref<Transform> root_;
    std::array<Goal, kBipedEffectorCount> goals_{};
    std::array<Limb, kBipedEffectorCount> limbs_{};
    HandleId foundUnder_{};  // the root the limbs were looked up under
};

// The analytic two-bone solve on world positions: turns `upper` and `lower` (world
// rotations set on the transforms) so that `end` lands on `goal`, or as near as the two
// bones reach. A bent limb keeps its bend plane; a straight one bends about `bendAxis`
// (world), its middle joint going the way a positive turn about that axis (right-hand
// rule) swings the upper bone: the character's right for an elbow that goes back, its
// left for a knee that goes forward.
void SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const Vector3& goal,
                  const Vector3& bendAxis);

}  // namespace engine
