// Physics: the settings and queries that game code reaches through static calls.
// Queries build what is pending first (a collider added this frame is seen at once) but
// move nothing: transforms reach the world at steps and syncs.

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/simulation.h"
#include "engine/scene/game_object.h"

namespace engine {

using namespace physics_internal;

namespace {

// The global setting is read when the query runs, so a change affects the next query. Ignore
// matches neither test and gives false.
bool SeesTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Simulation::Get().queriesHitTriggers);
}

// Queries stand on no layer: only the mask decides.
bool Accepts(const btBroadphaseProxy* proxy, int32_t mask, bool triggers) {
    // One shared bit is enough: mask 5 accepts groups 1 and 4 but not 2, and mask 0 accepts
    // nothing. The callbacks override Bullet's own two-way filter with this one.
    if (!(proxy->m_collisionFilterGroup & mask)) return false;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The user index is a set of flags, so it is tested by bit and not compared as a number.
    return triggers || !(o->getUserIndex() & kTrigger);
}

// For a compound shape Bullet puts the child's index in m_triangleIndex. On an object without
// kBody the same field may number a mesh triangle, so it is dropped and -1 stands for "no child".
int ChildIndex(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
    return info && (o->getUserIndex() & kBody) ? info->m_triangleIndex : -1;
}

// Collects ray hits into the caller's vector, which must outlive the callback. With `all` set it
// keeps every hit Bullet reports; otherwise the vector holds at most one, the nearest so far.
class RayCallback final : public btCollisionWorld::RayResultCallback {
  public:
    RayCallback(int32_t mask, bool triggers, bool all, std::vector<CastHit>& hits)
        : mask_(mask), triggers_(triggers), all_(all), hits_(hits) {}

    // Bullet's ray test already ignores a convex shape that contains the ray's start.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, mask_, triggers_);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        // A local normal only needs the object's rotation, since a direction has no position to
        // translate.
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const CastHit hit{r.m_collisionObject, ChildIndex(r.m_collisionObject, r.m_localShapeInfo),
                          r.m_hitFraction, n};
        m_collisionObject = r.m_collisionObject;
        if (all_) {
            hits_.push_back(hit);
            // Leaving the fraction at its starting value keeps the ray at full length, so hits
            // farther away are still reported.
            return m_closestHitFraction;
        }
        // Shortening the ray makes Bullet offer only nearer hits from here on, so replacing the
        // stored hit needs no comparison. Hits at 0.6 and then 0.2 leave 0.2; a later one at 0.4
        // is not offered.
        m_closestHitFraction = r.m_hitFraction;
        hits_.assign(1, hit);
        return r.m_hitFraction;
    }

  private:
    int32_t mask_;
    bool triggers_;
    bool all_;
    std::vector<CastHit>& hits_;
};

// Keeps the nearest hit of a swept convex shape. Start overlaps are refused without shortening the
// sweep, so something farther along can still be hit.
class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
  public:
    SweepCallback(int32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, mask_, triggers_);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        // A shape that starts inside something does not hit it.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit = {r.m_hitCollisionObject, ChildIndex(r.m_hitCollisionObject, r.m_localShapeInfo),
               r.m_hitFraction, n};
        point = r.m_hitPointLocal;  // in world space for convex casts
        found = true;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }

    // `hit` and `point` mean something only once `found` is true.
    CastHit hit{};
    btVector3 point{0, 0, 0};
    bool found = false;

  private:
    int32_t mask_;
    bool triggers_;
};

// Turns Bullet's contact points into a list of distinct colliders. It only appends, so the list
// must be empty before the test starts.
class OverlapCallback final : public btCollisionWorld::ContactResultCallback {
  public:
    OverlapCallback(const btCollisionObject* query, int32_t mask, bool triggers,
                    std::vector<Collider*>& out)
        : query_(query), mask_(mask), triggers_(triggers), out_(out) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, mask_, triggers_);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet also reports points that are close but still apart, with a positive distance.
        // Only real penetration counts: -0.01 is an overlap, exact touching at 0 is not.
        if (cp.getDistance() >= 0) return 0;
        // Bullet may pass the pair in either order, so the query object is found by its address
        // and the other side supplies the collider and child index.
        const bool queryFirst = w0->getCollisionObject() == query_;
        const btCollisionObject* other =
            queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const int child = (other->getUserIndex() & kBody) ? (queryFirst ? i1 : i0) : -1;
        // One collider can give several contact points, and a body's children arrive separately,
        // hence the search before adding.
        if (Collider* c = Simulation::ColliderOf(other, child))
            if (std::find(out_.begin(), out_.end(), c) == out_.end()) out_.push_back(c);
        return 0;
    }

  private:
    const btCollisionObject* query_;
    int32_t mask_;
    bool triggers_;
    std::vector<Collider*>& out_;
};

