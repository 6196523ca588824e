// Contacts after each step: which trigger pairs overlap, which solid pairs touch, and
// sending enter / stay / exit to both objects in a fixed order.
//
// Trigger overlaps come from the broadphase's pairs (bounding boxes) with one exact test
// each, on the poses after the step. Collisions come from the contact manifolds Bullet
// made for the solver. Both are compared with the previous step's sorted list of pairs,
// keyed by the two colliders' serials, so the order never depends on pointers or hashing.
//
// Callbacks may do anything, including switching off or destroying colliders of pairs
// still waiting in the list. So each event is checked just before it goes out: an enter
// or stay only while its pair is still current, nothing at all once a collider died.

#include <algorithm>

#include "engine/physics/character_controller.h"
#include "engine/physics/simulation.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine::physics_internal {

namespace {

// Solid pairs start touching at this separation and stay touching while Bullet keeps a
// contact point for them (up to its breaking threshold, 2 cm), so resting contacts do
// not flicker.
constexpr float kEnterSeparation = 0.01f;

// Collects which parts of the two objects penetrate; the index is a compound child.
class OverlapResult final : public btManifoldResult {
  public:
    OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}

    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth >= 0) return;
        for (int i = 0; i < count; ++i)
            if (hits[i][0] == m_index0 && hits[i][1] == m_index1) return;
        if (count < static_cast<int>(hits.size())) hits[count++] = {m_index0, m_index1};
    }

    std::array<std::array<int, 2>, 8> hits{};
    int count = 0;
};

// Spheres and capsules are a segment (a point, for a sphere) swollen by a radius; two of
// them overlap when their segments come closer than the radii. Exact, and far cheaper
// than the general test, which also works out a penetration depth nobody needs here.
bool RoundSegment(const btCollisionObject& o, btVector3& p, btVector3& q, btScalar& radius) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& t = o.getWorldTransform();
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        p = q = t.getOrigin();
        radius = static_cast<const btSphereShape*>(shape)->getRadius();
        return true;
    }
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* c = static_cast<const btCapsuleShape*>(shape);
        btVector3 axis(0, 0, 0);
        axis[c->getUpAxis()] = c->getHalfHeight();
        p = t * axis;
        q = t * -axis;
        radius = c->getRadius();
        return true;
    }
    return false;
}

btScalar SegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                          const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
    if (a <= SIMD_EPSILON) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > SIMD_EPSILON ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1))
                                     : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

// A box as Bullet holds it: its inner box, rounded by its margin.
bool RoundBox(const btCollisionObject& o, btVector3& inner, btScalar& margin) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto* box = static_cast<const btBoxShape*>(shape);
    inner = box->getHalfExtentsWithoutMargin();
    margin = box->getMargin();
    return true;
}

// The squared distance from segment p-q to the box of half extents `half` at `pose`. The
// distance to a convex set along a line is convex, so a golden-section search over the
// segment finds its least value (to a hundred-thousandth of the segment's length) at a
// fraction of a general convex test's cost.
btScalar SegmentBoxDistance2(const btVector3& p, const btVector3& q, const btTransform& pose,
                             const btVector3& half) {
    const btVector3 a = pose.invXform(p), b = pose.invXform(q);
    const btVector3 d = b - a;
    auto at = [&](btScalar t) {
        const btVector3 x = a + d * t;
        btVector3 c(btClamped(x.x(), -half.x(), half.x()), btClamped(x.y(), -half.y(), half.y()),
                    btClamped(x.z(), -half.z(), half.z()));
        return (x - c).length2();
    };
    if (d.length2() <= SIMD_EPSILON) return at(0);
    constexpr btScalar kGolden = 0.6180339887f;
    btScalar lo = 0, hi = 1;
    btScalar x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
    btScalar f1 = at(x1), f2 = at(x2);
    for (int i = 0; i < 24; ++i) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGolden * (hi - lo);
            f1 = at(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGolden * (hi - lo);
            f2 = at(x2);
        }
    }
    return std::min({f1, f2, at(0), at(1)});
}

template <class P>
bool KeyLess(const P& x, uint64_t lo, uint64_t hi) {
    return x.lo < lo || (x.lo == lo && x.hi < hi);
}

