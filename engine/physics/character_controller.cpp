// Collide and slide, in three passes as kinematic character controllers usually do it:
//
//   up    rise by the upward part of the motion, plus stepOffset when walking on ground,
//         so that the side pass clears low steps;
//   side  slide along walls; slopes steeper than slopeLimit count as walls, so they are
//         never climbed by sliding;
//   down  come down by the downward part of the motion plus what the up pass rose for the
//         step, with a short look below so that standing on ground keeps it grounded.
//
// A step that lands on a steep surface is taken back and the move done again without it.
// Every sweep keeps skinWidth from what it hits, so the next move starts free. Before the
// passes, a controller that something moved into (another capsule, a teleport) is pushed
// out along the deepest contact.

#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/layers.h"
#include "engine/physics/simulation.h"
#include "engine/scene/fields.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

using namespace physics_internal;

namespace {

constexpr btScalar kGroundProbe = 0.01f;  // looked for below the skin to stay grounded
constexpr int kSlideIterations = 4;

// What the controller's sweeps and overlap tests collide with: solid colliders the layer
// matrix lets it meet, other than itself and the colliders of its own object.
struct Filter {
    const btCollisionObject* self;
    const GameObject* owner;
    int group;
    int mask;

    bool Accepts(const btBroadphaseProxy* proxy) const {
        if (!(proxy->m_collisionFilterGroup & mask) || !(group & proxy->m_collisionFilterMask))
            return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || (o->getUserIndex() & kTrigger)) return false;
        return Simulation::ObjectOf(o) != owner;
    }
};

class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
  public:
    SweepCallback(const Filter& filter, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to),
          filter_(filter),
          direction_((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter_.Accepts(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces it moves along or away from do not stop it.
        if (n.dot(direction_) > btScalar(-1e-3)) return m_closestHitFraction;
        child = r.m_localShapeInfo && (r.m_hitCollisionObject->getUserIndex() & kBody)
                    ? r.m_localShapeInfo->m_triangleIndex
                    : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    int child = -1;

  private:
    Filter filter_;
    btVector3 direction_;
};

class PenetrationCallback final : public btCollisionWorld::ContactResultCallback {
  public:
    explicit PenetrationCallback(const Filter& filter) : filter_(filter) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter_.Accepts(proxy); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() >= deepest) return 0;
        deepest = cp.getDistance();
        push =
            w0->getCollisionObject() == filter_.self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        return 0;
    }

    btScalar deepest = 0;
    btVector3 push{0, 0, 0};

  private:
    Filter filter_;
};

class GroundRay final : public btCollisionWorld::ClosestRayResultCallback {
  public:
    GroundRay(const Filter& filter, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), filter_(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter_.Accepts(proxy); }

  private:
    Filter filter_;
};

struct SweepHit {
    bool hit = false;
    btScalar distance = 0;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};
    const btCollisionObject* object = nullptr;
    int child = -1;
};

}  // namespace

// One attempt at the whole move, from a given start.
struct CharacterController::Pass {
    btVector3 position;
    CollisionFlags flags = CollisionFlags::None;
    btScalar travelled = 0;
    bool stepFailed = false;
};

struct CharacterController::Mover {
    CharacterController& controller;
    btCollisionWorld& world;
    btConvexShape& shape;
    btCollisionObject& self;
    Filter filter;
    btScalar skin;
    btScalar walkable;  // cosine of the slope limit
    Vector3 moveDirection;

    SweepHit Sweep(const btVector3& from, const btVector3& motion) const {
        SweepHit out;
        const btScalar length = motion.length();
        if (length < btScalar(1e-6)) return out;
        const btTransform a(btQuaternion::getIdentity(), from);
        const btTransform b(btQuaternion::getIdentity(), from + motion);
        SweepCallback cb(filter, from, from + motion);
        world.convexSweepTest(&shape, a, b, cb);
        if (!cb.hasHit()) return out;
        out.hit = true;
        out.distance = cb.m_closestHitFraction * length;
        out.point = cb.m_hitPointWorld;
        out.normal = cb.m_hitNormalWorld.normalized();
        out.object = cb.m_hitCollisionObject;
        out.child = cb.child;
        return out;
    }

    // The face under a contact, looked at from just above it on the far side: a capsule
    // touching an edge gets a tilted contact normal that belongs to neither face.
    bool FaceBelow(const SweepHit& h, btVector3& face) const {
        btVector3 across(h.normal.x(), 0, h.normal.z());
        if (across.length2() < btScalar(1e-8)) {
            face = h.normal;
            return true;
        }
        across.normalize();
        const btVector3 from = h.point - across * btScalar(0.02) + btVector3(0, btScalar(0.05), 0);
        const btVector3 to = from - btVector3(0, btScalar(0.1), 0);
        GroundRay ray(filter, from, to);
        world.rayTest(from, to, ray);
        if (!ray.hasHit()) return false;
        face = ray.m_hitNormalWorld.normalized();
        return true;
    }

