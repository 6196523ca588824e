// The limp solver: position-based rigid bodies (Rigidbody::positionBased) and the joints
// that hold them, stepped before Bullet's own step.
//
// Each body is a rigid body of its own (a pose and a velocity, its mass and inertia worked
// out as Bullet would); each step is cut into substeps that move the bodies on their
// velocities, then correct their poses straight away: the joints' anchors together, the
// joints' swing and twist back within their limits, the bodies out of what they sink
// into. The velocity of a substep is what the corrections left of its motion. One pass
// a substep over a few substeps holds a chain of heavy and light bones together far
// better than many solver iterations over one step, at a fraction of the work: there are
// no constraint rows to build and no islands to find.
//
// What a body meets is gathered once a step, from Bullet's broadphase around it: static
// colliders, controllers, kinematic bodies and the other limp bodies, each taken as
// immovable where it stands at the start of the step (a limp body lying on another is
// pushed out of it and pushes it out too, each on its own turn). The layer matrix and
// Physics::IgnoreCollision hold, and two bodies joined by a joint without enableCollision
// never meet. Spheres, capsules and boxes are met exactly, a plane as a plane; a triangle
// mesh is not met at all. A box on a limp body meets them by its eight corners (it lies
// flat on a floor; an edge across a sphere goes unseen). The joints' anchors on a body that is not
// limp (a kinematic hand holding a foot) move from where they were at the last step to where they
// are now over the substeps.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/physics/layers.h"
#include "engine/physics/simulation.h"
#include "engine/scene/game_object.h"

namespace engine::physics_internal {

namespace {

// 50 Hz steps cut into 4: a bone at its 6 m/s speed limit moves 3 cm a substep, well
// under the thinnest bone's radius. Fewer are cheaper but softer: with 3 a body dragged by
// its feet stretches past its joints, with 2 it trails its carrier by metres.
constexpr int kSubsteps = 4;
constexpr float kFriction = 0.5f;  // static and sliding, against anything
// What a body's bounds are widened by to gather what it may meet over a step.
constexpr float kReach = 0.05f;
constexpr float kPi = 3.14159265f;
constexpr float kMaxTurn = 0.5f;  // radians, the most one correction turns a body
// How near a kinematic position-based body must come to a limp or Bullet-simulated body's
// bounds to take part in contacts: far more than any bone moves in a step.
constexpr float kNear = 1.0f;

#define KH_INLINE inline __attribute__((always_inline))

// A unit rotation applied to a vector, written out: the solver's innermost operation.
KH_INLINE Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = 2.0f * glm::cross(u, v);
    return v + q.w * t + glm::cross(u, t);
}

KH_INLINE Quaternion QMul(const Quaternion& p, const Quaternion& q) {
    return Quaternion(p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
                      p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                      p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                      p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w);
}

// Whether two boxes overlap.
KH_INLINE bool Overlap(const Vector3& alo, const Vector3& ahi, const Vector3& blo,
                       const Vector3& bhi) {
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z &&
           blo.z <= ahi.z;
}

// Bullet's transform as a glm pose.
Vector3 Origin(const btTransform& t) {
    return ToGlm(t.getOrigin());
}
Quaternion Rotation(const btTransform& t) {
    return ToGlm(t.getRotation());
}

Vector3 SafeNormal(const Vector3& v, const Vector3& fallback) {
    const float l2 = glm::dot(v, v);
    return l2 > 1e-12f ? v / std::sqrt(l2) : fallback;
}

// The closest points of segments p0-p1 and q0-q1: parameters s (on p) and t (on q).
void ClosestSegmentSegment(const Vector3& p0, const Vector3& p1, const Vector3& q0,
                           const Vector3& q1, float& s, float& t) {
    const Vector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    if (a <= 1e-12f && e <= 1e-12f) {
        s = t = 0;
        return;
    }
    if (a <= 1e-12f) {
        s = 0;
        t = std::clamp(f / e, 0.0f, 1.0f);
        return;
    }
    const float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
        return;
    }
    const float b = glm::dot(d1, d2), denom = a * e - b * b;
    s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
    t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
    } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
}

}  // namespace

namespace {

struct Gather final : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* found = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

using Scratch = LimpScratch;

// A Bullet shape on a limp body as a part; false for what the solver does not meet.
bool PartFrom(const btCollisionShape* shape, const btTransform& local, Scratch::Part& part) {
    part.box = false;
    const Vector3 c = Origin(local);
    const Quaternion r = Rotation(local);
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            part.a = part.b = c;
            part.radius = static_cast<const btSphereShape*>(shape)->getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            Vector3 axis(0);
            axis[cap->getUpAxis()] = cap->getHalfHeight();
            part.a = c - Rotate(r, axis);
            part.b = c + Rotate(r, axis);
            part.radius = cap->getRadius();
            return true;
        }
        case BOX_SHAPE_PROXYTYPE:
            part.box = true;
            part.a = part.b = c;
            part.half = ToGlm(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
            part.turned = r;
            part.radius = glm::length(part.half);  // for its bounds
            return true;
        default:
            return false;
    }
}

