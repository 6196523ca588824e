// Rigid bodies and joints in Bullet. A body is rebuilt whole whenever anything about it
// changes (its colliders, mass, kinematic flag, layer...): those changes are rare, and a
// rebuild keeps its velocity. Joints are rebuilt after the bodies they join, anchored
// where the bodies are at that moment.

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/layers.h"
#include "engine/physics/simulation.h"
#include "engine/scene/game_object.h"

namespace engine::physics_internal {

namespace {

constexpr float kMinExtent = 1e-4f;

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

// Bullet's damping is the fraction of velocity lost per second; drag here is the rate
// of a v' = -drag v slow-down, so 1 - e^-drag loses the same per second.
btScalar DampingFor(float drag) {
    return drag <= 0 ? 0 : btScalar(1) - std::exp(-drag);
}

}  // namespace

void Simulation::BuildBody(Rigidbody& b) {
    BodyState& st = *b.state_;
    GameObject& object = b.gameObject();
    st.parts.clear();
    for (const auto& comp : object.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()))
            if (c->state_->live && c->state_->role == Role::BodyPart && c->state_->body == &b)
                st.parts.push_back(c);
    std::sort(st.parts.begin(), st.parts.end(),
              [](Collider* x, Collider* y) { return x->serial() < y->serial(); });