template <class P>
P* FindPair(std::vector<P>& pairs, uint64_t lo, uint64_t hi) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair{lo, hi},
                               [](const P& p, const std::pair<uint64_t, uint64_t>& k) {
                                   return KeyLess(p, k.first, k.second);
                               });
    return it != pairs.end() && it->lo == lo && it->hi == hi ? &*it : nullptr;
}

Event MakeEvent(Event::Kind kind, uint64_t lo, uint64_t hi, Collider* a, Collider* b) {
    Event e;
    e.kind = kind;
    e.dead = false;
    e.lo = lo;
    e.hi = hi;
    e.a = a;
    e.b = b;
    return e;
}

Vector3 VelocityOf(Collider& c) {
    ColliderState& st = Simulation::StateOf(c);
    if (st.controller) return static_cast<CharacterController&>(c).velocity();
    if (st.body) {
        BodyState& b = Simulation::StateOf(*st.body);
        if (b.rb) return b.dynamic ? b.stepVelocity : ToGlm(b.rb->getLinearVelocity());
    }
    return {0, 0, 0};
}

// Each contact point of a manifold with a simulated side, one candidate each, in the
// manifolds' order.
void GatherCandidates(btCollisionDispatcher& dispatcher, std::vector<CollisionCandidate>& out) {
    out.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!((o0->getUserIndex() | o1->getUserIndex()) & kDynamic)) continue;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = Simulation::ColliderOf(o0, pt.m_index0);
            Collider* c1 = Simulation::ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || &c0->gameObject() == &c1->gameObject() ||
                Simulation::Ignores(*c0, *c1))
                continue;
            // Bullet's normal points from body 1 towards body 0; ours out of b towards a.
            btVector3 normal = pt.m_normalWorldOnB;
            if (c0->serial() > c1->serial()) {
                std::swap(c0, c1);
                normal = -normal;
            }
            CollisionCandidate cand;
            cand.lo = c0->serial();
            cand.hi = c1->serial();
            cand.a = c0;
            cand.b = c1;
            cand.minSeparation = pt.getDistance();
            ContactData& cd = cand.data.contacts[0];
            cd.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
            cd.normal = ToGlm(normal);
            cd.separation = pt.getDistance();
            cd.onA = c0;
            cd.onB = c1;
            cand.data.count = 1;
            out.push_back(cand);
        }
    }
}

// One candidate per pair of colliders, with its deepest points, sorted by pair. `order` and
// `merged` are scratch lists kept from step to step.
void MergeCandidates(std::vector<CollisionCandidate>& candidates, std::vector<CandidateKey>& order,
                     std::vector<CollisionCandidate>& merged) {
    order.clear();
    for (size_t i = 0; i < candidates.size(); ++i)
        order.push_back({candidates[i].lo, candidates[i].hi, static_cast<uint32_t>(i)});
    std::sort(order.begin(), order.end(), [](const CandidateKey& x, const CandidateKey& y) {
        if (x.lo != y.lo) return x.lo < y.lo;
        if (x.hi != y.hi) return x.hi < y.hi;
        return x.arrival < y.arrival;
    });
    merged.clear();
    for (const CandidateKey& key : order) {
        const CollisionCandidate& c = candidates[key.arrival];
        if (!merged.empty() && merged.back().lo == c.lo && merged.back().hi == c.hi) {
            CollisionCandidate& into = merged.back();
            into.minSeparation = std::min(into.minSeparation, c.minSeparation);
            CollisionData& d = into.data;
            if (d.count < Collision::kMaxContacts) {
                d.contacts[d.count++] = c.data.contacts[0];
            } else {
                auto shallowest =
                    std::max_element(d.contacts.begin(), d.contacts.end(),
                                     [](auto& x, auto& y) { return x.separation < y.separation; });
                if (c.data.contacts[0].separation < shallowest->separation)
                    *shallowest = c.data.contacts[0];
            }
        } else {
            merged.push_back(c);
        }
    }
    candidates.swap(merged);
}