bool ObstacleFrom(const btCollisionShape* shape, const btTransform& world, Scratch::Obstacle& o) {
    const Vector3 c = Origin(world);
    const Quaternion r = Rotation(world);
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            o.kind = Scratch::Obstacle::Segment;
            o.a = o.b = c;
            o.radius = static_cast<const btSphereShape*>(shape)->getRadius();
            o.lo = c - Vector3(o.radius);
            o.hi = c + Vector3(o.radius);
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            Vector3 axis(0);
            axis[cap->getUpAxis()] = cap->getHalfHeight();
            o.kind = Scratch::Obstacle::Segment;
            o.a = c - Rotate(r, axis);
            o.b = c + Rotate(r, axis);
            o.radius = cap->getRadius();
            o.lo = glm::min(o.a, o.b) - Vector3(o.radius);
            o.hi = glm::max(o.a, o.b) + Vector3(o.radius);
            return true;
        }
        case BOX_SHAPE_PROXYTYPE:
            o.kind = Scratch::Obstacle::Box;
            o.centre = c;
            o.rotation = r;
            o.half = ToGlm(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
            {
                const glm::mat3 m = glm::mat3_cast(r);
                const Vector3 reach = glm::abs(m[0]) * o.half.x + glm::abs(m[1]) * o.half.y +
                                      glm::abs(m[2]) * o.half.z;
                o.lo = c - reach;
                o.hi = c + reach;
            }
            return true;
        case STATIC_PLANE_PROXYTYPE: {
            const auto* plane = static_cast<const btStaticPlaneShape*>(shape);
            o.kind = Scratch::Obstacle::Plane;
            o.a = Rotate(r, ToGlm(plane->getPlaneNormal()));
            o.radius = plane->getPlaneConstant() + glm::dot(o.a, c);
            o.lo = Vector3(-std::numeric_limits<float>::max());
            o.hi = Vector3(std::numeric_limits<float>::max());
            return true;
        }
        default:
            return false;
    }
}

KH_INLINE Vector3 InvInertiaTimes(const Scratch::Body& b, const Vector3& v) {
    return b.invInertiaWorld * v;
}

glm::mat3 WorldInvInertia(const Quaternion& q, const Vector3& inv) {
    const glm::mat3 r = glm::mat3_cast(q);
    return r * glm::mat3(inv.x, 0, 0, 0, inv.y, 0, 0, 0, inv.z) * glm::transpose(r);
}

// The x axis of a unit rotation.
KH_INLINE Vector3 XAxis(const Quaternion& q) {
    return {1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z),
            2 * (q.x * q.z - q.w * q.y)};
}

// How hard a body resists a push along `n` at arm `r` (its generalised inverse mass).
KH_INLINE float Resistance(const Scratch::Body& b, const Vector3& r, const Vector3& n) {
    const Vector3 rn = glm::cross(r, n);
    return b.invMass + glm::dot(rn, InvInertiaTimes(b, rn));
}

// A turn of a correction, to first order: no more than a quarter turn a time, or the
// update is no rotation at all; normalised at once, or a body corrected by several joints
// in one substep would scale what it rotates.
KH_INLINE void Turn(Scratch::Body& b, Vector3 angle) {
    const float l2 = glm::dot(angle, angle);
    if (l2 > kMaxTurn * kMaxTurn) angle *= kMaxTurn / std::sqrt(l2);
    b.q += 0.5f * QMul(Quaternion(0, angle.x, angle.y, angle.z), b.q);
    b.q *= 1 / std::sqrt(glm::dot(b.q, b.q));
}

// Moves a body by the positional impulse `p` at arm `r`.
KH_INLINE void Push(Scratch::Body& b, const Vector3& r, const Vector3& p) {
    b.x += p * b.invMass;
    Turn(b, InvInertiaTimes(b, glm::cross(r, p)));
}

// One contact: the part's surface point `point` sits `depth` deep, to be pushed out along
// `n`. Friction takes back the sliding of the point over this substep, as far as the push
// allows.
void SolveContact(Scratch::Body& b, const Vector3& point, const Vector3& n, float depth) {
    const Vector3 local = Rotate(glm::conjugate(b.q), point - b.x);
    const float wn = Resistance(b, point - b.x, n);
    if (wn <= 0) return;
    const float lambda = depth / wn;
    Push(b, point - b.x, n * lambda);
    // How the point slid along the surface since the substep began, the push aside.
    const Vector3 r = Rotate(b.q, local);
    const Vector3 moved = (b.x + r) - (b.px + Rotate(b.pq, local));
    const Vector3 slide = moved - n * glm::dot(moved, n);
    const float length = glm::length(slide);
    if (length < 1e-7f) return;
    const Vector3 t = slide / length;
    const float wt = Resistance(b, r, t);
    if (wt <= 0) return;
    Push(b, r, -t * std::min(length / wt, kFriction * lambda));
}

