// The physics components' own methods. They keep their settings and tell the simulation
// what changed; the simulation builds the Bullet side (simulation.cpp).

#include <array>

#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/simulation.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

using physics_internal::Simulation;
using physics_internal::ToBt;
using physics_internal::ToGlm;

namespace {
// Connects the settings of colliders, bodies and joints to the Simulation singleton. A typical
// setter stores its value first and then notifies the simulation, which pulls the shape back
// through Describe. Enabling registers a component; disabling or destroying it withdraws it. The
// two sides share the state_ records: Rigidbody methods look there to choose between the limp
// solver's accumulators, displacement over the last step, a live Bullet body, or a velocity held
// until one exists. Fields passes members by reference, so values written that way skip the
// setters and their notifications.
uint64_t nextColliderSerial = 1;
}

// ---------------------------------------------------------------- Collider

Collider::Collider()
    : serial_(nextColliderSerial++), state_(std::make_unique<physics_internal::ColliderState>()) {}

// Runs after the subclass part is gone, so ForgetCollider must not call Describe, which is pure
// virtual here. state_ is still alive, since members are destroyed after this body.
Collider::~Collider() {
    Simulation::Get().ForgetCollider(*this);
}

// Returns early on an unchanged value, so repeated assignments cost no rebuild; the shape setters
// below notify even when the value is the same.
void Collider::isTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    ShapeChanged();
}

// Can do real work despite being const: a dirty collider makes the simulation flush its pending
// changes first. The body pointer must be read after that flush, because the flush may replace it.
Rigidbody* Collider::attachedRigidbody() const {
    if (!state_->live) return nullptr;
    // A body added or removed since the last step is not sorted out until then.
    if (state_->dirty) Simulation::Get().Flush();
    return state_->body;
}

void Collider::AppendTriangles(std::vector<Vector3>&, std::vector<int32_t>&) const {}

// A visitor that writes here changes the flag without ShapeChanged, leaving the change for the
// per-step check to find. Subclasses call this first, so isTrigger is visited before their own
// members.
void Collider::Fields(FieldVisitor& v) {
    v("isTrigger", isTrigger_);
}

void Collider::OnEnable() {
    Simulation::Get().AddCollider(*this);
}

void Collider::OnDisable() {
    Simulation::Get().RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    Simulation::Get().ColliderChanged(*this);
}

// ---------------------------------------------------------------- shapes

void BoxCollider::center(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}

void BoxCollider::size(const Vector3& s) {
    size_ = s;
    ShapeChanged();
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("size", size_, Range::Above(0));
}

// Fills in just the members a box uses and leaves the rest as the caller passed them. Shapes are
// compared member by member, so the caller should start from a default ColliderShape.
void BoxCollider::Describe(ColliderShape& s) const {
    s.type = ColliderShape::Type::Box;
    s.center = center_;
    s.size = size_;
}

void BoxCollider::AppendTriangles(std::vector<Vector3>& vertices,
                                  std::vector<int32_t>& indices) const {
    const Transform& t = transform();
    // Taken before any corner is appended, so the new indices refer to this box's own corners.
    // With 24 vertices already in the list, the box uses 24 to 31.
    const int32_t base = static_cast<int32_t>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 is +X, bit 1 is +Y, bit 2 is +Z. Corner 5 (binary
        // 101) is therefore (+0.5, -0.5, +0.5) times the size. The face loop below depends on this
        // numbering.
        const Vector3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        vertices.push_back(t.TransformPoint(center_ + sign * size_));
    }
    // Each face wound so that (v1 - v0) x (v2 - v0) points out of the box.
    for (int axis = 0; axis < 3; ++axis) {
        // a, u and w are the corner bits of the face's axis and of the next two axes in cyclic
        // order, so u cross w points along +axis.
        const int u = 1 << ((axis + 1) % 3), w = 1 << ((axis + 2) % 3), a = 1 << axis;
        for (int side = 0; side < 2; ++side) {
            const int o = side ? a : 0;
            // Walks round the face from its lowest corner. For axis 0, side 1, this gives 1, 3, 7,
            // 5, split into triangles 1-3-7 and 1-7-5, which face +X. Side 0 gives 0, 2, 6, 4 and
            // swaps the last two indices of each triangle to face -X.
            const std::array<int32_t, 4> q{o, o | u, o | u | w, o | w};
            if (side)
                indices.insert(indices.end(), {base + q[0], base + q[1], base + q[2], base + q[0],
                                               base + q[2], base + q[3]});
            else
                indices.insert(indices.end(), {base + q[0], base + q[2], base + q[1], base + q[0],
                                               base + q[3], base + q[2]});
        }
    }
}