    // Ground to stand on: a walkable contact, or the walkable top of an edge.
    bool Walkable(const SweepHit& h) const {
        if (h.normal.y() >= walkable) return true;
        btVector3 face;
        return FaceBelow(h, face) && face.y() >= walkable;
    }

    // A slope to walk up while moving sideways: the contact must lie on a walkable face,
    // not on the edge of a step too high to climb.
    bool Slope(const SweepHit& h) const {
        if (h.normal.y() < walkable) return false;
        btVector3 face;
        return FaceBelow(h, face) && face.dot(h.normal) > btScalar(0.995);
    }

    void Record(const SweepHit& h, btScalar travelled) const {
        Collider* c = Simulation::ColliderOf(h.object, h.child);
        if (!c) return;
        auto& hits = controller.hits_;
        for (const ControllerColliderHit& earlier : hits)
            if (earlier.collider_ == c) return;
        ControllerColliderHit& hit = hits.emplace_back();
        hit.controller_ = &controller;
        hit.collider_ = c;
        hit.point_ = ToGlm(h.point);
        hit.normal_ = ToGlm(h.normal);
        hit.moveDirection_ = moveDirection;
        hit.moveLength_ = travelled;
    }

    // From the capsule's centre down to its lowest point.
    btScalar Bottom() const {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        return capsule.getHalfHeight() + capsule.getRadius();
    }

    btVector3 Depenetrate(btVector3 position) const {
        for (int i = 0; i < 4; ++i) {
            self.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
            PenetrationCallback cb(filter);
            world.contactTest(&self, cb);
            if (cb.deepest > btScalar(-1e-4)) break;
            position += cb.push * (-cb.deepest + btScalar(1e-4));
        }
        return position;
    }

    void Slide(Pass& pass, const btVector3& horizontal) const {
        const btVector3 wanted = horizontal.normalized();
        btVector3 remaining = horizontal;
        btVector3 previous(0, 0, 0);
        for (int i = 0; i < kSlideIterations; ++i) {
            const btScalar length = remaining.length();
            if (length < btScalar(1e-6)) break;
            const btVector3 direction = remaining / length;
            const SweepHit h = Sweep(pass.position, remaining);
            if (!h.hit) {
                pass.position += remaining;
                pass.travelled += length;
                break;
            }
            const btScalar advance = std::max(btScalar(0), h.distance - skin);
            pass.position += direction * advance;
            pass.travelled += advance;
            Record(h, pass.travelled);
            btVector3 n = h.normal;
            if (Slope(h)) {
                pass.flags = pass.flags | CollisionFlags::Below;
            } else {
                pass.flags = pass.flags | (n.y() < btScalar(-0.5) ? CollisionFlags::Above
                                                                  : CollisionFlags::Sides);
                // A wall (or too steep a slope) blocks sideways only: no climbing it.
                n.setY(0);
                if (n.length2() < btScalar(1e-8)) break;
                n.normalize();
            }
            btVector3 rest = direction * (length - advance);
            rest -= n * rest.dot(n);
            // In a corner, follow the crease of the two walls rather than bounce between them.
            if (previous.length2() > 0 && rest.dot(previous) < 0) {
                btVector3 crease = previous.cross(n);
                if (crease.length2() < btScalar(1e-8)) break;
                crease.normalize();
                rest = crease * rest.dot(crease);
            }
            previous = n;
            if (rest.dot(wanted) <= 0) break;  // never turn back against the move
            remaining = rest;
        }
    }

    Pass Run(const btVector3& start, const Vector3& motion, btScalar stepOffset) const {
        controller.hits_.clear();
        const btScalar feet = start.y() - Bottom();
        Pass pass;
        pass.position = start;
        const btScalar vertical = motion.y;
        const btVector3 horizontal(motion.x, 0, motion.z);
        const btScalar rise = std::max(vertical, btScalar(0));

        btScalar stepRise = 0;
        if (rise + stepOffset > btScalar(1e-6)) {
            const SweepHit h = Sweep(pass.position, btVector3(0, rise + stepOffset, 0));
            const btScalar up =
                h.hit ? std::max(btScalar(0), h.distance - skin) : rise + stepOffset;
            pass.position.setY(pass.position.y() + up);
            pass.travelled += std::min(up, rise);
            stepRise = std::max(btScalar(0), up - rise);
            if (h.hit && rise > 0 && up < rise - btScalar(1e-5)) {
                pass.flags = pass.flags | CollisionFlags::Above;
                Record(h, pass.travelled);
            }
        }

        if (horizontal.length2() > btScalar(1e-12)) Slide(pass, horizontal);

        const btScalar down = std::max(-vertical, btScalar(0)) + stepRise;
        const btScalar probe = vertical > 0 ? btScalar(0) : skin + kGroundProbe;
        if (down + probe > btScalar(1e-6)) {
            const SweepHit h = Sweep(pass.position, btVector3(0, -(down + probe), 0));
            if (!h.hit) {
                pass.position.setY(pass.position.y() - down);
                pass.travelled += down - stepRise;
            } else {
                const btScalar fall = std::clamp(h.distance - skin, btScalar(0), down);
                pass.position.setY(pass.position.y() - fall);
                pass.travelled += std::max(btScalar(0), fall - stepRise);
                // Landing higher than a step from where the feet started means it is
                // perched on the edge of something it cannot climb.
                if (stepRise > 0 && h.point.y() > feet + stepOffset + btScalar(1e-3))
                    pass.stepFailed = true;
                if (Walkable(h)) {
                    pass.flags = pass.flags | CollisionFlags::Below;
                    Record(h, pass.travelled);
                } else {
                    pass.flags = pass.flags | CollisionFlags::Sides;
                    Record(h, pass.travelled);
                    if (stepRise > 0) pass.stepFailed = true;
                    // Slide the rest of the way down the steep face.
                    btVector3 rest(0, -(down - fall), 0);
                    rest -= h.normal * rest.dot(h.normal);
                    if (rest.length2() > btScalar(1e-10)) {
                        const SweepHit s = Sweep(pass.position, rest);
                        const btScalar len = rest.length();
                        const btScalar go = s.hit ? std::max(btScalar(0), s.distance - skin) : len;
                        pass.position += rest / len * go;
                        pass.travelled += go;
                        if (s.hit) Record(s, pass.travelled);
                    }
                }
            }
        }
        return pass;
    }
};

