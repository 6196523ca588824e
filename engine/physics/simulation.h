#pragma once
// Private to engine/physics: the Bullet world behind the components, and what each
// component keeps of it. Nothing outside this folder includes this file.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/rigidbody.h"

namespace engine {
class CharacterController;
}

namespace engine::physics_internal {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion ToGlm(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

// Bits in the user index of every Bullet object we add, so the pair filter, the near
// callback and the queries can tell objects apart without chasing pointers.
enum ObjectBits : int {
    kTrigger = 1,
    kDynamic = 2,     // simulated: needs the solver and reports collisions
    kBody = 4,        // a btRigidBody whose user pointer is the Rigidbody
    kController = 8,  // a character controller's capsule
};

// How a collider is present in Bullet.
enum class Role : uint8_t {
    None,        // not built yet, or out of the world
    Standalone,  // its own btCollisionObject, placed from its transform
    BodyPart,    // a shape of the Rigidbody on its object
};

struct ColliderState {
    bool live = false;   // between OnEnable and OnDisable
    bool dirty = false;  // in the list of colliders to (re)build
    bool controller = false;
    Role role = Role::None;
    Rigidbody* body = nullptr;  // the live Rigidbody on the same object, if any

    // What the Bullet side was built from, to notice edits between steps.
    ColliderShape built{};
    Vector3 builtScale{0, 0, 0};
    int builtLayer = -1;
    bool builtTrigger = false;
    bool hasShape = false;

    std::unique_ptr<btCollisionShape> shape;
    // Mesh data the triangle shape points into.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    Vector3 offset{0, 0, 0};  // scaled centre, in object space
    std::unique_ptr<btCollisionObject> object;

    // The object pose last written to or read from the world.
    Vector3 lastPosition{0, 0, 0};
    Quaternion lastRotation{1, 0, 0, 0};

    // Colliders this one neither collides with nor reports contacts with, both ways; kept
    // while it is out of the world, dropped when either side is destroyed.
    std::vector<Collider*> ignored;
};

struct BodyState {
    uint64_t serial = 0;
    bool live = false;
    bool dirty = false;
    bool dynamic = false;  // built as a simulated (not kinematic) body
    int depth = 0;         // in the hierarchy, for writing parents before children

    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    btVector3 frameOffset{0, 0, 0};  // object origin -> body origin, in object axes
    std::vector<Collider*> parts;    // the compound's children, or the single shape

    // What it was built from.
    float builtMass = 0, builtDrag = 0, builtAngularDrag = 0;
    bool builtGravity = true, builtKinematic = false;
    int32_t builtConstraints = 0;
    int builtLayer = -1;

    Vector3 lastPosition{0, 0, 0};
    Quaternion lastRotation{1, 0, 0, 0};
    // Kept while the Bullet body is being rebuilt or not built yet.
    Vector3 velocity{0, 0, 0};
    Vector3 angularVelocity{0, 0, 0};
    Vector3 stepVelocity{0, 0, 0};  // linear velocity at the start of the last step

    // Position-based bodies (Rigidbody::positionBased): Bullet holds a kinematic object the
    // limp solver (simulation_limp.cpp) moves; `velocity` and `angularVelocity` are the live
    // ones while `limp`.
    bool pbd = false;   // built for the limp solver
    bool limp = false;  // and simulated by it now (not kinematic)
    bool builtPositionBased = false;
    int limpIndex = -1;  // in the limp solver's step
    // Kinematic and far from every limp or Bullet-simulated body: out of the broadphase's
    // pairs, its bounds left as they were (simulation_limp.cpp).
    bool parked = false;
    bool boundsStale = false;  // parked and moved since its bounds were last put
    float reach = 0;           // from the Bullet frame's origin to the farthest point of its shape
    // Where the last step found it and where the step before did: its velocity.
    btTransform stepFrom = btTransform::getIdentity(), stepTo = btTransform::getIdentity();
    float invMass = 0;
    Vector3 invInertia{0, 0, 0};  // about the body's principal axes (its own axes)
    Vector3 force{0, 0, 0};       // accumulated until the next step, newtons
    Vector3 torqueAcceleration{0, 0, 0};
};

struct JointState {
    bool live = false;
    bool dirty = false;
    HandleId builtFor{};  // the connected body the constraint was made for
    std::unique_ptr<btTypedConstraint> constraint;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    // Solved by the limp solver instead of a Bullet constraint: the joint frames in each
    // body's Bullet frame, worked out as the constraint's would be.
    bool pbd = false;
    Vector3 anchorA{0, 0, 0}, anchorB{0, 0, 0};
    Quaternion frameA{1, 0, 0, 0}, frameB{1, 0, 0, 0};
    float lowTwist = 0, highTwist = 0, swing1 = 0, swing2 = 0;  // radians; swing2 < 0: free
    float invTanQuarter1 = 0, invTanQuarter2 = 0;  // 1 / tan(limit / 4) of each swing; 0: free
    float tanHalfLow = 0, tanHalfHigh = 0;         // of the twist limits, the same for the twist
};

// A pair of colliders in contact, keyed by their serials (lo < hi). `announced` is set
// once its enter has gone out, so a pair that ends before that ends silently.
struct TriggerPair {
    uint64_t lo, hi;
    Collider* a;  // the collider with serial lo
    Collider* b;
    bool announced;
};

// One contact point, seen from the pair's `a` side: the normal points out of b towards a.
struct ContactData {
    Vector3 point;
    Vector3 normal;
    float separation;
    Collider* onA;
    Collider* onB;
};

struct CollisionData {
    std::array<ContactData, Collision::kMaxContacts> contacts;
    int count = 0;
    Vector3 relativeVelocity{0, 0, 0};  // b's velocity minus a's
};

struct CollisionPair {
    uint64_t lo, hi;
    Collider* a;
    Collider* b;
    bool announced;
    Vector3 relativeVelocity;
};

struct CollisionCandidate {
    uint64_t lo, hi;
    Collider* a;
    Collider* b;
    float minSeparation;
    CollisionData data;
};

// Where a candidate stands in the order by pair, then arrival.
struct CandidateKey {
    uint64_t lo, hi;
    uint32_t arrival;  // its index in the gathered candidates
};

struct Event {
    enum Kind : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };
    Kind kind;
    bool dead;  // one of the colliders was destroyed while the list was being sent
    uint64_t lo, hi;
    Collider* a;
    Collider* b;
    CollisionData data;
};

// One object a ray or a sweep met, at `fraction` of the way.
struct CastHit {
    const btCollisionObject* object;
    int child;
    btScalar fraction;
    btVector3 normal;
};

// What the limp solver (simulation_limp.cpp) keeps from step to step, so that a steady step
// allocates nothing.
struct LimpScratch {
    struct Body {
        Rigidbody* rb;
        btRigidBody* object;
        Vector3 x, px;     // the Bullet frame's origin, now and at the substep's start
        Quaternion q, pq;  // its rotation
        Vector3 v, w;
        float invMass;
        Vector3 invInertia;
        glm::mat3 invInertiaWorld;      // as the body stood at the substep's start
        float linearKeep, angularKeep;  // what drag leaves of the velocity over a substep
        float maxLinear, maxAngular;
        Vector3 gravity;
        int firstPart, partCount;
        Vector3 lo, hi;          // its parts' bounds over the step
        int parent;              // the limp body its object hangs from (unscaled), or -1
        Vector3 objectPosition;  // where its object is put at the step's end
        Quaternion objectRotation;
        // Bodies it is joined to by a joint without enableCollision: never met.
        int joinedCount;
        Rigidbody* joinedBodies[4];
    };
    // A sphere or capsule of a limp body, in the body's frame.
    struct Part {
        int body;
        Vector3 a, b;  // a sphere's or capsule's segment (a sphere: equal); a box's centre in a
        float radius;
        bool box;           // a box, met by its corners
        Vector3 half;       // the box's half extents
        Quaternion turned;  // and its rotation in the body's frame
        Collider* collider;
        Vector3 lo, hi;  // its bounds over the step, where it may go
    };
    // Something a part may meet, where it stands at the start of the step.
    struct Obstacle {
        enum Kind : uint8_t { Segment, Box, Plane } kind;
        Vector3 a, b;  // segment ends (a sphere: equal); a plane's normal in a
        float radius;  // a plane's constant
        Vector3 centre, half;
        Quaternion rotation;
        Collider* collider;
        Vector3 lo, hi;  // its bounds
    };
    struct Candidate {
        int part;
        int obstacle;
    };
    struct JointRef {
        CharacterJoint* joint;
        int a, b;  // limp body indices, or -1 for a body the solver only follows
    };

