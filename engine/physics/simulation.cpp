// The Bullet world and how components get into it.
//
// Colliders, bodies and joints never touch Bullet from their own hooks: they mark
// themselves dirty, and Flush() (at each step, and before any query or controller move)
// builds what changed, colliders first (their shapes and whether they stand alone or
// belong to a body), then bodies, then joints. Only leaving the world happens at once,
// because Bullet objects must not outlive the components that own their shapes.
//
// Which pairs Bullet keeps: the pair filter admits a pair only when the layer matrix
// allows it and either side is a trigger (tested after the step by the contact pass) or
// dynamic (needs the solver). Pairs of static colliders, controllers and kinematic bodies
// cost nothing. The near callback keeps trigger pairs out of Bullet's own narrow phase;
// the contact pass tests each of them once, after the step, on the new poses.
//
// Standalone colliders (static ones, triggers, controllers) are put to sleep so Bullet does
// not recompute their bounds every step; Push() updates the bounds of those that moved.
// Kinematic bodies stay awake, or Bullet would let sleeping bodies they push ignore them.

#include "engine/physics/simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/game_object.h"

namespace engine::physics_internal {

class Simulation::Dispatcher final : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Some of Bullet's algorithms only make their contact manifold when this says yes;
    // trigger tests (often two sleeping objects) need one too.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if ((a->getUserIndex() | b->getUserIndex()) & kTrigger) return true;
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

class Simulation::PairFilter final : public btOverlapFilterCallback {
  public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!((o0->getUserIndex() | o1->getUserIndex()) & (kTrigger | kDynamic))) return false;
        return !IgnoresAll(o0, o1);
    }
};

namespace {

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    const int bits =
        static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserIndex() |
        static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserIndex();
    if (bits & kTrigger) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

constexpr float kMinExtent = 1e-4f;

btVector3 ClampLength(const btVector3& v, float most) {
    const btScalar length2 = v.length2();
    return length2 > most * most ? v * (most / std::sqrt(length2)) : v;
}

class DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Between the solver and the move, so that a body never travels faster than its cap.
    void integrateTransforms(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* rb = m_nonStaticRigidBodies[i];
            if ((rb->getUserIndex() & (kBody | kDynamic)) != (kBody | kDynamic)) continue;
            const auto* body = static_cast<const Rigidbody*>(rb->getUserPointer());
            const float most = body->maxLinearVelocity();
            const float mostTurn = body->maxAngularVelocity();
            if (most < std::numeric_limits<float>::infinity())
                rb->setLinearVelocity(ClampLength(rb->getLinearVelocity(), most));
            if (mostTurn < std::numeric_limits<float>::infinity())
                rb->setAngularVelocity(ClampLength(rb->getAngularVelocity(), mostTurn));
        }
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    }
    // Bullet never moves a kinematic body, and PlaceBody() refreshes its bounds whenever
    // it is put somewhere: working them out again at every step would change nothing.
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if ((o->getUserIndex() & (kBody | kDynamic)) == kBody) continue;
            if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
        }
    }
};

template <class T>
void EraseValue(std::vector<T*>& v, T* value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}

}  // namespace

// ---------------------------------------------------------------- world

Simulation& Simulation::Get() {
    static Simulation* s = new Simulation();  // lives until exit, like the scene world
    return *s;
}

Simulation::Simulation() {
    std::fill(std::begin(matrix_), std::end(matrix_), kAllLayers);
    CreateWorld();
}

Simulation::~Simulation() {
    DestroyWorld();
}

void Simulation::CreateWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<Dispatcher>(config_.get());
    dispatcher_->setNearCallback(&NearCallback);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // A moving proxy whose bounds leave its tree leaf makes the broadphase search the whole
    // tree for new pairs. Leaves stretched along the motion are left far less often by
    // bones that follow an animation every step; pairs still count only when the exact
    // tests after it (narrow phase, trigger tests, queries) say the shapes meet.
    broadphase_->m_prediction = 1;
    filter_ = std::make_unique<PairFilter>();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             config_.get());
    world_->setGravity(ToBt(gravity_));
    world_->setForceUpdateAllAabbs(false);
}