// Gives the length a cast really uses, with 0 meaning no cast. The negated test also catches NaN:
// -5 and NaN give 0, 25 stays 25, and 50000 or infinity give 10000.
float CastLength(float maxDistance) {
    if (!(maxDistance > 0)) return 0;
    return std::isfinite(maxDistance) ? std::min(maxDistance, Physics::kMaxCastDistance)
                                      : Physics::kMaxCastDistance;
}

// Turns +Y (a Bullet capsule's axis) onto `axis`.
btQuaternion FromUp(const Vector3& axis) {
    // The axis must not be near zero length, or normalising it breaks down; CapsuleQuery checks
    // that before calling.
    const btVector3 to = ToBt(glm::normalize(axis));
    const btVector3 up(0, 1, 0);
    const btScalar d = up.dot(to);
    // For an axis pointing straight down the cross product and 1 + d both vanish and leave nothing
    // to normalise, so a half turn about X is used instead.
    if (d < btScalar(-0.999999)) return btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    const btVector3 c = up.cross(to);
    // The cross product with 1 + dot is the wanted rotation, not yet of unit length. For axis +X,
    // d is 0 and the cross product is (0, 0, -1), which normalises to a quarter turn of -90
    // degrees about Z.
    btQuaternion q(c.x(), c.y(), c.z(), 1 + d);
    return q.normalized();
}

// A Bullet capsule and its pose, built from the two end sphere centres. Bullet's height runs
// between those centres and leaves out the caps: centres 2 apart with radius 0.5 make a capsule 3
// long.
struct CapsuleQuery {
    btCapsuleShape shape;
    btTransform pose;
    CapsuleQuery(const Vector3& p0, const Vector3& p1, float radius)
        : shape(std::max(radius, 1e-4f), glm::length(p1 - p0)) {
        pose.setIdentity();
        pose.setOrigin(ToBt((p0 + p1) * 0.5f));
        // Coinciding centres give no axis, so the rotation stays identity and the capsule is in
        // effect a sphere.
        if (glm::length(p1 - p0) > 1e-6f) pose.setRotation(FromUp(p1 - p0));
    }
};

// One buffer shared by the closest-hit raycasts, so that repeated rays can reuse its memory. Its
// content lasts only until the next such ray.
std::vector<CastHit>& RayScratch() {
    return Simulation::Get().rayScratch;
}

// Shared by the NonAlloc and Check queries. Results must be read or copied before another of them
// runs, as Overlap clears the list first.
std::vector<Collider*>& Scratch() {
    return Simulation::Get().overlapScratch;
}

