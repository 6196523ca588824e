#pragma once
// The humanoid that animators pose: seventeen bones under the common rig naming, the
// skeleton builder, the lookup of bones by name, and the pose record motions fill.
//
//   HumanBone / HumanBoneName    the bones and their object names ("mixamorig:Hips")
//   BuildHumanoidSkeleton        the bone objects of a 1.8 m character under an object
//   FindBone                     a bone under an object, by name
//   HumanPose / BlendPoses       local bone rotations and the hips' place, and their blend
//
// Rest pose: standing upright on the owner's origin, facing +Z (+X is the right hand),
// arms hanging at the sides, every bone's local rotation the identity. Each bone's object
// sits at the joint and points at its child, so a limb drawn as a capsule runs from a
// bone to the next one down the chain. Animation writes local rotations (and the hips'
// local position) only; the other bones keep their rest offsets.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

class Transform;

enum class HumanBone : uint8_t {
    Hips,
    Spine,
    Spine2,
    Head,
    HeadTopEnd,
    LeftUpLeg,
    LeftLeg,
    LeftFoot,
    RightUpLeg,
    RightLeg,
    RightFoot,
    LeftArm,
    LeftForeArm,
    LeftHand,
    RightArm,
    RightForeArm,
    RightHand,
};
inline constexpr int kHumanBoneCount = 17;

// "mixamorig:Hips", "mixamorig:HeadTop_End", "mixamorig:LeftForeArm", ...
std::string_view HumanBoneName(HumanBone bone);
std::optional<HumanBone> HumanBoneFromName(std::string_view name);
// The bone it hangs from; nullopt for the hips, which hang from the animator's object.
std::optional<HumanBone> HumanBoneParent(HumanBone bone);
// Offset from the parent joint at rest, metres (the hips' is from the owner's origin).
Vector3 HumanBoneRestPosition(HumanBone bone);
// Thickness of the limb that starts at this bone, for capsules, metres.
float HumanBoneRadius(HumanBone bone);

// Creates the bone objects under `owner` at their rest placement and returns the hips.
// When `owner` already has a child named "mixamorig:Hips" nothing is made and that one is
// returned.
Transform& BuildHumanoidSkeleton(Transform& owner);
// The first object named `name` below `owner` (not `owner` itself), depth-first in child
// order; nullptr when there is none.
Transform* FindBone(const Transform& owner, std::string_view name);
Transform* FindBone(const Transform& owner, HumanBone bone);

struct HumanPose {
    // Where the hips stand in the owner's space, metres.
    Vector3 hipsPosition{0, 0, 0};
    // Local rotation of every bone, indexed by HumanBone (the identity is the rest pose).
    std::array<Quaternion, kHumanBoneCount> rotations;

    static HumanPose Rest();
    Quaternion& operator[](HumanBone b) { return rotations[static_cast<int>(b)]; }
    const Quaternion& operator[](HumanBone b) const { return rotations[static_cast<int>(b)]; }
};

// out = a blended towards b by t (0: a, 1: b). `out` may be `a` or `b`.
void BlendPoses(const HumanPose& a, const HumanPose& b, float t, HumanPose& out);

}  // namespace engine