void Simulation::DestroyWorld() {
    world_.reset();
    solver_.reset();
    filter_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

void Simulation::Reset() {
    for (CharacterJoint* j : joints_) DropJoint(*j);
    for (Rigidbody* b : bodies_) DropBody(*b);
    for (Collider* c : colliders_) DropCollider(*c);
    for (auto* list : inFlight_)
        for (Event& e : *list) e.dead = true;
    triggerPairs_.clear();
    collisionPairs_.clear();
    ++pairsEnded_;
    std::vector<CastHit>().swap(rayScratch);
    std::vector<Collider*>().swap(overlapScratch);
    // A fresh world, so that broadphase ids (and with them Bullet's pair order) start
    // from the same place every time.
    DestroyWorld();
    limpRoom_ = LimpScratch{};
    gravity_ = {0, -9.81f, 0};
    std::fill(std::begin(matrix_), std::end(matrix_), kAllLayers);
    queriesHitTriggers = true;
    CreateWorld();
    for (Collider* c : colliders_) MarkDirty(*c);
    for (Rigidbody* b : bodies_) MarkDirty(*b);
    for (CharacterJoint* j : joints_) MarkDirty(*j);
    dynamicListDirty_ = true;
    pollAll_ = true;
}

void Simulation::gravity(const Vector3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    // Bullet passes it to awake bodies only; a sleeping one would wake up with the old.
    for (Rigidbody* b : bodies_) {
        const BodyState& st = *b->state_;
        if (st.rb && st.dynamic && st.builtGravity) st.rb->setGravity(ToBt(g));
    }
}

void Simulation::IgnoreLayerCollision(int a, int b, bool ignore) {
    a &= 31;
    b &= 31;
    const int32_t before = matrix_[a];
    if (ignore) {
        matrix_[a] &= ~LayerBit(b);
        matrix_[b] &= ~LayerBit(a);
    } else {
        matrix_[a] |= LayerBit(b);
        matrix_[b] |= LayerBit(a);
    }
    if (before == matrix_[a]) return;
    // Bullet decides on pairs when they appear; rejoining re-asks the filter.
    for (Collider* c : colliders_) {
        const int l = c->gameObject().layer();
        if (l == a || l == b) MarkDirty(*c);
    }
    for (Rigidbody* r : bodies_) {
        const int l = r->gameObject().layer();
        if (l == a || l == b) MarkDirty(*r);
    }
}

void Simulation::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    std::vector<Collider*>& la = a.state_->ignored;
    std::vector<Collider*>& lb = b.state_->ignored;
    const bool had = std::find(la.begin(), la.end(), &b) != la.end();
    if (had == ignore) return;
    if (ignore) {
        la.push_back(&b);
        lb.push_back(&a);
        // A pair Bullet already keeps goes now; the filter turns it away from then on. Its
        // contacts end, with their exits, at the next step's contact pass.
        btCollisionObject* oa = BulletObjectOf(a);
        btCollisionObject* ob = BulletObjectOf(b);
        if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle() &&
            IgnoresAll(oa, ob))
            world_->getPairCache()->removeOverlappingPair(
                oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), dispatcher_.get());
        return;
    }
    EraseValue(la, &b);
    EraseValue(lb, &a);
    // The broadphase only asks about pairs as they appear: rejoining asks again.
    MarkDirty(a);
    MarkDirty(b);
}

bool Simulation::Ignores(const Collider& a, const Collider& b) {
    const std::vector<Collider*>& la = a.state_->ignored;
    if (la.empty() || b.state_->ignored.empty()) return false;
    return std::find(la.begin(), la.end(), &b) != la.end();
}

namespace {

// The colliders a Bullet object stands for, as a span over one pointer or a body's parts.
std::pair<Collider* const*, size_t> PartsOf(const btCollisionObject* o, Collider* const& single) {
    if (o->getUserIndex() & kBody) {
        const auto& parts =
            Simulation::StateOf(*static_cast<Rigidbody*>(o->getUserPointer())).parts;
        return {parts.data(), parts.size()};
    }
    return {&single, single ? 1u : 0u};
}

}  // namespace