CollisionFlags CharacterController::Move(const Vector3& motion) {
    // Game logic calls this from its hooks, but the sweeps are physics work.
    static const int physicsBucket = FrameProfile::Get().Bucket("physics");
    static const int hooksBucket = FrameProfile::Get().Bucket("contact hooks");
    const FrameProfile::Scope profiled(physicsBucket);
    if (!isActiveAndEnabled()) return CollisionFlags::None;
    Simulation& sim = Simulation::Get();
    sim.Flush();
    ColliderState& st = Simulation::StateOf(*this);
    if (st.role != Role::Standalone || !st.object) return CollisionFlags::None;
    if (minMoveDistance_ > 0 && glm::length(motion) < minMoveDistance_) return collisionFlags_;

    Transform& t = transform();
    const Vector3 startPosition = t.position();
    const Vector3 offset = t.rotation() * st.offset;
    const int layer = gameObject().layer();
    const float length = glm::length(motion);
    const Mover mover{*this,
                      sim.world(),
                      static_cast<btConvexShape&>(*st.shape),
                      *st.object,
                      Filter{st.object.get(), &gameObject(), LayerBit(layer), sim.LayerMask(layer)},
                      std::max(skinWidth_, 0.0f),
                      std::cos(glm::radians(std::clamp(slopeLimit_, 0.0f, 90.0f))),
                      length > 0 ? motion / length : Vector3(0)};

    const btVector3 start = mover.Depenetrate(ToBt(startPosition + offset));
    const bool walking = isGrounded() && motion.x * motion.x + motion.z * motion.z > 1e-12f;
    Pass pass = mover.Run(start, motion, walking ? std::max(stepOffset_, 0.0f) : 0);
    if (pass.stepFailed) pass = mover.Run(start, motion, 0);

    const Vector3 endPosition = ToGlm(pass.position) - offset;
    t.position(endPosition);
    sim.PlaceStandalone(*this);
    const float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (endPosition - startPosition) / dt : Vector3(0);
    collisionFlags_ = pass.flags;

    // Hooks may move this controller again, or destroy it or what it hit: send from a
    // list of our own and check both before every call.
    std::vector<ControllerColliderHit> hits;
    hits.swap(hits_);
    const Ref<CharacterController> self(this);
    const FrameProfile::Scope hooks(hooksBucket);
    for (const ControllerColliderHit& hit : hits) {
        const Ref<Collider> target(hit.collider_);
        const auto& components = gameObject().components();
        for (size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (!c.isActiveAndEnabled()) continue;
            World::Guard(c, "OnControllerColliderHit", [&] { c.OnControllerColliderHit(hit); });
            if (!self || !target) break;
        }
        if (!self) return pass.flags;
    }
    if (hits_.empty()) {
        hits.clear();
        hits_.swap(hits);  // keep the buffer for the next move
    }
    return pass.flags;
}

void CharacterController::center(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}

void CharacterController::radius(float r) {
    radius_ = r;
    ShapeChanged();
}

void CharacterController::height(float h) {
    height_ = h;
    ShapeChanged();
}

void CharacterController::Fields(FieldVisitor& v) {
    v("center", center_);
    v("radius", radius_, Range::Above(0));
    v("height", height_, Range::Above(0));
    v("slopeLimit", slopeLimit_);
    v("stepOffset", stepOffset_, Range::AtLeast(0));
    v("skinWidth", skinWidth_, Range::AtLeast(0));
    v("minMoveDistance", minMoveDistance_, Range::AtLeast(0));
}

void CharacterController::Describe(ColliderShape& s) const {
    s.type = ColliderShape::Type::Capsule;
    s.center = center_;
    s.radius = radius_;
    s.height = height_;
    s.direction = 1;
}

}  // namespace engine