// A sphere of radius `r` at `p` against an obstacle; calls SolveContact when they meet.
void SphereAgainst(Scratch::Body& body, const Vector3& p, float r, const Scratch::Obstacle& o) {
    switch (o.kind) {
        case Scratch::Obstacle::Segment: {
            const Vector3 d = o.b - o.a;
            const float l2 = glm::dot(d, d);
            const float t = l2 > 1e-12f ? std::clamp(glm::dot(p - o.a, d) / l2, 0.0f, 1.0f) : 0;
            const Vector3 q = o.a + d * t;
            const Vector3 gap = p - q;
            const float dist = glm::length(gap);
            const float depth = r + o.radius - dist;
            if (depth <= 0) return;
            const Vector3 n = SafeNormal(gap, Vector3(0, 1, 0));
            SolveContact(body, p - n * r, n, depth);
            return;
        }
        case Scratch::Obstacle::Box: {
            const Quaternion inv = glm::conjugate(o.rotation);
            const Vector3 local = Rotate(inv, p - o.centre);
            const Vector3 clamped = glm::clamp(local, -o.half, o.half);
            const Vector3 gap = local - clamped;
            const float d2 = glm::dot(gap, gap);
            if (d2 > 1e-12f) {
                const float dist = std::sqrt(d2);
                const float depth = r - dist;
                if (depth <= 0) return;
                const Vector3 n = Rotate(o.rotation, gap / dist);
                SolveContact(body, p - n * r, n, depth);
                return;
            }
            // The centre is inside: out through the nearest face.
            int axis = 0;
            float best = o.half.x - std::abs(local.x);
            for (int i = 1; i < 3; ++i) {
                const float f = o.half[i] - std::abs(local[i]);
                if (f < best) {
                    best = f;
                    axis = i;
                }
            }
            Vector3 nl(0);
            nl[axis] = local[axis] < 0 ? -1.0f : 1.0f;
            const Vector3 n = Rotate(o.rotation, nl);
            SolveContact(body, p - n * r, n, r + best);
            return;
        }
        case Scratch::Obstacle::Plane: {
            const float depth = r - (glm::dot(o.a, p) - o.radius);
            if (depth <= 0) return;
            SolveContact(body, p - o.a * r, o.a, depth);
            return;
        }
    }
}

// The closest point of segment p0-p1 to a box: a few rounds of "closest point of the box
// to the segment's point, then of the segment to that point" settle on it.
float SegmentTowardsBox(const Vector3& p0, const Vector3& p1, const Scratch::Obstacle& o) {
    const Quaternion inv = glm::conjugate(o.rotation);
    const Vector3 a = Rotate(inv, p0 - o.centre), b = Rotate(inv, p1 - o.centre);
    const Vector3 d = b - a;
    const float l2 = glm::dot(d, d);
    if (l2 < 1e-12f) return 0;
    float t = std::clamp(-glm::dot(a, d) / l2, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        const Vector3 q = glm::clamp(a + d * t, -o.half, o.half);
        t = std::clamp(glm::dot(q - a, d) / l2, 0.0f, 1.0f);
    }
    return t;
}

void PartAgainst(Scratch::Body& body, const Scratch::Part& part, const Scratch::Obstacle& o) {
    if (part.box) {
        // A box on a limp body lies flat on what it meets by its eight corners.
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner(i & 1 ? part.half.x : -part.half.x,
                                 i & 2 ? part.half.y : -part.half.y,
                                 i & 4 ? part.half.z : -part.half.z);
            SphereAgainst(body, body.x + Rotate(body.q, part.a + Rotate(part.turned, corner)), 0,
                          o);
        }
        return;
    }
    const Vector3 p0 = body.x + Rotate(body.q, part.a);
    const Vector3 p1 = body.x + Rotate(body.q, part.b);
    const bool sphere = part.a == part.b;
    if (sphere) {
        SphereAgainst(body, p0, part.radius, o);
        return;
    }
    switch (o.kind) {
        case Scratch::Obstacle::Segment: {
            float s, t;
            ClosestSegmentSegment(p0, p1, o.a, o.b, s, t);
            SphereAgainst(body, p0 + (p1 - p0) * s, part.radius, o);
            return;
        }
        case Scratch::Obstacle::Box: {
            // Both ends, so a bone lying on a box lies flat; and the closest point between,
            // for a bone across an edge.
            SphereAgainst(body, p0, part.radius, o);
            const Vector3 q1 = body.x + Rotate(body.q, part.b);
            SphereAgainst(body, q1, part.radius, o);
            const Vector3 e0 = body.x + Rotate(body.q, part.a);
            const Vector3 e1 = body.x + Rotate(body.q, part.b);
            const float t = SegmentTowardsBox(e0, e1, o);
            if (t > 0.05f && t < 0.95f) SphereAgainst(body, e0 + (e1 - e0) * t, part.radius, o);
            return;
        }
        case Scratch::Obstacle::Plane:
            SphereAgainst(body, p0, part.radius, o);
            SphereAgainst(body, body.x + Rotate(body.q, part.b), part.radius, o);
            return;
    }
}