bool Simulation::IgnoresAll(const btCollisionObject* a, const btCollisionObject* b) {
    Collider* const sa =
        (a->getUserIndex() & kBody) ? nullptr : static_cast<Collider*>(a->getUserPointer());
    Collider* const sb =
        (b->getUserIndex() & kBody) ? nullptr : static_cast<Collider*>(b->getUserPointer());
    const auto [pa, na] = PartsOf(a, sa);
    const auto [pb, nb] = PartsOf(b, sb);
    if (na == 0 || nb == 0) return false;
    for (size_t i = 0; i < na; ++i)
        for (size_t j = 0; j < nb; ++j)
            if (!Ignores(*pa[i], *pb[j])) return false;
    return true;
}

btCollisionObject* Simulation::BulletObjectOf(Collider& c) const {
    const ColliderState& st = *c.state_;
    if (st.role == Role::Standalone) return st.object.get();
    if (st.role == Role::BodyPart && st.body) return st.body->state_->rb.get();
    return nullptr;
}

// ---------------------------------------------------------------- lookups

Collider* Simulation::ColliderOf(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() & kBody) {
        auto* body = static_cast<Rigidbody*>(object->getUserPointer());
        const BodyState& st = *body->state_;
        if (st.parts.empty()) return nullptr;
        if (st.compound && childIndex >= 0 && childIndex < static_cast<int>(st.parts.size()))
            return st.parts[childIndex];
        return st.parts.front();
    }
    return static_cast<Collider*>(object->getUserPointer());
}

GameObject* Simulation::ObjectOf(const btCollisionObject* object) {
    if (object->getUserIndex() & kBody)
        return &static_cast<Rigidbody*>(object->getUserPointer())->gameObject();
    return &static_cast<Collider*>(object->getUserPointer())->gameObject();
}