void SphereCollider::center(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}

void SphereCollider::radius(float r) {
    radius_ = r;
    ShapeChanged();
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("radius", radius_, Range::Above(0));
}

void SphereCollider::Describe(ColliderShape& s) const {
    s.type = ColliderShape::Type::Sphere;
    s.center = center_;
    s.radius = radius_;
}

void CapsuleCollider::center(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}

void CapsuleCollider::radius(float r) {
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::height(float h) {
    height_ = h;
    ShapeChanged();
}

// Clamps instead of rejecting: -1 becomes 0 (X) and 7 becomes 2 (Z).
void CapsuleCollider::direction(int axis) {
    direction_ = axis < 0 ? 0 : axis > 2 ? 2 : axis;
    ShapeChanged();
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("radius", radius_, Range::Above(0));
    v("height", height_, Range::Above(0));
    v("direction", direction_, Range::Between(0, 2));
}

void CapsuleCollider::Describe(ColliderShape& s) const {
    s.type = ColliderShape::Type::Capsule;
    s.center = center_;
    s.radius = radius_;
    s.height = height_;
    s.direction = direction_;
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    // The shape comparison sees the addresses of the two lists, not their contents, and those
    // addresses stay the same here. The new version is what reveals a replacement mesh with equal
    // counts.
    ++version_;
    ShapeChanged();
}

void MeshCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("vertices", vertices_);
    v("triangles", triangles_);
}

// Lends pointers to the collider's own lists rather than copying them, so the shape must not be
// used after the collider is destroyed.
void MeshCollider::Describe(ColliderShape& s) const {
    s.type = ColliderShape::Type::Mesh;
    s.vertices = &vertices_;
    s.triangles = &triangles_;
    // Content loading writes the lists directly; their sizes catch most such edits.
    s.meshVersion =
        (version_ << 40) ^ (static_cast<uint64_t>(vertices_.size()) << 20) ^ triangles_.size();
}

void MeshCollider::AppendTriangles(std::vector<Vector3>& vertices,
                                   std::vector<int32_t>& indices) const {
    const Transform& t = transform();
    const int32_t base = static_cast<int32_t>(vertices.size());
    for (const Vector3& v : vertices_) vertices.push_back(t.TransformPoint(v));
    // Mesh indices count from this mesh's first vertex, so they are shifted past what the caller
    // already had: with base 8, index 2 becomes 10.
    for (int32_t i : triangles_) indices.push_back(base + i);
}

// ---------------------------------------------------------------- Rigidbody

Rigidbody::Rigidbody() : state_(std::make_unique<physics_internal::BodyState>()) {}

// Also reached for a body that was never enabled or is already disabled, so RemoveBody has to
// accept one that is not in the world.
Rigidbody::~Rigidbody() {
    Simulation::Get().RemoveBody(*this);
}

void Rigidbody::Changed() {
    Simulation::Get().BodyChanged(*this);
}

void Rigidbody::mass(float kilograms) {
    mass_ = kilograms;
    Changed();
}
void Rigidbody::drag(float perSecond) {
    drag_ = perSecond;
    Changed();
}
void Rigidbody::angularDrag(float perSecond) {
    angularDrag_ = perSecond;
    Changed();
}
void Rigidbody::useGravity(bool on) {
    useGravity_ = on;
    Changed();
}
void Rigidbody::isKinematic(bool on) {
    isKinematic_ = on;
    Changed();
}
void Rigidbody::positionBased(bool on) {
    positionBased_ = on;
    Changed();
}
void Rigidbody::constraints(RigidbodyConstraints c) {
    constraints_ = static_cast<int32_t>(c);
    Changed();
}