// Common path of the overlap queries: bring the world up to date, test a temporary object against
// it, then sort what was found. The query object lives on the stack and is never added to the
// world, so `shape` need only last for this call.
void Overlap(btCollisionShape& shape, const btTransform& pose, int32_t mask,
             QueryTriggerInteraction q, std::vector<Collider*>& out) {
    Simulation& sim = Simulation::Get();
    sim.Flush();
    sim.PrepareQuery(mask);
    // The scratch list still holds the previous query's colliders, and the callback only appends.
    out.clear();
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(pose);
    query.setUserIndex(0);
    OverlapCallback cb(&query, mask, SeesTriggers(q), out);
    sim.world().contactTest(&query, cb);
    // Bullet reports contacts in no useful order; sorting by serial makes results repeatable and
    // gives creation order.
    std::sort(out.begin(), out.end(),
              [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
}

// When there is too little room the latest created colliders are left out: 5 found with room for 3
// writes the first 3 and returns 3. Slots past the returned count keep their old values.
int CopyOut(const std::vector<Collider*>& found, std::span<Collider*> results) {
    const size_t n = std::min(found.size(), results.size());
    std::copy_n(found.begin(), n, results.begin());
    return static_cast<int>(n);
}

// Common path of the shape casts. The results are separate references because RaycastHit's fields
// are open to Physics but not to this free function. They are left untouched when nothing is hit.
bool Sweep(btConvexShape& shape, const btTransform& from, const Vector3& direction,
           float maxDistance, int32_t mask, QueryTriggerInteraction q, Collider*& collider,
           Vector3& point, Vector3& normal, float& distance) {
    Simulation& sim = Simulation::Get();
    sim.Flush();
    sim.PrepareQuery(mask);
    const float length = CastLength(maxDistance);
    // A direction of almost no length cannot be normalised. Otherwise its length is irrelevant;
    // only maxDistance sets the reach.
    if (length <= 0 || glm::length(direction) < 1e-12f) return false;
    btTransform to = from;
    // Only the origin moves, so the shape keeps its starting rotation throughout the sweep.
    to.setOrigin(from.getOrigin() + ToBt(glm::normalize(direction)) * length);
    SweepCallback cb(mask, SeesTriggers(q));
    sim.world().convexSweepTest(&shape, from, to, cb);
    if (!cb.found) return false;
    collider = Simulation::ColliderOf(cb.hit.object, cb.hit.child);
    point = ToGlm(cb.point);
    normal = ToGlm(cb.hit.normal);
    // This is how far the shape travelled before contact, not the distance from its origin to the
    // contact point. A fraction of 0.25 over a length of 20 gives 5.
    distance = cb.hit.fraction * length;
    return collider != nullptr;
}

}  // namespace

// A hit that was never filled in has no collider, so this and transform() give null for it.
Rigidbody* RaycastHit::rigidbody() const {
    return collider_ ? collider_->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider_ ? &collider_->transform() : nullptr;
}

Vector3 Physics::gravity() {
    return Simulation::Get().gravity();
}
void Physics::gravity(const Vector3& g) {
    Simulation::Get().gravity(g);
}
bool Physics::queriesHitTriggers() {
    return Simulation::Get().queriesHitTriggers;
}
void Physics::queriesHitTriggers(bool on) {
    Simulation::Get().queriesHitTriggers = on;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    Simulation::Get().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    // The stored mask has a bit set for each layer that does collide, so the answer is inverted.
    return !LayerInMask(layerB, Simulation::Get().LayerMask(layerA));
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    Simulation::Get().IgnoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    return Simulation::Ignores(a, b);
}

int32_t Physics::GetLayerCollisionMask(int layer) {
    return Simulation::Get().LayerMask(layer);
}

void Physics::SyncTransforms() {
    Simulation::Get().SyncTransforms();
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      int32_t layerMask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, int32_t layerMask, QueryTriggerInteraction q) {
    Simulation& sim = Simulation::Get();
    sim.Flush();
    sim.PrepareQuery(layerMask);
    const float length = CastLength(maxDistance);
    // The world has already been brought up to date here, so even a cast that returns early builds
    // pending colliders.
    if (length <= 0 || glm::length(direction) < 1e-12f) return false;
    const btVector3 from = ToBt(origin);
    // The ray's whole length goes into delta, so a hit fraction scales it directly to the hit
    // point.
    const btVector3 delta = ToBt(glm::normalize(direction)) * length;
    std::vector<CastHit>& hits = RayScratch();
    hits.clear();
    RayCallback cb(layerMask, SeesTriggers(q), false, hits);
    sim.world().rayTest(from, from + delta, cb);
    if (hits.empty()) return false;
    // In closest-hit mode the buffer holds one entry at most, so the first is the answer.
    Collider* c = Simulation::ColliderOf(hits[0].object, hits[0].child);
    if (!c) return false;
    // The caller's hit is written only from here on; on a miss it keeps what it held before. With
    // an unlimited distance the length is 10000, so a fraction of 0.0005 becomes a distance of 5.
    hit.collider_ = c;
    hit.distance_ = hits[0].fraction * length;
    hit.point_ = ToGlm(from + delta * hits[0].fraction);
    hit.normal_ = ToGlm(hits[0].normal.normalized());
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int32_t layerMask,
                                            QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    Simulation& sim = Simulation::Get();
    sim.Flush();
    sim.PrepareQuery(layerMask);
    const float length = CastLength(maxDistance);
    if (length <= 0 || glm::length(direction) < 1e-12f) return out;
    const btVector3 from = ToBt(origin);
    const btVector3 delta = ToBt(glm::normalize(direction)) * length;
    std::vector<CastHit> hits;
    // Asking for all hits keeps the ray at full length. They arrive unsorted and are ordered at
    // the end.
    RayCallback cb(layerMask, SeesTriggers(q), true, hits);
    sim.world().rayTest(from, from + delta, cb);
    for (const CastHit& h : hits) {
        Collider* c = Simulation::ColliderOf(h.object, h.child);
        if (!c) continue;
        RaycastHit hit;
        hit.collider_ = c;
        hit.distance_ = h.fraction * length;
        hit.point_ = ToGlm(from + delta * h.fraction);
        hit.normal_ = ToGlm(h.normal.normalized());
        out.push_back(hit);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        // Equal distances fall back to creation order, so two surfaces both 3 away come out the
        // same way each time.
        if (a.distance_ != b.distance_) return a.distance_ < b.distance_;
        return a.collider_->serial() < b.collider_->serial();
    });
    return out;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                         RaycastHit& hit, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction q) {
    // Zero and negative radii become a tiny sphere of 0.0001, so the cast then acts almost like a
    // ray.
    btSphereShape shape(std::max(radius, 1e-4f));
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    return Sweep(shape, from, direction, maxDistance, layerMask, q, hit.collider_, hit.point_,
                 hit.normal_, hit.distance_);
}

