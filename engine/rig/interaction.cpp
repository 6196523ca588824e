/*
 * Moves each hand or foot between the animated pose and a target by feeding blended goals to a
 * FullBodyIK. StartInteraction and StopInteraction only edit the effector's slot; Step then
 * advances its weight, follows the target and sets or clears the solver's goal. Poses are kept in
 * the space of the solver's root, so one that is held or faded out travels with the character.
 * Until ik_ holds a solver, which StartInteraction sees to, Step does nothing.
 */
#include "engine/rig/interaction.h"

#include <algorithm>

#include "engine/rig/rig_system.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

// Starts and ends gently, so a limb neither jerks away from the animation nor bumps into
// its target.
float Ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The slope is 0 at both ends: 0.25 gives 0.156, 0.5 gives 0.5 and 0.75 gives 0.844.
    return t * t * (3 - 2 * t);
}

// The fraction of a blend of `seconds` that `deltaTime` covers; a blend of no length
// is over at once.
float Rate(float deltaTime, float seconds) {
    // A 0.03 s frame adds 0.1 to a 0.3 s blend.
    return seconds > 0 ? deltaTime / seconds : 1;
}

}  // namespace

// ---------------------------------------------------------------- targets and objects

void InteractionTarget::Fields(FieldVisitor& v) {
    v("effector", effector_);
}

Transform& InteractionObject::GetTarget(BipedEffector effector) const {
    for (InteractionTarget* t : gameObject().GetComponentsInChildren<InteractionTarget>())
        if (t->effector() == effector) return t->transform();
    return transform();
}

void InteractionObject::Fields(FieldVisitor& v) {
    v("weightInTime", weightInTime);
    v("weightOutTime", weightOutTime);
    v("positionWeight", positionWeight);
    v("rotationWeight", rotationWeight);
}

// ---------------------------------------------------------------- the system

FullBodyIK* InteractionSystem::ik() {
    if (FullBodyIK* solver = ik_.Get()) return solver;
    FullBodyIK* solver = gameObject().GetComponent<FullBodyIK>();
    if (!solver) solver = &gameObject().AddComponent<FullBodyIK>();
    // Remembered because Step and OnDisable read ik_ directly and do not search for a solver.
    ik_ = Ref<FullBodyIK>(solver);
    return solver;
}

Transform& InteractionSystem::Space() {
    FullBodyIK* solver = ik_.Get();
    return solver ? *solver->root() : transform();
}

bool InteractionSystem::StartInteraction(BipedEffector effector, InteractionObject* object,
                                         bool interrupt) {
    if (!object || !isActiveAndEnabled()) return false;
    FullBodyIK* solver = ik();
    if (!solver->HasLimb(effector)) return false;
    Slot& s = slots_[Index(effector)];
    if (s.running && !interrupt) return false;

    // Weight left over means the limb is still off the animation, running or fading, so the last
    // aimed pose starts the hand-over. The weight is not reset: from 0.5 it climbs on to 1. At
    // weight 0 there is no pose to leave, and a handover of 1 makes Step skip the mix.
    if (s.weight > 0) {
        s.fromPosition = s.position;
        s.fromRotation = s.rotation;
        s.handover = 0;
    } else {
        s.handover = 1;
    }
    s.object = Ref<InteractionObject>(object);
    // Chosen once per start; Step reads this transform's pose each frame but does not pick a
    // target again.
    s.target = Ref<Transform>(&object->GetTarget(effector));
    s.running = true;
    // Kept here, so a limb can still blend out after its object is gone.
    s.inTime = std::max(0.0f, object->weightInTime);
    s.outTime = std::max(0.0f, object->weightOutTime);
    s.positionWeight = std::clamp(object->positionWeight, 0.0f, 1.0f);
    s.rotationWeight = std::clamp(object->rotationWeight, 0.0f, 1.0f);
    return true;
}

bool InteractionSystem::StopInteraction(BipedEffector effector) {
    Slot& s = slots_[Index(effector)];
    if (!s.running) return false;
    // The weight, times and last pose stay in the slot for Step to fade out with.
    s.running = false;
    s.object.Reset();
    return true;
}

void InteractionSystem::StopAll() {
    for (int e = 0; e < kBipedEffectorCount; ++e) StopInteraction(static_cast<BipedEffector>(e));
}

bool InteractionSystem::IsInInteraction(BipedEffector effector) const {
    return slots_[Index(effector)].running;
}

InteractionObject* InteractionSystem::GetInteractionObject(BipedEffector effector) const {
    const Slot& s = slots_[Index(effector)];
    return s.running ? s.object.Get() : nullptr;
}

float InteractionSystem::GetWeight(BipedEffector effector) const {
    return Ease(slots_[Index(effector)].weight);
}

void InteractionSystem::Step(float deltaTime) {
    FullBodyIK* solver = ik_.Get();
    if (!solver) return;  // nothing was ever started
    Transform& space = Space();
    const Quaternion spaceRotation = space.rotation();
    for (int e = 0; e < kBipedEffectorCount; ++e) {
        Slot& s = slots_[e];
        const auto effector = static_cast<BipedEffector>(e);
        if (s.running) {
            const Transform* target = s.target.Get();
            if (!target || !s.object) {
                // What it reached for is gone: the limb goes back to the animation.
                s.running = false;
            } else {
                s.weight = std::min(1.0f, s.weight + Rate(deltaTime, s.inTime));
                Vector3 p = space.InverseTransformPoint(target->position());
                Quaternion q = glm::inverse(spaceRotation) * target->rotation();
                if (s.handover < 1) {
                    // Runs at the weight's rate but from 0, so a weight that starts at 0.5 is full
                    // when the hand-over is halfway.
                    s.handover = std::min(1.0f, s.handover + Rate(deltaTime, s.inTime));
                    const float h = Ease(s.handover);
                    p = glm::mix(s.fromPosition, p, h);
                    q = glm::slerp(s.fromRotation, q, h);
                }
                s.position = p;
                s.rotation = q;
            }
        }
        // Tested anew, not as an else: the branch above may just have ended the interaction, and
        // fading then starts in this same step.
        if (!s.running) s.weight = std::max(0.0f, s.weight - Rate(deltaTime, s.outTime));

        if (s.weight > 0) {
            // A linear weight of 0.25 with a positionWeight of 0.5 gives the goal 0.156 * 0.5 =
            // 0.078.
            const float w = Ease(s.weight);
            solver->SetGoal(effector, space.TransformPoint(s.position), spaceRotation * s.rotation,
                            w * s.positionWeight, w * s.rotationWeight);
            s.goalSet = true;
        } else if (s.goalSet) {
            // goalSet limits this to one clear after the fade, so a goal set directly on the
            // solver while the slot is idle is left alone.
            solver->ClearGoal(effector);
            s.goalSet = false;
        }
    }
}

void InteractionSystem::Fields(FieldVisitor& v) {
    v("ik", ik_);
}

void InteractionSystem::OnEnable() {
    RigSystem::Get().Add(*this);
}

void InteractionSystem::OnDisable() {
    // A switched-off system leaves the limbs to the animation at once.
    FullBodyIK* solver = ik_.Get();
    for (int e = 0; e < kBipedEffectorCount; ++e) {
        Slot& s = slots_[e];
        // Must come before the reset, which wipes goalSet with the rest of the slot.
        if (s.goalSet && solver) solver->ClearGoal(static_cast<BipedEffector>(e));
        s = Slot{};
    }
    RigSystem::Get().Remove(*this);
}

}  // namespace engine