    std::vector<Body> bodies;
    std::vector<Part> parts;
    std::vector<Obstacle> obstacles;
    std::vector<Candidate> candidates;
    std::vector<JointRef> joints;
    std::vector<const btCollisionObject*> found;
    std::vector<std::pair<Vector3, Vector3>> near;  // bounds a parked body wakes within
    // Those bounds by ground cell (x, z hashed into a fixed table): where each cell's boxes
    // start in nearBoxes, and the boxes.
    std::vector<int> nearCellStart;
    std::vector<int> nearBoxes;
    std::vector<int> root;                     // ragdolls, as a union-find forest
    std::vector<std::pair<int, int>> members;  // (ragdoll, body), by ragdoll
};

// The one Bullet world of the process and everything the components put into it.
class Simulation {
  public:
    static Simulation& Get();

    // -- components --
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);  // leaves the world, sending its exits now
    void ForgetCollider(Collider& c);  // destruction without hooks: no callbacks
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void BodyChanged(Rigidbody& b);
    void AddJoint(CharacterJoint& j);
    void RemoveJoint(CharacterJoint& j);
    void JointChanged(CharacterJoint& j);
    void DetachJoint(CharacterJoint& j);  // drops the constraint now

    // -- the frame --
    void Step(float dt);
    void SyncTransforms();
    // Builds what was added or changed since the last step; queries and moves call it.
    void Flush();
    void Reset();