// An end of a joint: a limp body, or one the solver only follows.
struct End {
    Scratch::Body* body;  // nullptr: followed
    Vector3 x;
    Quaternion q;
};

End EndOf(Scratch& s, int index, Rigidbody* rb, float along) {
    if (index >= 0) {
        Scratch::Body& b = s.bodies[index];
        return {&b, b.x, b.q};
    }
    const BodyState& st = Simulation::StateOf(*rb);
    const btRigidBody& object = *st.rb;
    const btTransform& from = st.pbd ? st.stepFrom : object.getInterpolationWorldTransform();
    const btTransform& to = object.getWorldTransform();
    const Vector3 x = glm::mix(Origin(from), Origin(to), along);
    const Quaternion q = glm::slerp(Rotation(from), Rotation(to), along);
    return {nullptr, x, q};
}

float InvMassOf(const End& e, const Vector3& r, const Vector3& n) {
    return e.body ? Resistance(*e.body, r, n) : 0;
}

float AngularResistance(const End& e, const Vector3& axis) {
    return e.body ? glm::dot(axis, InvInertiaTimes(*e.body, axis)) : 0;
}

void TurnEnd(End& e, const Vector3& angle) {
    if (!e.body) return;
    Turn(*e.body, InvInertiaTimes(*e.body, angle));
    e.q = e.body->q;
}

void SolveJoint(Scratch& s, const Scratch::JointRef& ref, float along) {
    const JointState& js = Simulation::StateOf(*ref.joint);
    End a = EndOf(s, ref.a, js.bodyA, along);
    End b = EndOf(s, ref.b, js.bodyB, along);
    // The anchors together.
    {
        const Vector3 ra = Rotate(a.q, js.anchorA);
        const Vector3 rb = Rotate(b.q, js.anchorB);
        const Vector3 gap = (b.x + rb) - (a.x + ra);
        const float length2 = glm::dot(gap, gap);
        if (length2 > 1e-12f) {
            const float length = std::sqrt(length2);
            const Vector3 n = gap / length;
            const float w = InvMassOf(a, ra, n) + InvMassOf(b, rb, n);
            if (w > 0) {
                const Vector3 p = n * (length / w);
                if (a.body) {
                    Push(*a.body, ra, p);
                    a.q = a.body->q;
                }
                if (b.body) {
                    Push(*b.body, rb, -p);
                    b.q = b.body->q;
                }
            }
        }
    }
    // The swing of A's twist axis in B's joint frame, within the ellipse of the two limits,
    // measured as tan(angle / 4) about each swing axis (no trigonometry unless it is over):
    // the relative rotation is a swing after a twist about x.
    Quaternion qa = QMul(a.q, js.frameA), qb = QMul(b.q, js.frameB);
    Quaternion rel = QMul(glm::conjugate(qb), qa);
    if (rel.w < 0) rel = -rel;
    {
        const float n = std::sqrt(rel.w * rel.w + rel.x * rel.x);
        const float k = n > 1e-6f ? 1 / (n * (1 + n)) : 0.0f;
        const float t1 = (rel.w * rel.y - rel.x * rel.z) * k;  // about swing 1 (y)
        const float t2 = (rel.w * rel.z + rel.x * rel.y) * k;  // about swing 2 (z)
        const float e = t1 * t1 * js.invTanQuarter1 * js.invTanQuarter1 +
                        t2 * t2 * js.invTanQuarter2 * js.invTanQuarter2;
        if (e > 1) {
            const float t = std::sqrt(t1 * t1 + t2 * t2);
            const float over = 4 * (std::atan(t) - std::atan(t / std::sqrt(e)));
            const Vector3 axis = SafeNormal(glm::cross(XAxis(qa), XAxis(qb)), Vector3(0, 1, 0));
            const float w = AngularResistance(a, axis) + AngularResistance(b, axis);
            if (w > 0) {
                const Vector3 turn = axis * (over / w);
                TurnEnd(a, turn);
                TurnEnd(b, -turn);
                qa = QMul(a.q, js.frameA);
                qb = QMul(b.q, js.frameB);
                rel = QMul(glm::conjugate(qb), qa);
                if (rel.w < 0) rel = -rel;
            }
        }
    }
    // The twist of A about the twist axis, within its limits: tan(twist / 2) is x / w of
    // the relative rotation, which settles most joints without an arc tangent.
    if (js.lowTwist <= js.highTwist) {
        if (rel.x <= rel.w * js.tanHalfHigh && rel.x >= rel.w * js.tanHalfLow) return;
        const float twist = 2 * std::atan2(rel.x, rel.w);
        const float over = twist > js.highTwist  ? twist - js.highTwist
                           : twist < js.lowTwist ? twist - js.lowTwist
                                                 : 0.0f;
        if (over != 0) {
            const Vector3 axis = SafeNormal(XAxis(qa) + XAxis(qb), Vector3(1, 0, 0));
            const float w = AngularResistance(a, axis) + AngularResistance(b, axis);
            if (w > 0) {
                const Vector3 turn = axis * (-over / w);
                TurnEnd(a, turn);
                TurnEnd(b, -turn);
            }
        }
    }
}

}  // namespace

