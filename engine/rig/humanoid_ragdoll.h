#pragma once
// The standard ragdoll of a humanoid (engine/anim/humanoid.h), built for a given animated
// skeleton: sixteen bodies, one for every bone but the head top, nested like the skeleton
// under the puppet's object and named like it ("mixamorig:Hips", ...), the hips the
// puppet object's first child. Each bone carries a Rigidbody, a collider running to the
// next joint (a sphere for the head and hands, a capsule across the hips and along the
// feet, a capsule down every other limb) and, but for the hips, a CharacterJoint to its
// parent bone. The hands also carry a grip: a second joint, holding nothing, for a carrier
// to connect to what it takes hold of. "mixamorig:HeadTop_End" is a plain marker object.
//
// No bone moves faster than 6 m/s or turns faster than 12 radians/s (Rigidbody's limits).
// The bodies weigh 79 kg in all. The feet are as heavy as the hips and the chest (8 kg):
// a carrier drags the body by them, and a joint chain pulled by a light end stretches
// under the load; the hands, which hold nothing while limp, are the lightest (1.5 kg).

#include "engine/anim/humanoid.h"

namespace engine {

class CharacterJoint;
class GameObject;
class Puppet;
class Rigidbody;
class Transform;

struct HumanoidRagdollOptions {
    int layer = -1;  ///< the bones' layer; -1: the puppet object's [Limit: -1..31]
    // Seconds a revival blends over (Puppet::blendTime). [Limit: >= 0]
    float blendTime = 0.3f;
};

struct HumanoidRagdoll {
    Puppet* puppet = nullptr;
    Rigidbody* hips = nullptr;
    Rigidbody* leftHand = nullptr;
    Rigidbody* rightHand = nullptr;
    Rigidbody* leftFoot = nullptr;
    Rigidbody* rightFoot = nullptr;
    CharacterJoint* leftGrip = nullptr;  // on the left hand's body
    CharacterJoint* rightGrip = nullptr;
    // The ragdoll's bone objects, indexed by HumanBone (the head top included).
    Transform* bones[kHumanBoneCount] = {};

    Transform* Bone(HumanBone b) const { return bones[static_cast<int>(b)]; }
};

// Builds the ragdoll under `puppetObject`, every bone where the skeleton's bone stands
// now, and puts a Puppet on `puppetObject` (or reuses the one there) that follows the
// skeleton, alive. Throws std::invalid_argument when the skeleton under `skeletonOwner`
// lacks a bone, or when `puppetObject` already has a "mixamorig:Hips" child.
HumanoidRagdoll BuildHumanoidRagdoll(GameObject& puppetObject, Transform& skeletonOwner,
                                     const HumanoidRagdollOptions& options = {});

}  // namespace engine
