#include "engine/rig/humanoid_ragdoll.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/puppet.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

using B = HumanBone;

// A limp body goes no faster than a sprinting leap does (4 m/s across, 5 m/s up): what
// would take it faster is a pose that jumped within a step, or a solver step squeezing a
// light limb between heavy bodies, and either throws the body over the arena's walls.
constexpr float kMaxBoneSpeed = 6;  // m/s
constexpr float kMaxBoneTurn = 12;  // radians/s, about two turns a second

enum class Shape : uint8_t { Limb, Sphere, Across, Along };

struct BodyRow {
    Shape shape;
    float radius;
    float mass;
    // Degrees: twist either way about the bone, the bend (swing 1) and the sideways swing.
    float twist, swing1, swing2;
};

// Radii are a little under the animated limbs' so that bones which share no joint (an arm
// and the chest, a hand and a thigh) do not start out overlapping when the body goes limp.
// Limits are wide enough for a tumble and narrow enough that knees and elbows do not
// fold the wrong way far.
constexpr BodyRow kRows[kHumanBoneCount] = {
    /* Hips         */ {Shape::Across, 0.11f, 8, 0, 0, 0},
    /* Spine        */ {Shape::Limb, 0.12f, 6, 15, 25, 20},
    /* Spine2       */ {Shape::Limb, 0.13f, 8, 15, 25, 20},
    /* Head         */ {Shape::Sphere, 0.11f, 4, 40, 35, 25},
    /* HeadTopEnd   */ {Shape::Limb, 0, 0, 0, 0, 0},
    /* LeftUpLeg    */ {Shape::Limb, 0.065f, 6, 20, 60, 30},
    /* LeftLeg      */ {Shape::Limb, 0.055f, 6, 5, 70, 5},
    /* LeftFoot     */ {Shape::Along, 0.045f, 8, 10, 30, 15},
    /* RightUpLeg   */ {Shape::Limb, 0.065f, 6, 20, 60, 30},
    /* RightLeg     */ {Shape::Limb, 0.055f, 6, 5, 70, 5},
    /* RightFoot    */ {Shape::Along, 0.045f, 8, 10, 30, 15},
    /* LeftArm      */ {Shape::Limb, 0.05f, 3, 40, 70, 60},
    /* LeftForeArm  */ {Shape::Limb, 0.045f, 2, 40, 70, 5},
    /* LeftHand     */ {Shape::Sphere, 0.045f, 1.5f, 20, 40, 25},
    /* RightArm     */ {Shape::Limb, 0.05f, 3, 40, 70, 60},
    /* RightForeArm */ {Shape::Limb, 0.045f, 2, 40, 70, 5},
    /* RightHand    */ {Shape::Sphere, 0.045f, 1.5f, 20, 40, 25},
};

// The bone a limb's capsule runs to.
constexpr B kNext[kHumanBoneCount] = {
    B::Spine,    B::Spine2,   B::Head,         B::HeadTopEnd, B::HeadTopEnd, B::LeftLeg,
    B::LeftFoot, B::LeftFoot, B::RightLeg,     B::RightFoot,  B::RightFoot,  B::LeftForeArm,
    B::LeftHand, B::LeftHand, B::RightForeArm, B::RightHand,  B::RightHand,
};

void AddCollider(GameObject& o, B bone, const BodyRow& row) {
    switch (row.shape) {
        case Shape::Sphere: {
            auto& s = o.AddComponent<SphereCollider>();
            s.radius(row.radius);
            // The head sits above its joint, the hand below the wrist.
            s.center(bone == B::Head ? Vector3(0, 0.12f, 0) : Vector3(0, -0.06f, 0));
            break;
        }
        case Shape::Across: {
            auto& c = o.AddComponent<CapsuleCollider>();
            c.direction(0);
            c.radius(row.radius);
            c.height(0.26f);
            break;
        }
        case Shape::Along: {
            // From the heel to the toes, its sole at the ground when the character stands.
            auto& c = o.AddComponent<CapsuleCollider>();
            c.direction(2);
            c.radius(row.radius);
            c.height(0.22f);
            c.center({0, -0.035f, 0.06f});
            break;
        }
        case Shape::Limb: {
            const Vector3 toNext = HumanBoneRestPosition(kNext[static_cast<int>(bone)]);
            const Vector3 a = glm::abs(toNext);
            const int axis = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
            auto& c = o.AddComponent<CapsuleCollider>();
            c.direction(axis);
            c.radius(row.radius);
            c.height(std::max(glm::length(toNext), 2 * row.radius));
            c.center(toNext * 0.5f);
            break;
        }
    }
}