bool Physics::CapsuleCast(const Vector3& point1, const Vector3& point2, float radius,
                          const Vector3& direction, RaycastHit& hit, float maxDistance,
                          int32_t layerMask, QueryTriggerInteraction q) {
    // The shape lives inside this local, which must stay alive until the sweep returns.
    CapsuleQuery capsule(point1, point2, radius);
    return Sweep(capsule.shape, capsule.pose, direction, maxDistance, layerMask, q, hit.collider_,
                 hit.point_, hit.normal_, hit.distance_);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius,
                                              int32_t layerMask, QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    btSphereShape shape(std::max(radius, 1e-4f));
    Overlap(shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask, q, out);
    return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& center, float radius,
                                   std::span<Collider*> results, int32_t layerMask,
                                   QueryTriggerInteraction q) {
    btSphereShape shape(std::max(radius, 1e-4f));
    Overlap(shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask, q, Scratch());
    // Copied out at once, before another query can reuse the scratch list.
    return CopyOut(Scratch(), results);
}

std::vector<Collider*> Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1,
                                               float radius, int32_t layerMask,
                                               QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    CapsuleQuery capsule(point0, point1, radius);
    Overlap(capsule.shape, capsule.pose, layerMask, q, out);
    return out;
}

int Physics::OverlapCapsuleNonAlloc(const Vector3& point0, const Vector3& point1, float radius,
                                    std::span<Collider*> results, int32_t layerMask,
                                    QueryTriggerInteraction q) {
    CapsuleQuery capsule(point0, point1, radius);
    Overlap(capsule.shape, capsule.pose, layerMask, q, Scratch());
    return CopyOut(Scratch(), results);
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int32_t layerMask,
                                           QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    // Negative extents count by their size, and a flat box gets a little thickness: (1, -2, 0)
    // becomes (1, 2, 0.0001).
    const Vector3 half = glm::max(glm::abs(halfExtents), Vector3(1e-4f));
    btBoxShape shape(ToBt(half));
    // Bullet keeps the margin inside the box, so it must be smaller than the thinnest half extent
    // or the inner core would turn negative. A half extent of 0.02 gets a margin of 0.01, while
    // one of 0.5 gets 0.04.
    shape.setMargin(std::min(btScalar(0.04), btScalar(0.5) * std::min({half.x, half.y, half.z})));
    Overlap(shape, btTransform(ToBt(orientation), ToBt(center)), layerMask, q, out);
    return out;
}

// Runs the full overlap query and does not stop at the first collider, so it costs about as much
// as OverlapSphereNonAlloc and also overwrites the scratch list.
bool Physics::CheckSphere(const Vector3& center, float radius, int32_t layerMask,
                          QueryTriggerInteraction q) {
    btSphereShape shape(std::max(radius, 1e-4f));
    Overlap(shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask, q, Scratch());
    return !Scratch().empty();
}

bool Physics::CheckCapsule(const Vector3& point0, const Vector3& point1, float radius,
                           int32_t layerMask, QueryTriggerInteraction q) {
    CapsuleQuery capsule(point0, point1, radius);
    Overlap(capsule.shape, capsule.pose, layerMask, q, Scratch());
    // The list was cleared inside Overlap, so anything in it now was found by this query.
    return !Scratch().empty();
}

}  // namespace engine