    // -- settings --
    Vector3 gravity() const { return gravity_; }
    void gravity(const Vector3& g);
    bool queriesHitTriggers = true;
    int32_t LayerMask(int layer) const { return matrix_[layer & 31]; }
    void IgnoreLayerCollision(int a, int b, bool ignore);
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    static bool Ignores(const Collider& a, const Collider& b);
    // Whether every collider pair between two Bullet objects is ignored, so Bullet need not
    // keep the pair at all.
    static bool IgnoresAll(const btCollisionObject* a, const btCollisionObject* b);

    // -- for queries and the character controller --
    btDiscreteDynamicsWorld& world() { return *world_; }
    static ColliderState& StateOf(Collider& c) { return *c.state_; }
    static BodyState& StateOf(Rigidbody& b) { return *b.state_; }
    static JointState& StateOf(CharacterJoint& j) { return *j.state_; }
    // The collider behind a Bullet object (a compound child by index), or nullptr.
    static Collider* ColliderOf(const btCollisionObject* object, int childIndex);
    static GameObject* ObjectOf(const btCollisionObject* object);
    // Moves a standalone collider's Bullet object to where its transform now is.
    void PlaceStandalone(Collider& c);
    size_t colliderCount() const { return colliders_.size(); }
    float lastStepDt() const { return lastStepDt_; }
    size_t triggerPairCount() const { return triggerPairs_.size(); }
    size_t collisionPairCount() const { return collisionPairs_.size(); }
    // Room the queries reuse from call to call, so that they stop allocating. Here rather
    // than in the queries' own statics, so that Reset takes it back with the rest.
    std::vector<CastHit> rayScratch;
    std::vector<Collider*> overlapScratch;

  private:
    class Dispatcher;
    class PairFilter;

    Simulation();
    ~Simulation();
    void CreateWorld();
    void DestroyWorld();

    // structure
    void MarkDirty(Collider& c);
    void MarkDirty(Rigidbody& b);
    void MarkDirty(CharacterJoint& j);
    void RebuildCollider(Collider& c);
    void DropCollider(Collider& c);
    void BuildShape(Collider& c, const ColliderShape& shape, const Vector3& scale);
    void BuildBody(Rigidbody& b);
    void DropBody(Rigidbody& b);
    void BuildJoint(CharacterJoint& j);
    void DropJoint(CharacterJoint& j);
    void RefreshDynamicList();
    // Flips a position-based body between kinematic and limp without rebuilding it.
    bool SwitchInPlace(Rigidbody& b);
    void StepLimp(float dt);
    // Parks or unparks every kinematic position-based body by how near it is to a body
    // that can meet it.
    void UpdateParking();
    void Park(Rigidbody& b);
    void Unpark(Rigidbody& b);

