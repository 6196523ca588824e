/*
 * Holds the humanoid's proportions in one table and answers every bone question from it. The
 * skeleton builder turns the rows into scene objects, the name lookups search the resulting
 * hierarchy, and the pose functions supply and blend the rotations to be written onto it. Table
 * order, enum order and the index into a pose's rotations must all agree.
 */
#include "engine/anim/humanoid.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

struct BoneRow {
    std::string_view name;
    std::optional<HumanBone> parent;
    Vector3 rest;
    float radius;
};

using B = HumanBone;

// Proportions of a 1.8 m character: hips at 0.97 m, shoulders at 1.44 m, the top of the
// head at 1.8 m, ankles 8 cm above the ground.
constexpr std::array<BoneRow, kHumanBoneCount> kBones{{
    {"mixamorig:Hips", std::nullopt, {0, 0.97f, 0}, 0.14f},
    {"mixamorig:Spine", B::Hips, {0, 0.10f, 0}, 0.15f},
    {"mixamorig:Spine2", B::Spine, {0, 0.25f, 0}, 0.17f},
    {"mixamorig:Head", B::Spine2, {0, 0.23f, 0}, 0.12f},
    {"mixamorig:HeadTop_End", B::Head, {0, 0.25f, 0}, 0.0f},
    {"mixamorig:LeftUpLeg", B::Hips, {-0.09f, -0.05f, 0}, 0.08f},
    {"mixamorig:LeftLeg", B::LeftUpLeg, {0, -0.42f, 0}, 0.065f},
    {"mixamorig:LeftFoot", B::LeftLeg, {0, -0.42f, 0}, 0.05f},
    {"mixamorig:RightUpLeg", B::Hips, {0.09f, -0.05f, 0}, 0.08f},
    {"mixamorig:RightLeg", B::RightUpLeg, {0, -0.42f, 0}, 0.065f},
    {"mixamorig:RightFoot", B::RightLeg, {0, -0.42f, 0}, 0.05f},
    {"mixamorig:LeftArm", B::Spine2, {-0.19f, 0.12f, 0}, 0.055f},
    {"mixamorig:LeftForeArm", B::LeftArm, {0, -0.28f, 0}, 0.045f},
    {"mixamorig:LeftHand", B::LeftForeArm, {0, -0.26f, 0}, 0.04f},
    {"mixamorig:RightArm", B::Spine2, {0.19f, 0.12f, 0}, 0.055f},
    {"mixamorig:RightForeArm", B::RightArm, {0, -0.28f, 0}, 0.045f},
    {"mixamorig:RightHand", B::RightForeArm, {0, -0.26f, 0}, 0.04f},
}};

const BoneRow& Row(HumanBone b) {
    return kBones[static_cast<int>(b)];
}

// Tests a child, then its whole subtree, before the next sibling, so a deep match under the first
// child wins over a shallow one under the second.
Transform* FindBelow(const Transform& t, std::string_view name) {
    for (int i = 0; i < t.childCount(); ++i) {
        Transform& child = t.GetChild(i);
        if (child.name() == name) return &child;
        if (Transform* found = FindBelow(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

std::string_view HumanBoneName(HumanBone bone) {
    return Row(bone).name;
}

std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (kBones[i].name == name) return static_cast<HumanBone>(i);
    return std::nullopt;
}

std::optional<HumanBone> HumanBoneParent(HumanBone bone) {
    return Row(bone).parent;
}

Vector3 HumanBoneRestPosition(HumanBone bone) {
    return Row(bone).rest;
}

float HumanBoneRadius(HumanBone bone) {
    return Row(bone).radius;
}

Transform& BuildHumanoidSkeleton(Transform& owner) {
    // Only direct children are checked; hips nested deeper don't stop a new skeleton from being
    // made.
    for (int i = 0; i < owner.childCount(); ++i)
        if (owner.GetChild(i).name() == HumanBoneName(B::Hips)) return owner.GetChild(i);
    // Parents come before their children in the table, so one pass builds the tree.
    std::array<Transform*, kHumanBoneCount> made{};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        const BoneRow& row = kBones[i];
        Transform* parent = row.parent ? made[static_cast<int>(*row.parent)] : &owner;
        Transform& bone = World::Get().CreateObject(std::string(row.name), parent).transform();
        bone.localPosition(row.rest);
        made[i] = &bone;
    }
    return *made[0];
}

Transform* FindBone(const Transform& owner, std::string_view name) {
    return FindBelow(owner, name);
}

Transform* FindBone(const Transform& owner, HumanBone bone) {
    return FindBelow(owner, HumanBoneName(bone));
}

HumanPose HumanPose::Rest() {
    HumanPose p;
    p.hipsPosition = Row(B::Hips).rest;
    p.rotations.fill(Quaternion(1, 0, 0, 0));
    return p;
}

// Each value of the inputs is read before the same slot of the output is written, which is what
// lets the output be either input.
void BlendPoses(const HumanPose& a, const HumanPose& b, float t, HumanPose& out) {
    out.hipsPosition = a.hipsPosition + (b.hipsPosition - a.hipsPosition) * t;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        // Normalised lerp along the shorter arc: the same path as a slerp at a slightly
        // uneven pace, which a blend of a fraction of a second hides; and cheaper.
        const Quaternion& qa = a.rotations[i];
        Quaternion qb = b.rotations[i];
        // q and -q are the same rotation, but mixing them takes the long way round: halfway
        // between (1,0,0,0) and (-1,0,0,0) the sum would cancel to zero, while the flipped one
        // gives the identity.
        if (glm::dot(qa, qb) < 0) qb = -qb;
        out.rotations[i] = glm::normalize(qa * (1 - t) + qb * t);
    }
}

}  // namespace engine