// The source depends on who moves the body. The limp solver keeps its own velocity, and a
// position-based body is measured from its last step: 0.1 m over 0.02 s reads as 5 m/s. Otherwise
// Bullet answers, or the stored value if there is no Bullet body yet.
Vector3 Rigidbody::velocity() const {
    if (state_->limp) return state_->velocity;
    if (state_->pbd && state_->rb) {
        const float dt = Simulation::Get().lastStepDt();
        // Without a step duration there is nothing to divide by, so the body reads as at rest.
        if (dt <= 0) return Vector3(0);
        return ToGlm(state_->stepTo.getOrigin() - state_->stepFrom.getOrigin()) / dt;
    }
    if (state_->rb) return ToGlm(state_->rb->getLinearVelocity());
    return isKinematic_ ? Vector3(0) : state_->velocity;
}

void Rigidbody::velocity(const Vector3& v) {
    if (isKinematic_) return;
    // Stored even without a Bullet body, so the value is not lost before the body enters the
    // world, and the limp solver reads it from here.
    state_->velocity = v;
    if (state_->rb && state_->dynamic) {
        // setLinearVelocity does not apply the linear factor itself, so locked axes are masked
        // here: factor (1, 0, 1) turns (3, 5, 2) into (3, 0, 2). The body is then activated, since
        // Bullet does not move a sleeping one.
        state_->rb->setLinearVelocity(ToBt(v) * state_->rb->getLinearFactor());
        state_->rb->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (state_->limp) return state_->angularVelocity;
    if (state_->pbd && state_->rb) {
        const float dt = Simulation::Get().lastStepDt();
        if (dt <= 0) return Vector3(0);
        btVector3 axis;
        btScalar angle;
        // Turns the rotation between the two step poses into one axis and angle; dividing by the
        // step time gives radians per second. A turn of 0.1 rad in 0.02 s reads as 5 rad/s.
        btTransformUtil::calculateDiffAxisAngle(state_->stepFrom, state_->stepTo, axis, angle);
        return ToGlm(axis) * (angle / dt);
    }
    if (state_->rb) return ToGlm(state_->rb->getAngularVelocity());
    return isKinematic_ ? Vector3(0) : state_->angularVelocity;
}

void Rigidbody::angularVelocity(const Vector3& w) {
    if (isKinematic_) return;
    state_->angularVelocity = w;
    if (state_->rb && state_->dynamic) {
        state_->rb->setAngularVelocity(ToBt(w) * state_->rb->getAngularFactor());
        state_->rb->activate(true);
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (isKinematic_) return;
    // A Bullet body that is not dynamic counts as absent here, so it takes the stored-velocity
    // branch below.
    btRigidBody* rb = state_->dynamic ? state_->rb.get() : nullptr;
    // The floor keeps the divisions by mass finite when the mass is zero or tiny.
    const float m = mass_ > 1e-4f ? mass_ : 1e-4f;
    if (state_->limp) {
        // The limp solver takes forces at its next step, impulses at once.
        if (mode == ForceMode::Force) state_->force += force;
        if (mode == ForceMode::Acceleration) state_->force += force * m;
        if (mode == ForceMode::Impulse) state_->velocity += force / m;
        if (mode == ForceMode::VelocityChange) state_->velocity += force;
        return;
    }
    if (!rb) {
        // Not in the world yet: only the instant kinds leave a trace.
        if (mode == ForceMode::Impulse) state_->velocity += force / m;
        if (mode == ForceMode::VelocityChange) state_->velocity += force;
        return;
    }
    // Bullet divides forces and impulses by mass, so the two mass-independent modes multiply by it
    // first. With mass 2 and input 3, Impulse adds 1.5 m/s, while VelocityChange applies an
    // impulse of 6 and adds 3 m/s. Bullet applies the linear factor itself in these calls.
    switch (mode) {
        case ForceMode::Force:
            rb->applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            rb->applyCentralForce(ToBt(force * m));
            break;
        case ForceMode::Impulse:
            rb->applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            rb->applyCentralImpulse(ToBt(force * m));
            break;
    }
    rb->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody* rb = state_->dynamic ? state_->rb.get() : nullptr;
    if (state_->limp) {
        // About the body's own axes, as the limp solver holds its inertia.
        const Quaternion q = transform().rotation();
        // Rotates the torque into body space, scales it by the inverse inertia and rotates it
        // back. The result is an angular acceleration for Force and a change of angular velocity
        // for Impulse; the other two modes ignore inertia and use the input directly.
        const Vector3 inverse = q * (state_->invInertia * (glm::inverse(q) * torque));
        if (mode == ForceMode::Force) state_->torqueAcceleration += inverse;
        if (mode == ForceMode::Acceleration) state_->torqueAcceleration += torque;
        if (mode == ForceMode::Impulse) state_->angularVelocity += inverse;
        if (mode == ForceMode::VelocityChange) state_->angularVelocity += torque;
        return;
    }
    if (!rb) {
        // Unlike AddForce, an Impulse is dropped here: converting it needs the inertia, which this
        // path reads from the Bullet body.
        if (mode == ForceMode::VelocityChange) state_->angularVelocity += torque;
        return;
    }
    const btVector3 t = ToBt(torque);
    const btMatrix3x3& invInertia = rb->getInvInertiaTensorWorld();
    switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Bullet will multiply the torque by the inverse inertia, so multiplying by the
            // inertia first leaves the requested angular acceleration.
            rb->applyTorque(invInertia.inverse() * t);
            break;
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            // Added straight to the velocity, so inertia plays no part. The angular factor must be
            // applied by hand, because setAngularVelocity does not do it.
            rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor());
            break;
    }
    rb->activate(true);
}