// Against the last step's pairs, both lists sorted: a pair gone exits (if its enter went
// out), a new one close enough enters, one in both goes on with the new velocity. `next`
// is scratch kept from step to step.
void DiffCollisions(std::vector<CollisionPair>& pairs,
                    const std::vector<CollisionCandidate>& candidates,
                    std::vector<CollisionPair>& next, std::vector<Event>& events) {
    next.clear();
    size_t i = 0, j = 0;
    const size_t n = pairs.size(), m = candidates.size();
    while (i < n || j < m) {
        if (j == m || (i < n && KeyLess(pairs[i], candidates[j].lo, candidates[j].hi))) {
            const CollisionPair& old = pairs[i++];
            if (old.announced) {
                Event e = MakeEvent(Event::CollisionExit, old.lo, old.hi, old.a, old.b);
                e.data.relativeVelocity = old.relativeVelocity;
                events.push_back(e);
            }
        } else if (i == n || KeyLess(candidates[j], pairs[i].lo, pairs[i].hi)) {
            const CollisionCandidate& now = candidates[j++];
            if (now.minSeparation > kEnterSeparation) continue;
            next.push_back({now.lo, now.hi, now.a, now.b, false, now.data.relativeVelocity});
            Event e = MakeEvent(Event::CollisionEnter, now.lo, now.hi, now.a, now.b);
            e.data = now.data;
            events.push_back(e);
        } else {
            CollisionPair old = pairs[i++];
            old.relativeVelocity = candidates[j++].data.relativeVelocity;
            next.push_back(old);
        }
    }
    pairs.swap(next);
}

}  // namespace

void Simulation::TestTriggerPair(btCollisionObject* o0, btCollisionObject* o1) {
    btVector3 p0, q0, p1, q1;
    btScalar r0, r1;
    if (RoundSegment(*o0, p0, q0, r0) && RoundSegment(*o1, p1, q1, r1)) {
        if (SegmentDistance2(p0, q0, p1, q1) >= (r0 + r1) * (r0 + r1)) return;
        Collider* c0 = ColliderOf(o0, -1);
        Collider* c1 = ColliderOf(o1, -1);
        if (!c0 || !c1 || &c0->gameObject() == &c1->gameObject() || Ignores(*c0, *c1)) return;
        if (c0->serial() > c1->serial()) std::swap(c0, c1);
        triggerFound_.push_back({c0->serial(), c1->serial(), c0, c1, false});
        return;
    }
    // A sphere or capsule in a box (a controller in a score hole): the same answer as the
    // general test below, rounded corners and all.
    btVector3 half;
    btScalar margin;
    const bool box0 = RoundBox(*o0, half, margin);
    if ((box0 && RoundSegment(*o1, p1, q1, r1)) ||
        (!box0 && RoundBox(*o1, half, margin) && RoundSegment(*o0, p1, q1, r1))) {
        const btTransform& pose = (box0 ? o0 : o1)->getWorldTransform();
        const btScalar reach = r1 + margin;
        if (SegmentBoxDistance2(p1, q1, pose, half) >= reach * reach) return;
        Collider* c0 = ColliderOf(o0, -1);
        Collider* c1 = ColliderOf(o1, -1);
        if (!c0 || !c1 || &c0->gameObject() == &c1->gameObject() || Ignores(*c0, *c1)) return;
        if (c0->serial() > c1->serial()) std::swap(c0, c1);
        triggerFound_.push_back({c0->serial(), c1->serial(), c0, c1, false});
        return;
    }
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1,
                                -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1,
                                -1);
    btCollisionAlgorithm* algorithm =
        dispatcher_->findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return;
    OverlapResult result(&w0, &w1);
    algorithm->processCollision(&w0, &w1, world_->getDispatchInfo(), &result);
    algorithm->~btCollisionAlgorithm();
    dispatcher_->freeCollisionAlgorithm(algorithm);

    for (int i = 0; i < result.count; ++i) {
        Collider* c0 = ColliderOf(o0, result.hits[i][0]);
        Collider* c1 = ColliderOf(o1, result.hits[i][1]);
        if (!c0 || !c1 || &c0->gameObject() == &c1->gameObject() || Ignores(*c0, *c1)) continue;
        if (c0->serial() > c1->serial()) std::swap(c0, c1);
        triggerFound_.push_back({c0->serial(), c1->serial(), c0, c1, false});
    }
}