void Simulation::StepLimp(float dt) {
    if (limp_.empty() || dt <= 0) return;
    Scratch& s = limpRoom_;
    s.bodies.clear();
    s.parts.clear();
    s.obstacles.clear();
    s.candidates.clear();
    s.joints.clear();
    const float h = dt / kSubsteps;

    for (Rigidbody* rb : limp_) {
        BodyState& st = *rb->state_;
        st.limpIndex = static_cast<int>(s.bodies.size());
        Scratch::Body b{};
        b.rb = rb;
        b.object = st.rb.get();
        const btTransform& pose = b.object->getWorldTransform();
        b.x = b.px = Origin(pose);
        b.q = b.pq = Rotation(pose);
        b.invMass = st.invMass;
        b.invInertia = st.invInertia;
        b.v = st.velocity + st.force * st.invMass * dt;
        b.w = st.angularVelocity + st.torqueAcceleration * dt;
        st.force = st.torqueAcceleration = Vector3(0);
        b.linearKeep = std::exp(-rb->drag() * h);
        b.angularKeep = std::exp(-rb->angularDrag() * h);
        // Taken as the body stands at the step's start: it turns little within a step.
        b.invInertiaWorld = WorldInvInertia(b.q, b.invInertia);
        b.maxLinear = rb->maxLinearVelocity();
        b.maxAngular = rb->maxAngularVelocity();
        b.gravity = rb->useGravity() ? gravity_ : Vector3(0);
        b.firstPart = static_cast<int>(s.parts.size());
        const btCollisionShape* shape = b.object->getCollisionShape();
        Scratch::Part part{};
        part.body = static_cast<int>(s.bodies.size());
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                part.collider = ColliderOf(b.object, i);
                if (PartFrom(compound->getChildShape(i), compound->getChildTransform(i), part))
                    s.parts.push_back(part);
            }
        } else {
            part.collider = ColliderOf(b.object, -1);
            if (PartFrom(shape, btTransform::getIdentity(), part)) s.parts.push_back(part);
        }
        b.partCount = static_cast<int>(s.parts.size()) - b.firstPart;
        // Parents come first; the parent is among the bodies one level up.
        b.parent = -1;
        if (const Transform* parent = rb->transform().parent();
            parent && parent->lossyScale() == Vector3(1)) {
            for (int k = static_cast<int>(s.bodies.size()) - 1; k >= 0; --k) {
                const BodyState& other = *s.bodies[k].rb->state_;
                if (other.depth < st.depth - 1) break;
                if (&s.bodies[k].rb->transform() == parent) {
                    b.parent = k;
                    break;
                }
            }
        }
        s.bodies.push_back(b);
    }

    for (CharacterJoint* j : limpJoints_) {
        const JointState& js = *j->state_;
        const BodyState& a = *js.bodyA->state_;
        const BodyState& b = *js.bodyB->state_;
        if (!a.limp && !b.limp) continue;
        if (!a.rb || !b.rb) continue;
        const int ia = a.limp ? a.limpIndex : -1, ib = b.limp ? b.limpIndex : -1;
        s.joints.push_back({j, ia, ib});
        if (j->enableCollision()) continue;
        for (int side = 0; side < 2; ++side) {
            const int self = side ? ib : ia;
            if (self < 0) continue;
            Scratch::Body& body = s.bodies[self];
            if (body.joinedCount < 4)
                body.joinedBodies[body.joinedCount++] = side ? js.bodyA : js.bodyB;
        }
    }

    // The ragdolls: bodies joined to each other, which gather what they may meet together.
    const int n = static_cast<int>(s.bodies.size());
    s.root.resize(n);
    std::iota(s.root.begin(), s.root.end(), 0);
    auto find = [&s](int i) {
        while (s.root[i] != i) i = s.root[i] = s.root[s.root[i]];
        return i;
    };
    for (const Scratch::JointRef& j : s.joints)
        if (j.a >= 0 && j.b >= 0) s.root[find(j.a)] = find(j.b);
    s.members.clear();
    for (int i = 0; i < n; ++i) s.members.push_back({find(i), i});
    std::sort(s.members.begin(), s.members.end());

    // What each body may meet this step.
    Gather gather;
    gather.found = &s.found;
    for (size_t first = 0; first < s.members.size();) {
        size_t last = first;
        while (last < s.members.size() && s.members[last].first == s.members[first].first) ++last;
        Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (size_t m = first; m < last; ++m) {
            Scratch::Body& b = s.bodies[s.members[m].second];
            const Vector3 travel =
                glm::abs(b.v) * dt + glm::abs(b.gravity) * dt * dt + Vector3(kReach);
            b.lo = Vector3(std::numeric_limits<float>::max());
            b.hi = Vector3(-std::numeric_limits<float>::max());
            for (int p = b.firstPart; p < b.firstPart + b.partCount; ++p) {
                Scratch::Part& part = s.parts[p];
                const Vector3 p0 = b.x + Rotate(b.q, part.a), p1 = b.x + Rotate(b.q, part.b);
                // Turning, a part can swing out by its length from the body's centre.
                const float swing = std::max(glm::length(part.a), glm::length(part.b)) *
                                    std::min(1.0f, glm::length(b.w) * dt);
                const Vector3 grow = travel + Vector3(part.radius + swing);
                part.lo = glm::min(p0, p1) - grow;
                part.hi = glm::max(p0, p1) + grow;
                b.lo = glm::min(b.lo, part.lo);
                b.hi = glm::max(b.hi, part.hi);
            }
            lo = glm::min(lo, b.lo);
            hi = glm::max(hi, b.hi);
        }
        s.found.clear();
        if (lo.x <= hi.x) broadphase_->aabbTest(ToBt(lo), ToBt(hi), gather);
        for (const btCollisionObject* o : s.found) {
            if (o->getUserIndex() & kTrigger) continue;
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            if (!proxy) continue;
            const Vector3 olo = ToGlm(proxy->m_aabbMin), ohi = ToGlm(proxy->m_aabbMax);
            const btCollisionShape* shape = o->getCollisionShape();
            const auto* compound =
                shape->isCompound() ? static_cast<const btCompoundShape*>(shape) : nullptr;
            const int children = compound ? compound->getNumChildShapes() : 1;
            const Rigidbody* other = (o->getUserIndex() & kBody)
                                         ? static_cast<const Rigidbody*>(o->getUserPointer())
                                         : nullptr;
            for (size_t m = first; m < last; ++m) {
                Scratch::Body& b = s.bodies[s.members[m].second];
                if (o == b.object || b.partCount == 0) continue;
                if (!Overlap(b.lo, b.hi, olo, ohi)) continue;
                const btBroadphaseProxy* own = b.object->getBroadphaseHandle();
                if (!own || !(own->m_collisionFilterGroup & proxy->m_collisionFilterMask) ||
                    !(proxy->m_collisionFilterGroup & own->m_collisionFilterMask))
                    continue;
                bool joined = false;
                for (int k = 0; k < b.joinedCount; ++k) joined |= b.joinedBodies[k] == other;
                if (joined || IgnoresAll(b.object, o)) continue;
                // IgnoresAll has settled a pair of single colliders already.
                const bool eachPart = compound || b.partCount > 1;
                for (int c = 0; c < children; ++c) {
                    Scratch::Obstacle obstacle{};
                    obstacle.collider = ColliderOf(o, compound ? c : -1);
                    const btCollisionShape* child = compound ? compound->getChildShape(c) : shape;
                    const btTransform world =
                        compound ? o->getWorldTransform() * compound->getChildTransform(c)
                                 : o->getWorldTransform();
                    if (!ObstacleFrom(child, world, obstacle)) continue;
                    const int index = static_cast<int>(s.obstacles.size());
                    bool any = false;
                    for (int p = b.firstPart; p < b.firstPart + b.partCount; ++p) {
                        const Scratch::Part& part = s.parts[p];
                        if (!Overlap(part.lo, part.hi, obstacle.lo, obstacle.hi)) continue;
                        if (eachPart && part.collider && obstacle.collider &&
                            Ignores(*part.collider, *obstacle.collider))
                            continue;
                        s.candidates.push_back({p, index});
                        any = true;
                    }
                    if (any) s.obstacles.push_back(obstacle);
                }
            }
        }
        first = last;
    }

    for (int step = 0; step < kSubsteps; ++step) {
        const float along = static_cast<float>(step + 1) / kSubsteps;
        for (Scratch::Body& b : s.bodies) {
            b.px = b.x;
            b.pq = b.q;
            b.v += b.gravity * h;
            b.x += b.v * h;
            Turn(b, b.w * h);
        }
        for (const Scratch::JointRef& j : s.joints) SolveJoint(s, j, along);
        for (const Scratch::Candidate& c : s.candidates) {
            const Scratch::Part& part = s.parts[c.part];
            PartAgainst(s.bodies[part.body], part, s.obstacles[c.obstacle]);
        }
        for (Scratch::Body& b : s.bodies) {
            b.q = glm::normalize(b.q);
            b.v = (b.x - b.px) / h * b.linearKeep;
            Quaternion dq = QMul(b.q, glm::conjugate(b.pq));
            if (dq.w < 0) dq = -dq;
            b.w = Vector3(dq.x, dq.y, dq.z) * (2 / h) * b.angularKeep;
            const float speed = glm::length(b.v);
            if (speed > b.maxLinear) b.v *= b.maxLinear / speed;
            const float turn = glm::length(b.w);
            if (turn > b.maxAngular) b.w *= b.maxAngular / turn;
        }
    }

    // Write back, parents before children (limp_ is in that order).
    for (Scratch::Body& b : s.bodies) {
        BodyState& st = *b.rb->state_;
        if (!std::isfinite(b.x.x + b.x.y + b.x.z + b.q.w + b.q.x + b.q.y + b.q.z) ||
            !std::isfinite(b.v.x + b.v.y + b.v.z + b.w.x + b.w.y + b.w.z)) {
            // Should a pose ever come apart, the body stays where the step found it, at rest,
            // rather than carry the fault into the scene.
            const btTransform& pose = b.object->getWorldTransform();
            b.x = Origin(pose);
            b.q = Rotation(pose);
            b.v = b.w = Vector3(0);
        }
        st.velocity = b.v;
        st.angularVelocity = b.w;
        st.limpIndex = -1;
        btTransform pose(ToBt(b.q), ToBt(b.x));
        b.object->setWorldTransform(pose);
        b.objectPosition = b.x - Rotate(b.q, ToGlm(st.frameOffset));
        b.objectRotation = b.q;
        Transform& t = b.rb->transform();
        if (b.parent >= 0) {
            // Its parent was just put: the local pose follows without walking up the tree.
            const Scratch::Body& p = s.bodies[b.parent];
            const Quaternion inverse = glm::conjugate(p.objectRotation);
            t.localPosition(Rotate(inverse, b.objectPosition - p.objectPosition));
            t.localRotation(inverse * b.q);
        } else {
            t.SetPositionAndRotation(b.objectPosition, b.q);
        }
        st.lastPosition = t.position();
        st.lastRotation = t.rotation();
        world_->updateSingleAabb(b.object);
    }
}