// Goes through the transform, not the Bullet body, so it works for kinematic and dynamic bodies
// alike, in or out of the world.
void Rigidbody::MovePosition(const Vector3& position) {
    transform().position(position);
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    transform().rotation(rotation);
}

void Rigidbody::Sleep() {
    if (state_->limp) {
        // This path sets no sleep state: the body just loses its velocity, and a later force or
        // impulse moves it again.
        state_->velocity = state_->angularVelocity = Vector3(0);
        return;
    }
    if (!state_->rb || !state_->dynamic) return;
    state_->rb->setLinearVelocity(btVector3(0, 0, 0));
    state_->rb->setAngularVelocity(btVector3(0, 0, 0));
    // The velocities are cleared first so that waking does not resume the old motion. The forced
    // call is needed because setActivationState leaves a body alone when its deactivation or
    // simulation is disabled.
    state_->rb->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (state_->rb && !state_->pbd) state_->rb->activate(true);
}

// A body without a dynamic Bullet body reports false, even if Sleep has just stopped it in the
// limp solver.
bool Rigidbody::IsSleeping() const {
    return state_->rb && state_->dynamic && !state_->rb->isActive();
}

void Rigidbody::Fields(FieldVisitor& v) {
    v("mass", mass_, Range::Above(0));
    v("drag", drag_, Range::AtLeast(0));
    v("angularDrag", angularDrag_, Range::AtLeast(0));
    v("useGravity", useGravity_);
    v("isKinematic", isKinematic_);
    v("constraints", constraints_);
    v("positionBased", positionBased_);
    v("maxLinearVelocity", maxLinearVelocity_, Range::AtLeast(0));
    v("maxAngularVelocity", maxAngularVelocity_, Range::AtLeast(0));
}

void Rigidbody::OnEnable() {
    Simulation::Get().AddBody(*this);
}

void Rigidbody::OnDisable() {
    Simulation::Get().RemoveBody(*this);
}