Rigidbody* Simulation::LiveBodyOn(const GameObject& object) const {
    for (const auto& comp : object.components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
            if (rb->state_->live) return rb;
    return nullptr;
}

// ---------------------------------------------------------------- components

void Simulation::MarkDirty(Collider& c) {
    ColliderState& st = *c.state_;
    if (st.dirty || !st.live) return;
    st.dirty = true;
    dirtyColliders_.push_back(&c);
}

void Simulation::MarkDirty(Rigidbody& b) {
    BodyState& st = *b.state_;
    if (st.dirty || !st.live) return;
    st.dirty = true;
    dirtyBodies_.push_back(&b);
}

void Simulation::MarkDirty(CharacterJoint& j) {
    JointState& st = *j.state_;
    if (st.dirty || !st.live) return;
    st.dirty = true;
    dirtyJoints_.push_back(&j);
}

void Simulation::AddCollider(Collider& c) {
    ColliderState& st = *c.state_;
    if (st.live) return;
    st.live = true;
    st.controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    colliders_.push_back(&c);
    MarkDirty(c);
}

void Simulation::RemoveCollider(Collider& c) {
    ColliderState& st = *c.state_;
    if (!st.live) return;
    DropCollider(c);
    st.live = false;
    st.dirty = false;
    EraseValue(colliders_, &c);
    EraseValue(dirtyColliders_, &c);
    dynamicListDirty_ = true;
    EndPairsOf(c, true);
}

void Simulation::ForgetCollider(Collider& c) {
    ColliderState& st = *c.state_;
    if (st.live) {
        DropCollider(c);
        st.live = false;
        st.dirty = false;
        EraseValue(colliders_, &c);
        EraseValue(dirtyColliders_, &c);
        dynamicListDirty_ = true;
    }
    EndPairsOf(c, false);
    ForgetInFlight(c);
    for (Collider* other : st.ignored) EraseValue(other->state_->ignored, &c);
    st.ignored.clear();
}

void Simulation::ColliderChanged(Collider& c) {
    MarkDirty(c);
}

void Simulation::AddBody(Rigidbody& b) {
    BodyState& st = *b.state_;
    if (st.live) return;
    st.live = true;
    if (st.serial == 0) st.serial = nextBodySerial_++;
    bodies_.push_back(&b);
    MarkDirty(b);
    // Its object's colliders now belong to it (or follow it).
    for (const auto& comp : b.gameObject().components())
        if (auto* c = dynamic_cast<Collider*>(comp.get())) MarkDirty(*c);
}

void Simulation::RemoveBody(Rigidbody& b) {
    BodyState& st = *b.state_;
    if (!st.live) return;
    DropBody(b);
    st.live = false;
    st.dirty = false;
    EraseValue(bodies_, &b);
    EraseValue(dirtyBodies_, &b);
    EraseValue(limp_, &b);
    EraseValue(pbdKinematic_, &b);
    EraseValue(dynamic_, &b);
    EraseValue(staleParked_, &b);
    // Not through the object's components: during teardown they may be half gone.
    for (Collider* c : colliders_)
        if (c->state_->body == &b) {
            c->state_->body = nullptr;
            if (c->state_->role == Role::BodyPart) c->state_->role = Role::None;
            MarkDirty(*c);
        }
    for (CharacterJoint* j : joints_)
        if (j->state_->bodyA == &b || j->state_->bodyB == &b) MarkDirty(*j);
    dynamicListDirty_ = true;
}

void Simulation::BodyChanged(Rigidbody& b) {
    if (!SwitchInPlace(b)) MarkDirty(b);
}

void Simulation::AddJoint(CharacterJoint& j) {
    JointState& st = *j.state_;
    if (st.live) return;
    st.live = true;
    joints_.push_back(&j);
    MarkDirty(j);
}

void Simulation::RemoveJoint(CharacterJoint& j) {
    JointState& st = *j.state_;
    DropJoint(j);
    if (!st.live) return;
    st.live = false;
    st.dirty = false;
    EraseValue(joints_, &j);
    EraseValue(dirtyJoints_, &j);
}

void Simulation::JointChanged(CharacterJoint& j) {
    MarkDirty(j);
}

void Simulation::DetachJoint(CharacterJoint& j) {
    DropJoint(j);
    MarkDirty(j);
}

// ---------------------------------------------------------------- building

void Simulation::Flush() {
    if (dirtyColliders_.empty() && dirtyBodies_.empty() && dirtyJoints_.empty()) {
        if (dynamicListDirty_) RefreshDynamicList();
        return;
    }
    // Rebuilding a collider may mark its body; building a body may mark joints.
    for (size_t i = 0; i < dirtyColliders_.size(); ++i) RebuildCollider(*dirtyColliders_[i]);
    dirtyColliders_.clear();
    for (size_t i = 0; i < dirtyBodies_.size(); ++i) {
        Rigidbody& b = *dirtyBodies_[i];
        b.state_->dirty = false;
        DropBody(b);
        if (b.state_->live) BuildBody(b);
    }
    dirtyBodies_.clear();
    for (size_t i = 0; i < dirtyJoints_.size(); ++i) {
        CharacterJoint& j = *dirtyJoints_[i];
        j.state_->dirty = false;
        DropJoint(j);
        if (j.state_->live) BuildJoint(j);
    }
    dirtyJoints_.clear();
    RefreshDynamicList();
}

void Simulation::DropCollider(Collider& c) {
    ColliderState& st = *c.state_;
    if (st.role == Role::Standalone && st.object) {
        world_->removeCollisionObject(st.object.get());
        st.object.reset();
    } else if (st.role == Role::BodyPart && st.body) {
        // The body's Bullet shape points at this collider's: it goes first.
        DropBody(*st.body);
        MarkDirty(*st.body);
    }
    st.role = Role::None;
    dynamicListDirty_ = true;
}

void Simulation::BuildShape(Collider& c, const ColliderShape& d, const Vector3& scale) {
    ColliderState& st = *c.state_;
    st.shape.reset();
    st.meshArray.reset();
    const Vector3 s = glm::abs(scale);
    switch (d.type) {
        case ColliderShape::Type::Box: {
            const Vector3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vector3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin lies inside the box's extents; a thin box needs a thinner one.
            box->setMargin(
                std::min(btScalar(0.04), btScalar(0.5) * std::min({half.x, half.y, half.z})));
            st.shape = std::move(box);
            break;
        }
        case ColliderShape::Type::Sphere:
            st.shape = std::make_unique<btSphereShape>(
                std::max(d.radius * std::max({s.x, s.y, s.z}), kMinExtent));
            break;
        case ColliderShape::Type::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(d.radius * across, kMinExtent);
            const float cylinder = std::max(d.height * s[axis] - 2 * r, 0.0f);
            if (axis == 0)
                st.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 2)
                st.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            else
                st.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            break;
        }
        case ColliderShape::Type::Mesh: {
            st.meshVertices.clear();
            st.meshIndices.clear();
            const auto& verts = *d.vertices;
            const auto& tris = *d.triangles;
            bool valid = tris.size() % 3 == 0;
            for (int32_t i : tris) valid = valid && i >= 0 && static_cast<size_t>(i) < verts.size();
            if (!valid)
                Log::Error("MeshCollider on \"" + c.gameObject().Path() +
                           "\": triangles must be index triples into its vertices; it collides "
                           "with nothing");
            if (valid && !tris.empty()) {
                for (const Vector3& v : verts) {
                    const Vector3 p = v * scale;
                    st.meshVertices.insert(st.meshVertices.end(), {p.x, p.y, p.z});
                }
                st.meshIndices.assign(tris.begin(), tris.end());
                st.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(st.meshIndices.size() / 3), st.meshIndices.data(),
                    3 * static_cast<int>(sizeof(int)), static_cast<int>(verts.size()),
                    st.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
                st.shape = std::make_unique<btBvhTriangleMeshShape>(st.meshArray.get(), true, true);
            } else {
                st.shape = std::make_unique<btEmptyShape>();
            }
            break;
        }
    }
    st.offset = d.type == ColliderShape::Type::Mesh ? Vector3(0) : d.center * scale;
    st.hasShape = true;
}