// A kinematic position-based body (a bone that follows an animation) can only meet what
// listens to it near a body that moves by itself: the limp bodies, the triggers riding on
// them, Bullet's own simulated bodies. Anywhere else it is parked: out of the broadphase's
// pairs and left out of its bounds updates, which would otherwise cost every step for
// every bone of every standing character.
namespace {

constexpr size_t kNearScanMost = 8;     // boxes scanned one by one; more go into cells
constexpr float kNearCell = 4.0f;       // metres, across a ground cell
constexpr int kNearCells = 1024;        // hashed cells (a power of two)
constexpr float kNearCellReach = 1e6f;  // beyond this (or not finite): no cell, scanned always
constexpr int kNearCellSpan = 16;       // a box over more cells a side is scanned always

bool NearInList(const LimpScratch& s, const Vector3& lo, const Vector3& hi) {
    for (const auto& [blo, bhi] : s.near)
        if (Overlap(lo, hi, blo, bhi)) return true;
    return false;
}

// The cells a box's ground span covers, or false when it has none to speak of.
bool CellSpan(const Vector3& lo, const Vector3& hi, int& x0, int& x1, int& z0, int& z1) {
    // Written so that a NaN fails too.
    if (!(lo.x >= -kNearCellReach && hi.x <= kNearCellReach && lo.z >= -kNearCellReach &&
          hi.z <= kNearCellReach))
        return false;
    x0 = static_cast<int>(std::floor(lo.x / kNearCell));
    x1 = static_cast<int>(std::floor(hi.x / kNearCell));
    z0 = static_cast<int>(std::floor(lo.z / kNearCell));
    z1 = static_cast<int>(std::floor(hi.z / kNearCell));
    return x1 - x0 < kNearCellSpan && z1 - z0 < kNearCellSpan;
}

int CellSlot(int x, int z) {
    const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u;
    return static_cast<int>(h & (kNearCells - 1));
}

// Boxes without a cell span sit in the extra last slot, which every body scans.
void FillNearCells(LimpScratch& s) {
    s.nearCellStart.assign(kNearCells + 3, 0);
    const int always = kNearCells;
    auto each = [&s](auto&& visit) {
        for (int i = 0; i < static_cast<int>(s.near.size()); ++i) {
            int x0, x1, z0, z1;
            if (!CellSpan(s.near[i].first, s.near[i].second, x0, x1, z0, z1)) {
                visit(always, i);
                continue;
            }
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) visit(CellSlot(x, z), i);
        }
    };
    each([&s](int slot, int) { ++s.nearCellStart[slot + 2]; });
    for (int k = 2; k < kNearCells + 3; ++k) s.nearCellStart[k] += s.nearCellStart[k - 1];
    s.nearBoxes.resize(s.nearCellStart[kNearCells + 2]);
    each([&s](int slot, int box) { s.nearBoxes[s.nearCellStart[slot + 1]++] = box; });
    // Slot k's boxes now run from nearCellStart[k] to nearCellStart[k + 1].
}