// ---------------------------------------------------------------- CharacterJoint

CharacterJoint::CharacterJoint() : state_(std::make_unique<physics_internal::JointState>()) {}

CharacterJoint::~CharacterJoint() {
    Simulation::Get().RemoveJoint(*this);
}

void CharacterJoint::Changed() {
    Simulation::Get().JointChanged(*this);
}

// Uses DetachJoint instead of Changed so that the old hold ends at once, even when the same body
// is assigned again. The reference is stored first, so the simulation already sees the new
// partner.
void CharacterJoint::connectedBody(Rigidbody* body) {
    connectedBody_ = Ref<Rigidbody>(body);
    Simulation::Get().DetachJoint(*this);
}

// A joint is held in one of two ways, by a Bullet constraint or by the position-based solver, and
// either counts.
bool CharacterJoint::isConnected() const {
    return state_->constraint != nullptr || state_->pbd;
}

void CharacterJoint::anchor(const Vector3& a) {
    anchor_ = a;
    Changed();
}
void CharacterJoint::axis(const Vector3& a) {
    axis_ = a;
    Changed();
}
void CharacterJoint::swingAxis(const Vector3& a) {
    swingAxis_ = a;
    Changed();
}
// While autoConfigure_ is on, this point is worked out from the bodies' placement, so turn that
// off for a hand-set value to count.
void CharacterJoint::connectedAnchor(const Vector3& a) {
    connectedAnchor_ = a;
    Changed();
}
void CharacterJoint::autoConfigureConnectedAnchor(bool on) {
    autoConfigure_ = on;
    Changed();
}
// Stored as given, like the other limits below; staying within the documented range is up to the
// caller.
void CharacterJoint::lowTwistLimit(float degrees) {
    lowTwist_ = degrees;
    Changed();
}
void CharacterJoint::highTwistLimit(float degrees) {
    highTwist_ = degrees;
    Changed();
}
void CharacterJoint::swing1Limit(float degrees) {
    swing1_ = degrees;
    Changed();
}
void CharacterJoint::swing2Limit(float degrees) {
    swing2_ = degrees;
    Changed();
}
void CharacterJoint::enableCollision(bool on) {
    enableCollision_ = on;
    Changed();
}

void CharacterJoint::Fields(FieldVisitor& v) {
    v("connectedBody", connectedBody_);
    v("anchor", anchor_);
    v("axis", axis_);
    v("swingAxis", swingAxis_);
    v("connectedAnchor", connectedAnchor_);
    v("autoConfigureConnectedAnchor", autoConfigure_);
    v("lowTwistLimit", lowTwist_);
    v("highTwistLimit", highTwist_);
    v("swing1Limit", swing1_);
    v("swing2Limit", swing2_);
    v("enableCollision", enableCollision_);
}

void CharacterJoint::OnEnable() {
    Simulation::Get().AddJoint(*this);
}

void CharacterJoint::OnDisable() {
    Simulation::Get().RemoveJoint(*this);
}

// ---------------------------------------------------------------- records

GameObject* Collision::gameObject() const {
    return collider_ ? &collider_->gameObject() : nullptr;
}
Transform* Collision::transform() const {
    return collider_ ? &collider_->transform() : nullptr;
}
// Looked up when asked, not recorded at contact time, and it may flush pending physics changes.
// The record holds a plain pointer, so it must not outlive the collider.
Rigidbody* Collision::rigidbody() const {
    return collider_ ? collider_->attachedRigidbody() : nullptr;
}

GameObject* ControllerColliderHit::gameObject() const {
    return collider_ ? &collider_->gameObject() : nullptr;
}
Transform* ControllerColliderHit::transform() const {
    return collider_ ? &collider_->transform() : nullptr;
}
// Finds a body on the hit collider's own object. For a collider on a child object this is null
// even if the parent has a Rigidbody.
Rigidbody* ControllerColliderHit::rigidbody() const {
    return collider_ ? collider_->attachedRigidbody() : nullptr;
}

}  // namespace engine