void Simulation::RebuildCollider(Collider& c) {
    ColliderState& st = *c.state_;
    st.dirty = false;
    DropCollider(c);
    if (!st.live) return;

    GameObject& object = c.gameObject();
    ColliderShape d;
    c.Describe(d);
    const Vector3 scale = object.transform().lossyScale();
    const bool trigger = !st.controller && c.isTrigger_;
    if (!st.hasShape || !(d == st.built) || scale != st.builtScale) BuildShape(c, d, scale);
    st.built = d;
    st.builtScale = scale;
    st.builtLayer = object.layer();
    st.builtTrigger = trigger;

    st.body = LiveBodyOn(object);
    if (!st.controller && !trigger && st.body && d.type != ColliderShape::Type::Mesh) {
        st.role = Role::BodyPart;
        MarkDirty(*st.body);
        return;
    }

    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(st.shape.get());
    int flags = st.controller ? btCollisionObject::CF_KINEMATIC_OBJECT
                              : btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setUserIndex((trigger ? kTrigger : 0) | (st.controller ? kController : 0));
    obj->setUserPointer(static_cast<void*>(&c));
    // Asleep, so Bullet leaves their bounds to Push(). A controller may sleep too: its own
    // sweeps stop it at bodies, and a body that runs into it is awake itself.
    obj->forceActivationState(ISLAND_SLEEPING);
    st.object = std::move(obj);
    st.role = Role::Standalone;
    PlaceStandalone(c);  // before adding, so the broadphase starts with the right bounds
    world_->addCollisionObject(st.object.get(), LayerBit(st.builtLayer),
                               matrix_[st.builtLayer & 31]);
    dynamicListDirty_ = true;
}

