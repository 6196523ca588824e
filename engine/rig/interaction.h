#pragma once
// The interaction system: a character's hands and feet reaching for things.
//
//   InteractionObject   something to reach for, with how fast an effector blends in and out
//   InteractionTarget   on the object or below it: where one effector goes (its transform's
//                       world position and rotation); an object without a target for an
//                       effector is reached at its own transform
//   InteractionSystem   on the character: starts, interrupts and stops one interaction per
//                       effector, and feeds the blended goals to its FullBodyIK
//
// An interaction holds its pose until it is stopped: the weight rises from where it is to
// 1 over the object's weightInTime and, once stopped, falls back to 0 over weightOutTime,
// so the limb eases back into the animation. Starting an effector that is still blending
// hands over from the pose it reached, so interrupting never snaps a limb. Weights run in
// game time, at the rig's late step (rig_system.h); the targets are read there each frame,
// so moving targets are followed.

#include <array>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/rig/full_body_ik.h"
#include "engine/scene/component.h"

namespace engine {

class InteractionTarget final : public Component {
  public:
    BipedEffector effector() const { return effector_; }
    void effector(BipedEffector e) { effector_ = e; }

    void Fields(FieldVisitor& v) override;

  private:
    BipedEffector effector_ = BipedEffector::LeftHand;
};

class InteractionObject final : public Component {
  public:
    float weightInTime = 0.3f;   ///< seconds from no weight to full [Limit: >= 0]
    float weightOutTime = 0.3f;  ///< seconds back, once stopped [Limit: >= 0]
    float positionWeight = 1;    ///< how far the effector goes to the target [Limit: 0..1]
    float rotationWeight = 1;    ///< how far it takes the target's rotation [Limit: 0..1]

    // The first active InteractionTarget for `effector` on this object or below it, depth
    // first; else this object's own transform.
    Transform& GetTarget(BipedEffector effector) const;

    void Fields(FieldVisitor& v) override;
};

class InteractionSystem final : public Component {
  public:
    // The solver that moves the limbs (content field "ik"). None: the FullBodyIK on this
    // object, added there with its defaults when it has none.
    FullBodyIK* ik();
    void ik(FullBodyIK* solver) { ik_ = Ref<FullBodyIK>(solver); }

    // Starts `effector` reaching for `object`. False, and nothing changes, when the object
    // is missing, this system is not active and enabled, the skeleton has no such limb,
    // or the effector is already in an interaction and `interrupt` is false. With
    // `interrupt` a running interaction is replaced, the same object included.
    bool StartInteraction(BipedEffector effector, InteractionObject* object, bool interrupt);
    // Lets go; false when the effector was in no interaction.
    bool StopInteraction(BipedEffector effector);
    void StopAll();

    bool IsInInteraction(BipedEffector effector) const;
    // The object of the running interaction, or nullptr.
    InteractionObject* GetInteractionObject(BipedEffector effector) const;
    // The blend the effector is at, 0..1, eased; above 0 while it blends out too.
    float GetWeight(BipedEffector effector) const;

    // The rig system's late step: advances the blends by `deltaTime` and sets the goals.
    void Step(float deltaTime);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Slot {
        Ref<InteractionObject> object;
        Ref<Transform> target;
        bool running = false;
        bool goalSet = false;  // a goal of ours is in the solver
        float weight = 0;      // linear; eased when handed to the solver
        float inTime = 0.3f, outTime = 0.3f;
        float positionWeight = 1, rotationWeight = 1;
        // The pose handed over from an interrupted interaction, in the skeleton owner's
        // space, and how far the hand-over has come (1: done).
        Vector3 fromPosition{0, 0, 0};
        Quaternion fromRotation{1, 0, 0, 0};
        float handover = 1;
        // The last pose aimed at, in the same space, held while blending out.
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
    };

    static int Index(BipedEffector e) { return static_cast<int>(e); }
    Transform& Space();

    Ref<FullBodyIK> ik_;
    std::array<Slot, kBipedEffectorCount> slots_{};
};

}  // namespace engine
