#pragma once
// The active-ragdoll puppet: a ragdoll of rigid bodies, one a bone, that follows an
// animated skeleton while alive and falls limp when dead. The puppet sits on the
// ragdoll's parent object; its muscles are listed parents first, the first one the root
// (the hips), which is the puppet object's first child in a standard build.
//
//   Alive (0)  every bone body is kinematic and is put where its animated bone stands, in
//              the rig's late step (after the animator and the IK, rig_system.h), so the
//              physics step of the next frame moves it there, pushing what is in the way.
//              The joints between the bones are out of the world: kinematic bodies need
//              none, and the carrier's hands stay exactly where the pose puts them.
//   Dead (1)   every bone body is simulated under gravity and the joints hold the bones
//              together. The bones are position-based bodies (Rigidbody::positionBased),
//              set so when the muscles are bound: the physics layer's own cheap limp
//              solver moves them, and going limp or standing up rebuilds nothing. Each body keeps
//              the velocity the pose was moving it at, so a body knocked down mid-run tumbles on,
//              but no faster than the bodies' own speed limits (Rigidbody::maxLinearVelocity; the
//              builder of humanoid_ragdoll.h sets them). A pose can jump within a step (a quick
//              blend into a new state, a character put somewhere), and the velocity of that jump is
//              one no limb ever had: taken whole, it throws a body over a wall.
//   Dead to Alive blends the bones over blendTime from where they lie to the animated pose,
//   each bone relative to its parent, so the body stays in one piece while it rises.
//
// A bone whose animated bone hangs from its parent's animated bone, at the same scale (the
// standard build), simply copies that bone's local pose; any other works out its pose from
// world space. Which is which is settled when the muscles are set.
//
// The bone colliders stay in the world in both states, so triggers see them alive and
// limp (a game that picks up a limp body by touch relies on that); alive, they take part
// in contacts only within a metre or so of a limp or simulated body (a position-based
// kinematic body's rule), which is where a pick-up trigger rides. They never meet each other (the
// joints hold a limp body together; bones knocking about inside it only cost steps), nor
// the triggers on the puppet object's direct children, such as the body's own pick-up
// trigger, which rides on the hips and would overlap its own bones for good. The puppet
// never changes state by itself. Joints that are not listed as muscle joints (a carrier's
// grips on its hands) are left alone.
//
// The bones take their layer from the content; the builder (humanoid_ragdoll.h) gives them one.
// A character controller collides with its own ragdoll unless the layer matrix keeps the
// two apart, so a character's capsule and its bones want different layers.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class CharacterJoint;
class Rigidbody;

enum class PuppetState : int32_t { Alive = 0, Dead = 1 };

template <>
struct EnumNames<PuppetState> {
    static constexpr std::array<std::string_view, 2> names{"Alive", "Dead"};
};

// One bone of the ragdoll.
struct PuppetMuscle {
    Ref<Transform> bone;        // the ragdoll bone's object, with its Rigidbody and collider
    Ref<Transform> target;      // the animated bone it follows while alive; none: it stays put
    Ref<CharacterJoint> joint;  // on the bone, holding it to its parent bone; none for the root

    void Fields(FieldVisitor& v);
};

class Puppet final : public Component {
  public:
    PuppetState state() const { return state_; }
    // Switching applies at once (bodies kinematic or simulated, joints in or out); setting
    // the state it is already in does nothing.
    void state(PuppetState s);

    float blendTime() const { return blendTime_; }
    void blendTime(float seconds) { blendTime_ = seconds < 0 ? 0 : seconds; }  ///< [Limit: >= 0]
    // True while a revival is still blending towards the pose.
    bool isBlending() const;

    const std::vector<PuppetMuscle>& muscles() const { return muscles_; }
    void SetMuscles(std::vector<PuppetMuscle> muscles);
    // The first muscle's bone (the hips), or nullptr.
    Transform* rootBone() const;
    // The muscle whose bone or animated target is `t`, or nullptr.
    const PuppetMuscle* FindMuscle(const Transform& t) const;

    // The object the animated skeleton is carried by (content field "reviveRoot"; none by
    // default). While the puppet is limp it rides across the ground below the ragdoll's
    // root, keeping its height and heading, so whatever follows the character (a camera, a
    // walker after it) follows the body as it tumbles or is dragged off. A revival puts it
    // below the root too, so a body that was dragged off gets up where it lies instead of
    // flying back to where it fell. With a navigation mesh baked, it stands on the mesh
    // point nearest to the root (within reviveSearchDistance): a body that came to rest
    // against a wall, on a block or beyond the arena gets up where a walker can stand.
    // Without a mesh, or with none that near, it keeps its height.
    Transform* reviveRoot() const { return reviveRoot_.Get(); }
    void reviveRoot(Transform* t) { reviveRoot_ = Ref<Transform>(t); }
    float reviveSearchDistance() const { return reviveSearchDistance_; }
    void reviveSearchDistance(float metres) {  ///< [Limit: >= 0]
        reviveSearchDistance_ = metres < 0 ? 0 : metres;
    }

    // Objects kept at the root bone's pose in both states (content field "followers"):
    // things that should ride on the body wherever it lies, such as the pick-up trigger.
    std::vector<Ref<Transform>>& followers() { return followers_; }

    // The rig system's late step: follow the pose (alive) or carry the revive root along
    // (limp), place the followers.
    void Step(float deltaTime);

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Runtime {
        Ref<Rigidbody> body;
        int parent = -1;  // the muscle whose bone is this bone's transform parent
        // The target hangs from the parent muscle's target, at the same scale: the bone
        // takes the target's local pose as it is.
        bool mirrored = false;
        // Where the bone lay when the revival began, relative to its parent.
        Vector3 fromPosition{0, 0, 0};
        Quaternion fromRotation{1, 0, 0, 0};
    };

    void Bind();
    // Sets the collision ignores between the bones and between bones and own triggers.
    void IgnoreOwnContacts();
    void Apply(PuppetState previous);
    void Follow(float deltaTime);
    // Puts reviveRoot below the ragdoll's root, on the walkable ground when there is some.
    void StandUpWhereItLies();

    PuppetState state_ = PuppetState::Alive;
    float blendTime_ = 0.3f;
    std::vector<PuppetMuscle> muscles_;
    std::vector<Ref<Transform>> followers_;
    Ref<Transform> reviveRoot_;
    float reviveSearchDistance_ = 50;

    std::vector<Runtime> runtime_;
    bool bound_ = false;
    float blendElapsed_ = 0;
    bool blending_ = false;
};

}  // namespace engine