void Simulation::PlaceStandalone(Collider& c) {
    ColliderState& st = *c.state_;
    if (st.role != Role::Standalone || !st.object) return;
    const Transform& t = c.transform();
    st.lastPosition = t.position();
    st.lastRotation = t.rotation();
    btTransform pose;
    pose.setOrigin(ToBt(st.lastPosition + st.lastRotation * st.offset));
    // A controller's capsule stays upright whatever its object's rotation.
    pose.setRotation(st.controller ? btQuaternion::getIdentity() : ToBt(st.lastRotation));
    st.object->setWorldTransform(pose);
    st.object->setInterpolationWorldTransform(pose);
    if (st.object->getBroadphaseHandle()) world_->updateSingleAabb(st.object.get());
}

void Simulation::RefreshDynamicList() {
    dynamicListDirty_ = false;
    dynamic_.clear();
    for (Rigidbody* b : bodies_)
        if (b->state_->rb && b->state_->dynamic) dynamic_.push_back(b);
    std::sort(dynamic_.begin(), dynamic_.end(), [](Rigidbody* x, Rigidbody* y) {
        if (x->state_->depth != y->state_->depth) return x->state_->depth < y->state_->depth;
        return x->state_->serial < y->state_->serial;
    });
    limp_.clear();
    pbdKinematic_.clear();
    built_.clear();
    builtPushed_.clear();
    for (Rigidbody* b : bodies_) {
        if (b->state_->rb) {
            built_.push_back(b);
            const Transform& t = b->transform();
            builtPushed_.push_back({&t, t.placementChanges() - 1});  // compared at the next push
        }
        if (b->state_->rb && b->state_->limp) limp_.push_back(b);
        if (b->state_->rb && b->state_->pbd && !b->state_->limp) pbdKinematic_.push_back(b);
    }
    std::sort(limp_.begin(), limp_.end(), [](Rigidbody* x, Rigidbody* y) {
        if (x->state_->depth != y->state_->depth) return x->state_->depth < y->state_->depth;
        return x->state_->serial < y->state_->serial;
    });
    followers_.clear();
    standalone_.clear();
    standalonePushed_.clear();
    for (Collider* c : colliders_) {
        const ColliderState& st = *c->state_;
        if (st.role == Role::Standalone) {
            standalone_.push_back(c);
            const Transform& t = c->transform();
            standalonePushed_.push_back({&t, t.placementChanges() - 1});
        }
        if (st.role == Role::Standalone && st.body && st.body->state_->rb &&
            (st.body->state_->dynamic || st.body->state_->limp))
            followers_.push_back(c);
    }
}

// ---------------------------------------------------------------- the step

// The components' setters tell the simulation of their own edits as they happen, and a
// body leaving marks the joints built on it; what reaches a collider or body from elsewhere
// is its object's layer or its world scale, and those edits are counted by the scene.
void Simulation::Poll() {
    const uint64_t edits = Transform::scaleOrLayerEdits();
    if (!pollAll_ && edits == polledEdits_) return;
    pollAll_ = false;
    polledEdits_ = edits;
    for (Collider* c : colliders_) {
        ColliderState& st = *c->state_;
        if (st.dirty) continue;
        const GameObject& object = c->gameObject();
        ColliderShape d;
        c->Describe(d);
        const bool trigger = !st.controller && c->isTrigger_;
        if (object.layer() != st.builtLayer || trigger != st.builtTrigger || !(d == st.built) ||
            object.transform().lossyScale() != st.builtScale)
            MarkDirty(*c);
    }
    for (Rigidbody* b : bodies_) {
        const BodyState& st = *b->state_;
        if (st.dirty) continue;
        if (b->isKinematic_ != st.builtKinematic && SwitchInPlace(*b)) continue;
        if (b->isKinematic_ != st.builtKinematic || b->positionBased_ != st.builtPositionBased ||
            std::max(b->mass_, 1e-4f) != st.builtMass || b->drag_ != st.builtDrag ||
            b->angularDrag_ != st.builtAngularDrag || b->useGravity_ != st.builtGravity ||
            b->constraints_ != st.builtConstraints || b->gameObject().layer() != st.builtLayer)
            MarkDirty(*b);
    }
    for (CharacterJoint* j : joints_)
        if (!(j->connectedBody_.id() == j->state_->builtFor) ||
            ((j->state_->constraint || j->state_->pbd) && !j->connectedBody_.Get()))
            MarkDirty(*j);
}