  public:
    // Brings the bounds of parked bodies up to date for a query of these layers.
    void PrepareQuery(int32_t layerMask);

  private:
    Rigidbody* LiveBodyOn(const GameObject& object) const;
    void Poll();
    void Push();
    void Pull();
    void PlaceBody(Rigidbody& b, bool teleport);
    btCollisionObject* BulletObjectOf(Collider& c) const;

    // contacts
    void FindTriggerPairs();
    void FindCollisionPairs();
    void TestTriggerPair(btCollisionObject* o0, btCollisionObject* o1);
    void Dispatch(std::vector<Event>& events);
    // Sends one event to the components of `self`'s object; false once the event died.
    bool Deliver(Event& e, bool toA);
    bool PairCurrent(const Event& e, uint64_t endedAtStart) const;
    void MarkAnnounced(const Event& e);
    void EndPairsOf(Collider& c, bool report);
    void ForgetInFlight(const Collider& c);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;  // a Dispatcher
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<PairFilter> filter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    btEmptyShape emptyShape_;

    Vector3 gravity_{0, -9.81f, 0};
    int32_t matrix_[32];

    // Live components, in the order they joined.
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<CharacterJoint*> joints_;
    std::vector<Collider*> dirtyColliders_;
    std::vector<Rigidbody*> dirtyBodies_;
    std::vector<CharacterJoint*> dirtyJoints_;
    std::vector<Rigidbody*> dynamic_;   // parents before children
    std::vector<Collider*> followers_;  // standalone colliders riding on a dynamic body
    // What Push() walks, packed so that a step touches only the transforms of what stood
    // still: the colliders with their own Bullet object and the built bodies, joining order,
    // each with the transform's change count when its pose was last put or compared.
    struct Pushed {
        const Transform* transform;
        uint32_t seen;
    };
    std::vector<Collider*> standalone_;
    std::vector<Pushed> standalonePushed_;
    std::vector<Rigidbody*> built_;
    std::vector<Pushed> builtPushed_;
    std::vector<Rigidbody*> limp_;  // position-based bodies being simulated, parents first
    std::vector<CharacterJoint*> limpJoints_;  // joints the limp solver holds
    std::vector<Rigidbody*> pbdKinematic_;     // position-based bodies that are kinematic now
    std::vector<Rigidbody*> staleParked_;      // parked bodies whose bounds are behind
    int32_t staleLayers_ = 0;                  // the layers of those
    float lastStepDt_ = 0;
    LimpScratch limpRoom_;  // the limp solver's room
    bool dynamicListDirty_ = true;
    // Poll() looks at every component only after something it cannot hear of directly may
    // have changed (a scale, parent or layer edited anywhere), or after a Reset.
    bool pollAll_ = true;
    uint64_t polledEdits_ = 0;
    uint64_t nextBodySerial_ = 1;

    // Contact pairs, sorted by their two colliders' serials.
    std::vector<TriggerPair> triggerPairs_, triggerFound_, triggerNext_;
    std::vector<CollisionPair> collisionPairs_, collisionNext_;
    std::vector<CollisionCandidate> candidates_;
    std::vector<CollisionCandidate> mergedCandidates_;
    // Candidates by pair, then arrival: the order a stable sort gives, without the buffer
    // std::stable_sort allocates every step.
    std::vector<CandidateKey> candidateOrder_;
    std::vector<std::unique_ptr<std::vector<Event>>> exitLists_;  // EndPairsOf's, by nesting
    size_t exitDepth_ = 0;
    std::vector<Event> events_;
    std::vector<std::vector<Event>*> inFlight_;  // lists being dispatched, innermost last
    uint64_t pairsEnded_ = 0;  // counts pairs ended outside a step, so most checks are free
    bool stepping_ = false;
};

}  // namespace engine::physics_internal