bool NearInCells(const LimpScratch& s, const Vector3& lo, const Vector3& hi) {
    auto inSlot = [&](int slot) {
        for (int k = s.nearCellStart[slot]; k < s.nearCellStart[slot + 1]; ++k) {
            const auto& [blo, bhi] = s.near[s.nearBoxes[k]];
            if (Overlap(lo, hi, blo, bhi)) return true;
        }
        return false;
    };
    if (inSlot(kNearCells)) return true;
    int x0, x1, z0, z1;
    if (!CellSpan(lo, hi, x0, x1, z0, z1)) return NearInList(s, lo, hi);
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            if (inSlot(CellSlot(x, z))) return true;
    return false;
}

}  // namespace

void Simulation::UpdateParking() {
    LimpScratch& s = limpRoom_;
    s.near.clear();
    auto add = [&s](const btCollisionObject* o) {
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (!proxy) return;
        Vector3 lo = ToGlm(proxy->m_aabbMin) - Vector3(kNear);
        Vector3 hi = ToGlm(proxy->m_aabbMax) + Vector3(kNear);
        // Bodies of one ragdoll share a box.
        for (auto& [blo, bhi] : s.near)
            if (Overlap(lo, hi, blo, bhi)) {
                blo = glm::min(blo, lo);
                bhi = glm::max(bhi, hi);
                return;
            }
        s.near.emplace_back(lo, hi);
    };
    for (Rigidbody* b : limp_) add(b->state_->rb.get());
    for (Rigidbody* b : dynamic_) add(b->state_->rb.get());
    // With many limp bodies about, every kinematic one testing every box would cost their
    // product: the boxes go into ground cells first, and a body tests those of its cells.
    // A box and a body that overlap share a point, and that point's cell holds both, so the
    // answer is the one the full scan gives.
    const bool grid = s.near.size() > kNearScanMost;
    if (grid) FillNearCells(s);
    for (Rigidbody* b : pbdKinematic_) {
        BodyState& st = *b->state_;
        const Vector3 c = ToGlm(st.rb->getWorldTransform().getOrigin());
        const Vector3 lo = c - Vector3(st.reach), hi = c + Vector3(st.reach);
        const bool near = grid ? NearInCells(s, lo, hi) : NearInList(s, lo, hi);
        if (near && st.parked) Unpark(*b);
        if (!near && !st.parked) Park(*b);
    }
}