void Simulation::Push() {
    if (dynamicListDirty_) RefreshDynamicList();
    // A transform whose change count stands where it stood after its pose was last read
    // holds that pose still: only the others are read and compared.
    for (size_t i = 0; i < standalone_.size(); ++i) {
        Pushed& p = standalonePushed_[i];
        if (p.transform->placementChanges() == p.seen) continue;
        Collider& c = *standalone_[i];
        ColliderState& st = *c.state_;
        const Transform& t = *p.transform;
        if (t.position() != st.lastPosition || t.rotation() != st.lastRotation) PlaceStandalone(c);
        p.seen = t.placementChanges();
    }
    for (size_t i = 0; i < built_.size(); ++i) {
        Pushed& p = builtPushed_[i];
        if (p.transform->placementChanges() == p.seen) continue;
        Rigidbody& b = *built_[i];
        BodyState& st = *b.state_;
        const Transform& t = *p.transform;
        if (t.position() != st.lastPosition || t.rotation() != st.lastRotation) {
            // Someone moved a dynamic body's transform: a teleport that keeps its velocity.
            PlaceBody(b, false);
            if (st.dynamic) st.rb->activate(true);
        }
        p.seen = t.placementChanges();
    }
}

void Simulation::SyncTransforms() {
    Poll();
    Flush();
    Push();
}

void Simulation::Pull() {
    for (Rigidbody* b : dynamic_) {
        BodyState& st = *b->state_;
        if (!st.rb->isActive()) continue;
        const btTransform& pose = st.rb->getWorldTransform();
        const btQuaternion q = pose.getRotation();
        const btVector3 origin = pose.getOrigin() - quatRotate(q, st.frameOffset);
        Transform& t = b->transform();
        t.SetPositionAndRotation(ToGlm(origin), ToGlm(q));
        // What the transform holds after the round trip, so the next push sees no change.
        st.lastPosition = t.position();
        st.lastRotation = t.rotation();
        world_->updateSingleAabb(st.rb.get());
    }
    for (Collider* c : followers_) PlaceStandalone(*c);
}

void Simulation::Step(float dt) {
    if (stepping_) {
        Log::Error("Physics step asked for from inside a physics step's callbacks; ignored");
        return;
    }
    stepping_ = true;
    lastStepDt_ = dt;
    if (dynamicListDirty_) RefreshDynamicList();
    for (Rigidbody* b : pbdKinematic_)
        if (b->state_->rb) b->state_->stepFrom = b->state_->rb->getWorldTransform();
    SyncTransforms();
    for (Rigidbody* b : pbdKinematic_)
        if (b->state_->rb) b->state_->stepTo = b->state_->rb->getWorldTransform();
    UpdateParking();
    for (CharacterJoint* j : joints_) {
        const JointState& js = *j->state_;
        if (!js.constraint) continue;
        // A kinematic body moving does not wake what hangs from it.
        if (!js.bodyA->state_->dynamic) js.bodyB->state_->rb->activate();
        if (!js.bodyB->state_->dynamic) js.bodyA->state_->rb->activate();
    }
    // Read by the contact pass for simulated bodies only (the others report Bullet's own).
    for (Rigidbody* b : dynamic_)
        if (b->state_->rb)
            b->state_->stepVelocity =
                b->state_->limp ? b->state_->velocity : ToGlm(b->state_->rb->getLinearVelocity());
    StepLimp(dt);
    {
        // Bullet's own share of the physics bucket, for a measure of our layer around it.
        static const int bulletBucket = FrameProfile::Get().Bucket("bullet step");
        const FrameProfile::Scope bullet(bulletBucket);
        world_->stepSimulation(dt, 0, dt);
    }
    Pull();
    events_.clear();
    FindTriggerPairs();
    FindCollisionPairs();
    Dispatch(events_);
    stepping_ = false;
}

}  // namespace engine::physics_internal