void Simulation::FindTriggerPairs() {
    triggerFound_.clear();
    btBroadphasePairArray& pairs = world_->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if ((o0->getUserIndex() | o1->getUserIndex()) & kTrigger) TestTriggerPair(o0, o1);
    }
    std::sort(triggerFound_.begin(), triggerFound_.end(),
              [](const TriggerPair& x, const TriggerPair& y) { return KeyLess(x, y.lo, y.hi); });

    triggerNext_.clear();
    size_t i = 0, j = 0;
    const size_t n = triggerPairs_.size(), m = triggerFound_.size();
    while (i < n || j < m) {
        if (j == m ||
            (i < n && KeyLess(triggerPairs_[i], triggerFound_[j].lo, triggerFound_[j].hi))) {
            const TriggerPair& old = triggerPairs_[i++];
            if (old.announced)
                events_.push_back(MakeEvent(Event::TriggerExit, old.lo, old.hi, old.a, old.b));
        } else if (i == n || KeyLess(triggerFound_[j], triggerPairs_[i].lo, triggerPairs_[i].hi)) {
            const TriggerPair& now = triggerFound_[j++];
            if (!triggerNext_.empty() && triggerNext_.back().lo == now.lo &&
                triggerNext_.back().hi == now.hi)
                continue;
            triggerNext_.push_back(now);
            events_.push_back(MakeEvent(Event::TriggerEnter, now.lo, now.hi, now.a, now.b));
        } else {
            const TriggerPair& old = triggerPairs_[i++];
            ++j;
            if (!triggerNext_.empty() && triggerNext_.back().lo == old.lo &&
                triggerNext_.back().hi == old.hi)
                continue;
            triggerNext_.push_back(old);
            events_.push_back(MakeEvent(Event::TriggerStay, old.lo, old.hi, old.a, old.b));
        }
    }
    triggerPairs_.swap(triggerNext_);
}

void Simulation::FindCollisionPairs() {
    GatherCandidates(*dispatcher_, candidates_);
    MergeCandidates(candidates_, candidateOrder_, mergedCandidates_);
    for (CollisionCandidate& c : candidates_)
        c.data.relativeVelocity = VelocityOf(*c.b) - VelocityOf(*c.a);
    DiffCollisions(collisionPairs_, candidates_, collisionNext_, events_);
}

// ---------------------------------------------------------------- sending

bool Simulation::PairCurrent(const Event& e, uint64_t endedAtStart) const {
    // Nothing ended since the list was made: every pair in it is as current as it was.
    if (pairsEnded_ == endedAtStart) return true;
    auto& self = const_cast<Simulation&>(*this);
    if (e.kind == Event::CollisionEnter)
        return FindPair(self.collisionPairs_, e.lo, e.hi) != nullptr;
    return FindPair(self.triggerPairs_, e.lo, e.hi) != nullptr;
}

void Simulation::MarkAnnounced(const Event& e) {
    if (e.kind == Event::CollisionEnter) {
        if (CollisionPair* p = FindPair(collisionPairs_, e.lo, e.hi)) p->announced = true;
    } else if (e.kind == Event::TriggerEnter) {
        if (TriggerPair* p = FindPair(triggerPairs_, e.lo, e.hi)) p->announced = true;
    }
}

