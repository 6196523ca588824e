/*
 * Makes a ragdoll's bones copy an animated skeleton while alive and hands them to physics while
 * dead. Bind works out per-muscle data in runtime_, matched to muscles_ by index, and has to run
 * before Apply and Follow use it. Apply switches bodies and joints when the state changes; Step
 * then poses the living bones and moves followers, and a dead body's character, after the root.
 * The muscle list needs the root first and parents before children.
 */
#include "engine/rig/puppet.h"

#include <algorithm>
#include <optional>

#include "engine/nav/navigation.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/rig_system.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

constexpr int32_t kAllNavAreas = -1;

}  // namespace

void PuppetMuscle::Fields(FieldVisitor& v) {
    v("bone", bone);
    v("target", target);
    v("joint", joint);
}

void Puppet::SetMuscles(std::vector<PuppetMuscle> muscles) {
    muscles_ = std::move(muscles);
    Bind();
    Apply(state_);
}

Transform* Puppet::rootBone() const {
    return muscles_.empty() ? nullptr : muscles_.front().bone.Get();
}

// Accepts either side of a muscle, the ragdoll's bone or the animated one. The result points into
// muscles_, so SetMuscles makes it stale.
const PuppetMuscle* Puppet::FindMuscle(const Transform& t) const {
    for (const PuppetMuscle& m : muscles_)
        if (m.bone.Get() == &t || m.target.Get() == &t) return &m;
    return nullptr;
}

bool Puppet::isBlending() const {
    return state_ == PuppetState::Alive && blending_;
}

void Puppet::Bind() {
    runtime_.assign(muscles_.size(), Runtime{});
    for (size_t i = 0; i < muscles_.size(); ++i) {
        Transform* bone = muscles_[i].bone.Get();
        if (!bone) continue;
        Runtime& rt = runtime_[i];
        rt.body = Ref<Rigidbody>(bone->gameObject().GetComponent<Rigidbody>());
        // Limp, the bones are the engine's cheap position-based bodies, not Bullet's.
        if (Rigidbody* body = rt.body.Get(); body && !body->positionBased())
            body->positionBased(true);
        // Only earlier muscles are searched: a parent listed after its child is not found. A found
        // parent has the lower index, so Follow poses it first.
        for (size_t j = 0; j < i; ++j)
            if (muscles_[j].bone.Get() == bone->parent()) rt.parent = static_cast<int>(j);
        const Transform* target = muscles_[i].target.Get();
        // A local pose can be copied unchanged only if the target hangs directly under the
        // parent's target and both parents have the same world scale: under scales of 2 and 1, a
        // local offset of 0.5 spans 1 and 0.5. Worked out once here, so a later change of nesting
        // or scale needs a new Bind.
        rt.mirrored = rt.parent >= 0 && target &&
                      target->parent() == muscles_[rt.parent].target.Get() &&
                      target->parent()->lossyScale() == bone->parent()->lossyScale();
    }
    bound_ = true;
    IgnoreOwnContacts();
}

void Puppet::IgnoreOwnContacts() {
    std::vector<Collider*> bones;
    for (const PuppetMuscle& m : muscles_)
        if (const Transform* bone = m.bone.Get())
            for (const auto& comp : bone->gameObject().components())
                if (auto* c = dynamic_cast<Collider*>(comp.get())) bones.push_back(c);
    // Each pair is taken once, as j starts past i: the sixteen colliders of BuildHumanoidRagdoll
    // make 120 pairs.
    for (size_t i = 0; i < bones.size(); ++i)
        for (size_t j = i + 1; j < bones.size(); ++j)
            Physics::IgnoreCollision(*bones[i], *bones[j]);
    // Only triggers on direct children count. The root bone can be such a child, hence the test
    // against pairing a collider with itself.
    const Transform& own = transform();
    for (int i = 0; i < own.childCount(); ++i)
        for (const auto& comp : own.GetChild(i).gameObject().components()) {
            auto* trigger = dynamic_cast<Collider*>(comp.get());
            if (!trigger || !trigger->isTrigger()) continue;
            for (Collider* bone : bones)
                if (bone != trigger) Physics::IgnoreCollision(*bone, *trigger);
        }
}

void Puppet::state(PuppetState s) {
    // Setting the current state again must not restart a running blend.
    if (s == state_) return;
    const PuppetState previous = state_;
    state_ = s;
    Apply(previous);
}

// `previous` equal to the state means "set up from scratch": no velocity to carry over and
// no blend to run.
void Puppet::Apply(PuppetState previous) {
    if (!bound_) Bind();
    const bool limp = state_ == PuppetState::Dead;
    const bool switching = previous != state_;
    if (!limp && switching) StandUpWhereItLies();
    for (size_t i = 0; i < muscles_.size(); ++i) {
        Runtime& rt = runtime_[i];
        if (Rigidbody* body = rt.body.Get()) {
            if (limp) {
                // The kinematic body's velocity is how fast the pose moved it over the last
                // step; read before the switch, it is what the limp body flies on with.
                const Vector3 v = body->velocity();
                const Vector3 w = body->angularVelocity();
                body->isKinematic(false);
                body->useGravity(true);
                if (switching) {
                    body->velocity(v);
                    body->angularVelocity(w);
                }
            } else {
                body->isKinematic(true);
            }
        }
        // Joints hold the bones together only while physics moves them; alive, Follow writes the
        // poses. The grips of BuildHumanoidRagdoll belong to no muscle and are not switched here.
        if (CharacterJoint* joint = muscles_[i].joint.Get()) joint->enabled(limp);
        if (!limp && switching) {
            if (Transform* bone = muscles_[i].bone.Get()) {
                rt.fromPosition = bone->localPosition();
                rt.fromRotation = bone->localRotation();
            }
        }
    }
    blendElapsed_ = 0;
    // With a blend time of 0 the next Follow writes the animated pose at once, without dividing by
    // blendTime_.
    blending_ = !limp && switching && blendTime_ > 0;
}