void Limit(CharacterJoint& j, float twist, float swing1, float swing2) {
    j.axis({0, 1, 0});  // along the bone
    j.swingAxis({1, 0, 0});
    j.lowTwistLimit(-twist);
    j.highTwistLimit(twist);
    j.swing1Limit(swing1);
    j.swing2Limit(swing2);
}

}  // namespace

HumanoidRagdoll BuildHumanoidRagdoll(GameObject& puppetObject, Transform& skeletonOwner,
                                     const HumanoidRagdollOptions& options) {
    Transform* targets[kHumanBoneCount] = {};
    std::string missing;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        targets[i] = FindBone(skeletonOwner, static_cast<B>(i));
        if (!targets[i])
            missing +=
                (missing.empty() ? "" : ", ") + std::string(HumanBoneName(static_cast<B>(i)));
    }
    if (!missing.empty())
        throw std::invalid_argument("BuildHumanoidRagdoll: the skeleton under \"" +
                                    skeletonOwner.gameObject().Path() + "\" has no " + missing);
    if (puppetObject.transform().Find(HumanBoneName(B::Hips)))
        throw std::invalid_argument("BuildHumanoidRagdoll: \"" + puppetObject.Path() +
                                    "\" already has a ragdoll");

    const int layer = options.layer < 0 ? puppetObject.layer() : options.layer;
    HumanoidRagdoll out;
    std::vector<PuppetMuscle> muscles;
    Rigidbody* bodies[kHumanBoneCount] = {};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        const B bone = static_cast<B>(i);
        const std::optional<B> parentBone = HumanBoneParent(bone);
        Transform* parent =
            parentBone ? out.bones[static_cast<int>(*parentBone)] : &puppetObject.transform();
        GameObject& o = World::Get().CreateObject(std::string(HumanBoneName(bone)), parent);
        o.layer(layer);
        o.transform().SetPositionAndRotation(targets[i]->position(), targets[i]->rotation());
        out.bones[i] = &o.transform();
        if (bone == B::HeadTopEnd) continue;

        const BodyRow& row = kRows[i];
        AddCollider(o, bone, row);
        Rigidbody& body = o.AddComponent<Rigidbody>();
        body.mass(row.mass);
        body.drag(0.1f);
        body.angularDrag(1.0f);
        body.isKinematic(true);
        body.maxLinearVelocity(kMaxBoneSpeed);
        body.maxAngularVelocity(kMaxBoneTurn);
        bodies[i] = &body;

        PuppetMuscle m;
        m.bone = Ref<Transform>(&o.transform());
        m.target = Ref<Transform>(targets[i]);
        if (parentBone) {
            CharacterJoint& j = o.AddComponent<CharacterJoint>();
            Limit(j, row.twist, row.swing1, row.swing2);
            j.connectedBody(bodies[static_cast<int>(*parentBone)]);
            m.joint = Ref<CharacterJoint>(&j);
        }
        muscles.push_back(m);
    }
    // The game reaches the root body as the first child of the puppet's object.
    out.bones[0]->SetSiblingIndex(0);

    for (B hand : {B::LeftHand, B::RightHand}) {
        CharacterJoint& grip = out.Bone(hand)->gameObject().AddComponent<CharacterJoint>();
        // Loose: a held foot swings freely about the hand.
        Limit(grip, 120, 85, 120);
        (hand == B::LeftHand ? out.leftGrip : out.rightGrip) = &grip;
    }

    Puppet* puppet = puppetObject.GetComponent<Puppet>();
    if (!puppet) puppet = &puppetObject.AddComponent<Puppet>();
    puppet->blendTime(options.blendTime);
    puppet->SetMuscles(std::move(muscles));

    out.puppet = puppet;
    out.hips = bodies[static_cast<int>(B::Hips)];
    out.leftHand = bodies[static_cast<int>(B::LeftHand)];
    out.rightHand = bodies[static_cast<int>(B::RightHand)];
    out.leftFoot = bodies[static_cast<int>(B::LeftFoot)];
    out.rightFoot = bodies[static_cast<int>(B::RightFoot)];
    return out;
}

}  // namespace engine