void Simulation::Park(Rigidbody& b) {
    BodyState& st = *b.state_;
    btBroadphaseProxy* proxy = st.rb->getBroadphaseHandle();
    st.parked = true;
    if (!proxy) return;
    // Meeting nothing, it forms no pairs; still of its layer, queries find it.
    proxy->m_collisionFilterMask = 0;
    world_->getPairCache()->removeOverlappingPairsContainingProxy(proxy, dispatcher_.get());
}

void Simulation::Unpark(Rigidbody& b) {
    BodyState& st = *b.state_;
    st.parked = false;
    st.boundsStale = false;
    btBroadphaseProxy* proxy = st.rb->getBroadphaseHandle();
    if (!proxy) return;
    proxy->m_collisionFilterMask = matrix_[st.builtLayer & 31];
    // Forced, so the broadphase looks for its pairs even where its bounds did not change.
    btVector3 lo, hi;
    st.rb->getCollisionShape()->getAabb(st.rb->getWorldTransform(), lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                           gContactBreakingThreshold);
    broadphase_->setAabbForceUpdate(proxy, lo - margin, hi + margin, dispatcher_.get());
}

void Simulation::PrepareQuery(int32_t layerMask) {
    if (!(staleLayers_ & layerMask)) return;
    int32_t left = 0;
    size_t kept = 0;
    for (Rigidbody* b : staleParked_) {
        BodyState& st = *b->state_;
        if (!st.boundsStale || !st.rb || !st.parked) {
            st.boundsStale = false;
            continue;
        }
        if (LayerBit(st.builtLayer) & layerMask) {
            st.boundsStale = false;
            world_->updateSingleAabb(st.rb.get());
            continue;
        }
        left |= LayerBit(st.builtLayer);
        staleParked_[kept++] = b;
    }
    staleParked_.resize(kept);
    staleLayers_ = left;
}

}  // namespace engine::physics_internal