// Brings the character to the body before the blend, so targets that hang under it are animated
// where the body fell. Without a reviveRoot_ or a root bone nothing moves.
void Puppet::StandUpWhereItLies() {
    Transform* character = reviveRoot_.Get();
    const Transform* root = rootBone();
    if (!character || !root) return;
    const Vector3 lies = root->position();
    if (const std::optional<NavMeshHit> ground =
            Navigation::SamplePosition(lies, reviveSearchDistance_, kAllNavAreas)) {
        character->position(ground->position);
        return;
    }
    // No mesh in reach: only x and z change, so a body at (3, 0.4, 5) brings a character at y 0 to
    // (3, 0, 5).
    character->position({lies.x, character->position().y, lies.z});
}

void Puppet::Step(float deltaTime) {
    if (!bound_) Bind();
    if (state_ == PuppetState::Alive) Follow(deltaTime);
    // Read after Follow, so followers get this step's pose and not the last one's.
    if (Transform* root = rootBone()) {
        const Vector3 p = root->position();
        if (Transform* character = reviveRoot_.Get(); character && state_ == PuppetState::Dead)
            character->position({p.x, character->position().y, p.z});
        const Quaternion q = root->rotation();
        for (const Ref<Transform>& f : followers_)
            if (Transform* t = f.Get()) t->SetPositionAndRotation(p, q);
    }
}

void Puppet::Follow(float deltaTime) {
    float s = 1;
    if (blending_) {
        blendElapsed_ += deltaTime;
        // At 0.075 s of a 0.3 s blend t is 0.25 and s 0.156. The clamp makes the last s exactly 1,
        // which skips the mixing below.
        const float t = std::min(1.0f, blendElapsed_ / blendTime_);
        s = t * t * (3 - 2 * t);
        if (t >= 1) blending_ = false;
    }
    for (size_t i = 0; i < muscles_.size(); ++i) {
        const Runtime& rt = runtime_[i];
        Transform* bone = muscles_[i].bone.Get();
        const Transform* target = muscles_[i].target.Get();
        if (!bone || !target) continue;  // an unfollowed bone stays where it is

        // The pose the bone should hold relative to its parent.
        Vector3 localPosition;
        Quaternion localRotation;
        if (rt.mirrored) {
            // The usual case: the ragdoll nests like the skeleton, so the animated bone's
            // own local pose is the answer, and no world pose needs working out.
            localPosition = target->localPosition();
            localRotation = target->localRotation();
        } else if (rt.parent >= 0 && muscles_[rt.parent].target) {
            // Used when nesting or scale differs. The offset is measured from the parent's target,
            // not the parent bone, which mid-blend is still short of its target. It keeps its
            // world length, so the skeleton's scale is already in it.
            const Transform& parentTarget = *muscles_[rt.parent].target;
            const Quaternion inverse = glm::inverse(parentTarget.rotation());
            localPosition = inverse * (target->position() - parentTarget.position());
            localRotation = inverse * target->rotation();
        } else if (const Transform* parent = bone->parent()) {
            // The hips of BuildHumanoidRagdoll come here: their parent is the puppet's object,
            // which is no muscle, so the target's world pose is turned into that object's space.
            localPosition = parent->InverseTransformPoint(target->position());
            localRotation = glm::inverse(parent->rotation()) * target->rotation();
        } else {
            localPosition = target->position();
            localRotation = target->rotation();
        }
        if (s < 1) {
            // Mid-revival: blended from the pose the bone lay in.
            localPosition = glm::mix(rt.fromPosition, localPosition, s);
            localRotation = glm::slerp(rt.fromRotation, localRotation, s);
        }
        bone->localPosition(localPosition);
        bone->localRotation(localRotation);
    }
}

void Puppet::Fields(FieldVisitor& v) {
    v("state", state_);
    v("blendTime", blendTime_);
    v("muscles", muscles_);
    v("followers", followers_);
    v("reviveRoot", reviveRoot_);
    v("reviveSearchDistance", reviveSearchDistance_);
}

void Puppet::Awake() {
    // Apply would bind only if nothing had yet; this rebuilds runtime_ in either case.
    Bind();
    Apply(state_);
}

void Puppet::OnEnable() {
    // Content may have added a trigger under the puppet since the muscles were bound.
    if (bound_) IgnoreOwnContacts();
    RigSystem::Get().Add(*this);
}

void Puppet::OnDisable() {
    RigSystem::Get().Remove(*this);
}

}  // namespace engine
