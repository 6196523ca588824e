#include "engine/rig/full_body_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/humanoid.h"
#include "engine/rig/rig_system.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

constexpr HumanBone kLimbBones[kBipedEffectorCount][3] = {
    {HumanBone::LeftArm, HumanBone::LeftForeArm, HumanBone::LeftHand},
    {HumanBone::RightArm, HumanBone::RightForeArm, HumanBone::RightHand},
    {HumanBone::LeftUpLeg, HumanBone::LeftLeg, HumanBone::LeftFoot},
    {HumanBone::RightUpLeg, HumanBone::RightLeg, HumanBone::RightFoot},
};

bool IsArm(BipedEffector e) {
    return e == BipedEffector::LeftHand || e == BipedEffector::RightHand;
}

float Clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}

float AngleBetween(const Vector3& u, const Vector3& v) {
    return std::acos(Clamp1(glm::dot(glm::normalize(u), glm::normalize(v))));
}

}  // namespace

// The analytic solve of a triangle: the shoulder (or hip) and elbow (or knee) angles that
// give the wanted shoulder-to-hand distance, each reached by a turn about the normal of
// the limb's bend plane, then one swing of the whole limb that lays the hand on the goal.
void SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const Vector3& goal,
                  const Vector3& bendAxis) {
    constexpr float kEpsilon = 1e-5f;
    const Vector3 a = upper.position();
    const Vector3 b = lower.position();
    const Vector3 c = end.position();
    const float lab = glm::length(b - a);
    const float lcb = glm::length(c - b);
    if (lab < kEpsilon || lcb < kEpsilon) return;

    // Short of full stretch, and never folded flat, so both angles stay defined.
    const float reachMin = std::abs(lab - lcb) + 1e-4f;
    const float reachMax = lab + lcb - 1e-4f;
    const float lat = std::clamp(glm::length(goal - a), reachMin, std::max(reachMin, reachMax));

    const float acAb0 = AngleBetween(c - a, b - a);
    const float baBc0 = AngleBetween(a - b, c - b);
    const float acAb1 = std::acos(Clamp1((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat)));
    const float baBc1 = std::acos(Clamp1((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb)));

    Vector3 axis = glm::cross(c - a, b - a);
    const float sine = glm::length(axis) / (glm::length(c - a) * lab + kEpsilon);
    if (sine < 1e-3f) axis = bendAxis;
    if (glm::length(axis) < kEpsilon) return;
    axis = glm::normalize(axis);

    // Turns about one axis commute, so the order of the two bends does not matter.
    upper.rotation(glm::angleAxis(acAb1 - acAb0, axis) * upper.rotation());
    lower.rotation(glm::angleAxis(baBc1 - baBc0, axis) * lower.rotation());

    const Vector3 from = end.position() - a;
    const Vector3 to = goal - a;
    if (glm::length(from) < kEpsilon || glm::length(to) < kEpsilon) return;
    const Vector3 swingAxis = glm::cross(from, to);
    const float s = glm::length(swingAxis);
    const float cosine = glm::dot(from, to);
    if (s > kEpsilon * glm::length(from) * glm::length(to)) {
        upper.rotation(glm::angleAxis(std::atan2(s, cosine), swingAxis / s) * upper.rotation());
    } else if (cosine < 0) {
        upper.rotation(glm::angleAxis(glm::pi<float>(), axis) * upper.rotation());
    }
}

Transform* FullBodyIK::root() const {
    Transform* r = root_.Get();
    return r ? r : &transform();
}

void FullBodyIK::root(Transform* skeletonOwner) {
    root_ = Ref<Transform>(skeletonOwner);
}

void FullBodyIK::SetGoal(BipedEffector effector, const Vector3& position,
                         const Quaternion& rotation, float positionWeight, float rotationWeight) {
    Goal& g = goals_[Index(effector)];
    g.position = position;
    g.rotation = rotation;
    g.positionWeight = std::clamp(positionWeight, 0.0f, 1.0f);
    g.rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
}

void FullBodyIK::ClearGoal(BipedEffector effector) {
    Goal& g = goals_[Index(effector)];
    g.positionWeight = 0;
    g.rotationWeight = 0;
}

FullBodyIK::Limb& FullBodyIK::FindLimb(BipedEffector effector) {
    Transform* owner = root();
    if (owner->handleId() != foundUnder_) {
        for (Limb& l : limbs_) l.found = false;
        foundUnder_ = owner->handleId();
    }
    Limb& limb = limbs_[Index(effector)];
    if (limb.found && limb.bones[0] && limb.bones[1] && limb.bones[2]) return limb;
    limb.found = true;
    for (int i = 0; i < 3; ++i) {
        limb.bones[i] = Ref<Transform>(FindBone(*owner, kLimbBones[Index(effector)][i]));
        if (!limb.bones[i]) limb.found = false;
    }
    return limb;
}

Transform* FullBodyIK::EffectorBone(BipedEffector effector) {
    Limb& limb = FindLimb(effector);
    return limb.found ? limb.bones[2].Get() : nullptr;
}

void FullBodyIK::Solve() {
    Restore();
    for (int e = 0; e < kBipedEffectorCount; ++e) {
        const Goal& goal = goals_[e];
        if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) continue;
        const auto effector = static_cast<BipedEffector>(e);
        Limb& limb = FindLimb(effector);
        if (limb.found) SolveLimb(effector, limb, goal);
    }
}

void FullBodyIK::SolveLimb(BipedEffector effector, Limb& limb, const Goal& goal) {
    Transform& upper = *limb.bones[0];
    Transform& lower = *limb.bones[1];
    Transform& end = *limb.bones[2];
    for (int i = 0; i < 3; ++i) limb.animated[i] = limb.bones[i]->localRotation();

    if (goal.positionWeight > 0) {
        const Vector3 target = glm::mix(end.position(), goal.position, goal.positionWeight);
        // The body's own right, as the parent of the limb carries it: elbows bend back,
        // knees forward.
        const Quaternion body =
            upper.parent() ? upper.parent()->rotation() : Quaternion(1, 0, 0, 0);
        const Vector3 bendAxis = body * (IsArm(effector) ? kRight : -kRight);
        SolveTwoBone(upper, lower, end, target, bendAxis);
    }
    // Without a rotation weight the hand or foot keeps its animated turn on the forearm or
    // shin, and so follows the limb wherever the solve has put it.
    if (goal.rotationWeight > 0)
        end.rotation(glm::slerp(end.rotation(), goal.rotation, goal.rotationWeight));

    for (int i = 0; i < 3; ++i) limb.written[i] = limb.bones[i]->localRotation();
    limb.dirty = true;
}

void FullBodyIK::Restore() {
    for (Limb& limb : limbs_) {
        if (!limb.dirty) continue;
        limb.dirty = false;
        for (int i = 0; i < 3; ++i) {
            Transform* bone = limb.bones[i].Get();
            // A bone written since (the animator's next pose) is left as it is now.
            if (bone && bone->localRotation() == limb.written[i])
                bone->localRotation(limb.animated[i]);
        }
    }
}

void FullBodyIK::Fields(FieldVisitor& v) {
    v("root", root_);
}

void FullBodyIK::OnEnable() {
    RigSystem::Get().Add(*this);
}

void FullBodyIK::OnDisable() {
    Restore();
    RigSystem::Get().Remove(*this);
}

}  // namespace engine