    btCollisionShape* shape = &emptyShape_;
    st.frameOffset.setZero();
    if (st.parts.size() == 1) {
        shape = st.parts[0]->state_->shape.get();
        st.frameOffset = ToBt(st.parts[0]->state_->offset);
    } else if (st.parts.size() > 1) {
        // Several shapes: the body's origin stays at the object's.
        st.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(st.parts.size()));
        for (Collider* c : st.parts) {
            btTransform local(btQuaternion::getIdentity(), ToBt(c->state_->offset));
            st.compound->addChildShape(local, c->state_->shape.get());
        }
        shape = st.compound.get();
    }

    st.builtKinematic = b.isKinematic_;
    st.builtMass = std::max(b.mass_, 1e-4f);
    st.builtDrag = b.drag_;
    st.builtAngularDrag = b.angularDrag_;
    st.builtGravity = b.useGravity_;
    st.builtConstraints = b.constraints_;
    st.builtLayer = object.layer();
    st.builtPositionBased = b.positionBased_;
    st.pbd = b.positionBased_;
    st.limp = st.pbd && !st.builtKinematic;
    st.dynamic = !st.builtKinematic && !st.pbd;

    btVector3 inertia(0, 0, 0);
    if (st.dynamic || st.pbd) {
        const btScalar m = st.builtMass;
        if (shape == &emptyShape_)
            inertia.setValue(0.1f * m, 0.1f * m, 0.1f * m);  // a half-metre ball's, roughly
        else
            shape->calculateLocalInertia(m, inertia);
    }
    st.invMass = 1 / st.builtMass;
    st.invInertia =
        Vector3(inertia.x() > 0 ? 1 / inertia.x() : 0, inertia.y() > 0 ? 1 / inertia.y() : 0,
                inertia.z() > 0 ? 1 / inertia.z() : 0);
    // A position-based body is a kinematic one to Bullet: the limp solver moves it.
    const btScalar mass = st.dynamic ? st.builtMass : 0;
    if (!st.dynamic) inertia.setZero();
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_linearDamping = DampingFor(st.builtDrag);
    info.m_angularDamping = DampingFor(st.builtAngularDrag);
    st.rb = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *st.rb;
    st.parked = false;
    st.boundsStale = false;
    if (st.pbd) {
        // Asleep to Bullet: the limp solver keeps its bounds and works out its velocity.
        rb.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(ISLAND_SLEEPING);
        btVector3 centre;
        btScalar radius = 0;
        if (shape != &emptyShape_) shape->getBoundingSphere(centre, radius);
        st.reach = (shape == &emptyShape_ ? 0.0f : radius + centre.length());
    } else if (!st.dynamic) {
        // Not static too, or Bullet would not work out its velocity from its motion.
        rb.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    }
    rb.setUserIndex(kBody | (st.dynamic ? kDynamic : 0));
    rb.setUserPointer(static_cast<void*>(&b));
    if (!st.builtGravity) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);

    const auto c = b.constraints();
    rb.setLinearFactor(btVector3(HasAny(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                 HasAny(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                 HasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
    rb.setAngularFactor(btVector3(HasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                                  HasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                                  HasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1));
    PlaceBody(b, true);
    st.stepFrom = st.stepTo = rb.getWorldTransform();
    world_->addRigidBody(&rb, LayerBit(st.builtLayer), matrix_[st.builtLayer & 31]);
    if (!st.builtGravity) rb.setGravity(btVector3(0, 0, 0));
    if (st.dynamic) {
        rb.setLinearVelocity(ToBt(st.velocity) * rb.getLinearFactor());
        rb.setAngularVelocity(ToBt(st.angularVelocity) * rb.getAngularFactor());
    }
    st.depth = Depth(object.transform());
    for (CharacterJoint* j : joints_)
        if (&j->gameObject() == &object || j->connectedBody_.Get() == &b) MarkDirty(*j);
    dynamicListDirty_ = true;
}

void Simulation::PlaceBody(Rigidbody& b, bool teleport) {
    BodyState& st = *b.state_;
    const Transform& t = b.transform();
    st.lastPosition = t.position();
    st.lastRotation = t.rotation();
    const btQuaternion q = ToBt(st.lastRotation);
    btTransform pose(q, ToBt(st.lastPosition) + quatRotate(q, st.frameOffset));
    st.rb->setWorldTransform(pose);
    // A kinematic body keeps where it was at the last step, so the step can tell its
    // velocity; a teleport has none.
    if (teleport || st.dynamic) st.rb->setInterpolationWorldTransform(pose);
    if (!st.rb->getBroadphaseHandle()) return;
    if (!st.parked) {
        world_->updateSingleAabb(st.rb.get());
    } else if (!st.boundsStale) {
        // Left for a query that wants it (PrepareQuery) or for when it is unparked.
        st.boundsStale = true;
        staleParked_.push_back(&b);
        staleLayers_ |= LayerBit(st.builtLayer);
    }
}

void Simulation::DropBody(Rigidbody& b) {
    BodyState& st = *b.state_;
    if (!st.rb) return;
    for (CharacterJoint* j : joints_)
        if (j->state_->bodyA == &b || j->state_->bodyB == &b) {
            DropJoint(*j);
            MarkDirty(*j);
        }
    if (st.dynamic) {
        st.velocity = ToGlm(st.rb->getLinearVelocity());
        st.angularVelocity = ToGlm(st.rb->getAngularVelocity());
    }
    world_->removeRigidBody(st.rb.get());
    st.rb.reset();
    st.compound.reset();
    st.parts.clear();
    dynamicListDirty_ = true;
}

void Simulation::BuildJoint(CharacterJoint& j) {
    JointState& js = *j.state_;
    js.builtFor = j.connectedBody_.id();
    Rigidbody* a = LiveBodyOn(j.gameObject());
    Rigidbody* b = j.connectedBody_.Get();
    if (!b) return;
    if (!a) {
        Log::Error("CharacterJoint on \"" + j.gameObject().Path() +
                   "\" needs a Rigidbody on its object");
        return;
    }
    if (a == b || !a->state_->rb || !b->state_->live || !b->state_->rb) return;

    const btTransform& ta = a->state_->rb->getWorldTransform();
    const btTransform& tb = b->state_->rb->getWorldTransform();
    const Vector3 scaleA = j.transform().lossyScale();
    const Vector3 scaleB = b->transform().lossyScale();

    // The joint frame in body A: twist along `axis`, swing 1 about `swingAxis`.
    btVector3 x = ToBt(j.axis_);
    if (x.length2() < 1e-12f) x.setValue(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(j.swingAxis_);
    y -= x * x.dot(y);
    if (y.length2() < 1e-12f) {
        btVector3 unused;
        btPlaneSpace1(x, y, unused);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    const btTransform frameA(basis, ToBt(j.anchor_ * scaleA) - a->state_->frameOffset);
    const btTransform world = ta * frameA;
    btTransform frameB = tb.inverse() * world;
    if (j.autoConfigure_) {
        const btVector3 inObject = frameB.getOrigin() + b->state_->frameOffset;
        j.connectedAnchor_ =
            ToGlm(inObject) / glm::max(glm::abs(scaleB), Vector3(kMinExtent)) * glm::sign(scaleB);
    } else {
        frameB.setOrigin(ToBt(j.connectedAnchor_ * scaleB) - b->state_->frameOffset);
    }

    auto limit = [](float degrees, float cap) { return btRadians(std::clamp(degrees, 0.0f, cap)); };
    // Lower above upper leaves an axis free; the middle Euler axis must stay short of 90
    // degrees or the decomposition breaks down.
    const bool freeTwist = j.lowTwist_ <= -180 && j.highTwist_ >= 180;
    const bool freeSwing2 = j.swing2_ >= 180;
    js.bodyA = a;
    js.bodyB = b;
    // Bullet's own simulated bodies keep Bullet's joints, a position-based end being a
    // kinematic body to them: such a joint pulls the Bullet end only.
    if ((a->state_->pbd || b->state_->pbd) && !a->state_->dynamic && !b->state_->dynamic) {
        js.pbd = true;
        js.anchorA = ToGlm(frameA.getOrigin());
        js.anchorB = ToGlm(frameB.getOrigin());
        js.frameA = ToGlm(frameA.getRotation());
        js.frameB = ToGlm(frameB.getRotation());
        js.lowTwist = freeTwist ? 1 : -limit(-j.lowTwist_, 180);
        js.highTwist = freeTwist ? -1 : limit(j.highTwist_, 180);
        js.swing1 = limit(j.swing1_, 85);
        js.swing2 = freeSwing2 ? -1 : limit(j.swing2_, 180);
        auto invTanQuarter = [](float limit) {
            return limit < 0 ? 0.0f : 1 / std::tan(std::max(limit, 1e-3f) / 4);
        };
        js.invTanQuarter1 = invTanQuarter(js.swing1);
        js.invTanQuarter2 = invTanQuarter(js.swing2);
        js.tanHalfLow = std::tan(std::max(js.lowTwist, -3.1f) / 2);
        js.tanHalfHigh = std::tan(std::min(js.highTwist, 3.1f) / 2);
        limpJoints_.push_back(&j);
        return;
    }

    auto joint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->state_->rb, *b->state_->rb,
                                                                  frameA, frameB, RO_XYZ);
    joint->setLinearLowerLimit(btVector3(0, 0, 0));
    joint->setLinearUpperLimit(btVector3(0, 0, 0));
    joint->setAngularLowerLimit(btVector3(freeTwist ? 1 : -limit(-j.lowTwist_, 180),
                                          -limit(j.swing1_, 85),
                                          freeSwing2 ? 1 : -limit(j.swing2_, 180)));
    joint->setAngularUpperLimit(btVector3(freeTwist ? -1 : limit(j.highTwist_, 180),
                                          limit(j.swing1_, 85),
                                          freeSwing2 ? -1 : limit(j.swing2_, 180)));
    world_->addConstraint(joint.get(), !j.enableCollision_);
    a->state_->rb->activate(true);
    b->state_->rb->activate(true);
    js.constraint = std::move(joint);
}

bool Simulation::SwitchInPlace(Rigidbody& b) {
    BodyState& st = *b.state_;
    if (!st.pbd || !st.rb || st.dirty || !b.positionBased_ ||
        std::max(b.mass_, 1e-4f) != st.builtMass || b.drag_ != st.builtDrag ||
        b.angularDrag_ != st.builtAngularDrag || b.useGravity_ != st.builtGravity ||
        b.constraints_ != st.builtConstraints || b.gameObject().layer() != st.builtLayer)
        return false;
    if (b.isKinematic_ == st.builtKinematic) return true;
    st.builtKinematic = b.isKinematic_;
    st.limp = !b.isKinematic_;
    if (st.limp && st.parked) Unpark(b);
    st.force = st.torqueAcceleration = Vector3(0);
    dynamicListDirty_ = true;
    return true;
}

void Simulation::DropJoint(CharacterJoint& j) {
    JointState& js = *j.state_;
    if (js.pbd) {
        js.pbd = false;
        if (auto it = std::find(limpJoints_.begin(), limpJoints_.end(), &j);
            it != limpJoints_.end())
            limpJoints_.erase(it);
    }
    if (js.constraint) {
        world_->removeConstraint(js.constraint.get());
        js.constraint.reset();
        // The freed body should fall at once rather than wait to be woken.
        if (js.bodyA && js.bodyA->state_->rb) js.bodyA->state_->rb->activate(true);
        if (js.bodyB && js.bodyB->state_->rb) js.bodyB->state_->rb->activate(true);
    }
    js.bodyA = js.bodyB = nullptr;
}

}  // namespace engine::physics_internal