bool Simulation::Deliver(Event& e, bool toA) {
    Collider& self = toA ? *e.a : *e.b;
    Collider& other = toA ? *e.b : *e.a;
    GameObject& object = self.gameObject();
    if (!object.activeInHierarchy() || object.destroyPending()) return true;

    Collision record;
    const bool collision = e.kind == Event::CollisionEnter || e.kind == Event::CollisionExit;
    if (collision) {
        record.collider_ = &other;
        record.relativeVelocity_ = toA ? e.data.relativeVelocity : -e.data.relativeVelocity;
        record.contactCount_ = e.data.count;
        for (int k = 0; k < e.data.count; ++k) {
            const ContactData& cd = e.data.contacts[k];
            ContactPoint& cp = record.contacts_[k];
            cp.point_ = cd.point;
            cp.normal_ = toA ? cd.normal : -cd.normal;
            cp.separation_ = cd.separation;
            cp.thisCollider_ = toA ? cd.onA : cd.onB;
            cp.otherCollider_ = toA ? cd.onB : cd.onA;
        }
    }

    // The hooks are game logic, though the physics step sends them.
    static const int hooksBucket = FrameProfile::Get().Bucket("contact hooks");
    const FrameProfile::Scope profiled(hooksBucket);
    const auto& components = object.components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (!c.isActiveAndEnabled()) continue;
        switch (e.kind) {
            case Event::TriggerEnter:
                World::Guard(c, "OnTriggerEnter", [&] { c.OnTriggerEnter(other); });
                break;
            case Event::TriggerStay:
                World::Guard(c, "OnTriggerStay", [&] { c.OnTriggerStay(other); });
                break;
            case Event::TriggerExit:
                World::Guard(c, "OnTriggerExit", [&] { c.OnTriggerExit(other); });
                break;
            case Event::CollisionEnter:
                World::Guard(c, "OnCollisionEnter", [&] { c.OnCollisionEnter(record); });
                break;
            case Event::CollisionExit:
                World::Guard(c, "OnCollisionExit", [&] { c.OnCollisionExit(record); });
                break;
        }
        // A hook that destroyed either collider took this object's components with it.
        if (e.dead) return false;
    }
    return true;
}

void Simulation::Dispatch(std::vector<Event>& events) {
    inFlight_.push_back(&events);
    const uint64_t ended = pairsEnded_;
    for (size_t i = 0; i < events.size(); ++i) {
        Event& e = events[i];
        if (e.dead) continue;
        const bool ongoing = e.kind == Event::TriggerEnter || e.kind == Event::TriggerStay ||
                             e.kind == Event::CollisionEnter;
        if (ongoing && !PairCurrent(e, ended)) continue;
        MarkAnnounced(e);
        // The trigger's own object hears first.
        const bool aFirst =
            !(e.kind <= Event::TriggerExit && !e.a->isTrigger() && e.b->isTrigger());
        if (!Deliver(e, aFirst)) continue;
        if (ongoing && !PairCurrent(e, ended)) continue;
        Deliver(e, !aFirst);
    }
    inFlight_.pop_back();
}

void Simulation::EndPairsOf(Collider& c, bool report) {
    // The exits' hooks may end more pairs, so each depth of that nesting has a list of its
    // own, kept for the next time (they stay where they are: Dispatch remembers them).
    if (exitDepth_ == exitLists_.size())
        exitLists_.push_back(std::make_unique<std::vector<Event>>());
    std::vector<Event>& exits = *exitLists_[exitDepth_];
    exits.clear();
    size_t keep = 0;
    for (size_t i = 0; i < triggerPairs_.size(); ++i) {
        const TriggerPair& p = triggerPairs_[i];
        if (p.a == &c || p.b == &c) {
            if (report && p.announced)
                exits.push_back(MakeEvent(Event::TriggerExit, p.lo, p.hi, p.a, p.b));
        } else {
            triggerPairs_[keep++] = p;
        }
    }
    if (keep != triggerPairs_.size()) ++pairsEnded_;
    triggerPairs_.resize(keep);
    keep = 0;
    for (size_t i = 0; i < collisionPairs_.size(); ++i) {
        const CollisionPair& p = collisionPairs_[i];
        if (p.a == &c || p.b == &c) {
            if (report && p.announced) {
                Event e = MakeEvent(Event::CollisionExit, p.lo, p.hi, p.a, p.b);
                e.data.relativeVelocity = p.relativeVelocity;
                exits.push_back(e);
            }
        } else {
            collisionPairs_[keep++] = p;
        }
    }
    if (keep != collisionPairs_.size()) ++pairsEnded_;
    collisionPairs_.resize(keep);
    if (exits.empty()) return;
    struct Nested {
        size_t& depth;
        explicit Nested(size_t& d) : depth(++d) {}
        ~Nested() { --depth; }
    } nested(exitDepth_);
    Dispatch(exits);
}

void Simulation::ForgetInFlight(const Collider& c) {
    for (std::vector<Event>* list : inFlight_)
        for (Event& e : *list)
            if (e.a == &c || e.b == &c) e.dead = true;
}

}  // namespace engine::physics_internal
