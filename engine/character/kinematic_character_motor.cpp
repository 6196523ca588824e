// One step of the motor, in the order character_motor_controller.h lists:
//
//   overlaps   something that moved into the capsule (another character, a teleport) is
//              reported, and the capsule is put back at the nearest free place found
//              along its up axis or eight directions around it;
//   ground     a capsule sweep down from a little above the feet. While the character
//              stood on stable ground the sweep reaches a step's height and the capsule
//              is pulled down onto what it finds (it follows slopes and stairs down);
//              in the air it reaches only a few centimetres;
//   rotation and velocity from the controller;
//   move       collide and slide. On stable ground a wall (or too steep a slope, or an
//              edge) blocks across the up axis only, so the character never climbs it,
//              unless it is a step it can get onto: rise, go across, come down on stable
//              ground no higher than maxStepHeight. Another stable slope is followed at
//              the same speed. In the air surfaces take away the velocity into them.
//
// Queries reach only the nearest hit, so a hit the motor must pass through (its own
// colliders, those the controller declines) is stepped past and the query cast again
// from just beyond it; a query that starts inside a collider does not see it.
//
// Edges: the sweeps' contact normals are not to be trusted on an edge (they often name
// the top face), so the ground is judged by rays: one down the capsule's axis from the
// bottom sphere's centre, and one at the contact. When the face under the axis lies just
// where a plane would touch the sphere, the character stands on that face. Otherwise it
// rests on the edge of the face at the contact, and how far the edge is from the axis
// follows from the sphere's height above that face. An edge whose face is stable holds
// the character up to maxStableDistanceFromLedge from its axis; nothing stable under the
// axis within a step's height makes it a ledge, and a ledge (or two faces at a sharp
// angle) stops the snapping: the character walks off, then falls, instead of being pulled
// down round the edge. In the move a surface is judged by its contact normal alone, so
// the rounded corner of a low step or of a crest is walked over as a slope would be.

#include "engine/character/kinematic_character_motor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

constexpr float kGap = 0.01f;            // kept between the capsule and what it touches
constexpr float kProbeBackstep = 0.05f;  // the ground sweep starts this far up, clear of the ground
constexpr float kGroundReach = 0.02f;    // below the feet that still counts as touching ground
// In the air the probe reaches a little further, so that it finds a slope it cannot stand on
// though the gap kept along that slope's normal is a longer way down (to about 78 degrees).
constexpr float kAirReach = kGroundReach + 3 * kGap;
constexpr float kSkipPast = 0.02f;  // a query passes a collider by starting again this far past it
constexpr int kMaxSkips = 4;
constexpr float kFaceOffset = 0.02f;  // beside a contact, where the face rays go down
constexpr float kFaceRise = 0.05f;    // from this far above it
constexpr float kEdgeAngle = 5;       // degrees: a contact normal this near its face's lies on it
constexpr float kPlaneTolerance = 0.02f;
constexpr float kMinStepForward = 0.05f;
constexpr float kUngroundEpsilon = 1e-4f;

Vector3 SafeNormalize(const Vector3& v) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : Vector3(0);
}

// Removes from v its part along the unit vector n.
Vector3 OnPlane(const Vector3& v, const Vector3& n) {
    return v - n * glm::dot(v, n);
}

float AngleBetween(const Vector3& a, const Vector3& b) {
    const float c = glm::dot(SafeNormalize(a), SafeNormalize(b));
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

}  // namespace

struct KinematicCharacterMotor::Hit {
    Collider* collider = nullptr;
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 1, 0};
    float distance = 0;
};

// What EvaluateHitStability found beyond the report.
struct KinematicCharacterMotor::Surface {
    Vector3 normal{0, 1, 0};  // of the face the contact lies on (the top face of an edge)
    Vector3 point{0, 0, 0};   // where on it
};

// -- set-up --

void KinematicCharacterMotor::SetCapsuleDimensions(float radius, float height, float yOffset) {
    capsuleRadius_ = std::max(radius, 0.01f);
    capsuleHeight_ = std::max(height, 2 * capsuleRadius_);
    capsuleYOffset_ = yOffset;
    ApplyCapsule();
}

CapsuleCollider* KinematicCharacterMotor::capsule() const {
    return capsule_.Get();
}

void KinematicCharacterMotor::ApplyCapsule() {
    CapsuleCollider* c = capsule_.Get();
    if (!c) return;
    c->direction(1);
    c->radius(capsuleRadius_);
    c->height(capsuleHeight_);
    c->center({0, capsuleYOffset_, 0});
}

ICharacterController* KinematicCharacterMotor::controller() const {
    if (!controller_) return nullptr;
    if (controllerComponent_.WasSet() && !controllerComponent_) return nullptr;
    return controller_;
}

void KinematicCharacterMotor::controller(ICharacterController* c) {
    controller_ = c;
    controllerComponent_ = Ref<Component>(dynamic_cast<Component*>(c));
}

void KinematicCharacterMotor::Fields(FieldVisitor& v) {
    v("capsuleRadius", capsuleRadius_);
    v("capsuleHeight", capsuleHeight_);
    v("capsuleYOffset", capsuleYOffset_);
    v("maxStableSlopeAngle", maxStableSlopeAngle);
    v("stepHandling", stepHandling);
    v("maxStepHeight", maxStepHeight);
    v("ledgeAndDenivelationHandling", ledgeAndDenivelationHandling);
    v("maxStableDistanceFromLedge", maxStableDistanceFromLedge);
    v("maxStableDenivelationAngle", maxStableDenivelationAngle);
    v("groundDetectionExtraDistance", groundDetectionExtraDistance);
    v("maxMovementIterations", maxMovementIterations);
    v("collidableLayers", collidableLayers);
}

void KinematicCharacterMotor::Awake() {
    transientPosition_ = transform().position();
    transientRotation_ = transform().rotation();
    CapsuleCollider* c = gameObject().GetComponent<CapsuleCollider>();
    if (!c) c = &gameObject().AddComponent<CapsuleCollider>();
    capsule_ = c;
    SetCapsuleDimensions(capsuleRadius_, capsuleHeight_, capsuleYOffset_);
}

void KinematicCharacterMotor::FixedUpdate() {
    Step(Time::deltaTime());
}

// -- placement --

void KinematicCharacterMotor::SetPosition(const Vector3& position) {
    transientPosition_ = position;
    transform().position(position);
}

void KinematicCharacterMotor::SetRotation(const Quaternion& rotation) {
    transientRotation_ = glm::normalize(rotation);
    transform().rotation(transientRotation_);
}

void KinematicCharacterMotor::SetPositionAndRotation(const Vector3& position,
                                                     const Quaternion& rotation) {
    transientPosition_ = position;
    transientRotation_ = glm::normalize(rotation);
    transform().SetPositionAndRotation(transientPosition_, transientRotation_);
}

void KinematicCharacterMotor::ForceUnground(float time) {
    mustUngroundTime_ = std::max(time, 0.0f);
}

Vector3 KinematicCharacterMotor::GetDirectionTangentToSurface(const Vector3& direction,
                                                              const Vector3& surfaceNormal) const {
    return SafeNormalize(glm::cross(surfaceNormal, glm::cross(direction, characterUp())));
}

// -- queries --

int32_t KinematicCharacterMotor::QueryMask() const {
    return collidableLayers & Physics::GetLayerCollisionMask(gameObject().layer());
}

bool KinematicCharacterMotor::StableNormal(const Vector3& normal) const {
    return AngleBetween(characterUp(), normal) <= maxStableSlopeAngle;
}

bool KinematicCharacterMotor::Collidable(Collider& c) {
    if (c.isTrigger() || c.transform().IsChildOf(transform())) return false;
    return controller_->IsColliderValidForCollisions(c);
}

bool KinematicCharacterMotor::CastCapsule(const Vector3& position, const Vector3& direction,
                                          float distance, Hit& out) {
    const Vector3 up = characterUp();
    const float half = std::max(0.0f, capsuleHeight_ * 0.5f - capsuleRadius_);
    const Vector3 centre = position + up * capsuleYOffset_;
    float travelled = 0;
    for (int i = 0; i <= kMaxSkips && travelled < distance; ++i) {
        const Vector3 c = centre + direction * travelled;
        RaycastHit hit;
        if (!Physics::CapsuleCast(c - up * half, c + up * half, capsuleRadius_, direction, hit,
                                  distance - travelled, QueryMask(),
                                  QueryTriggerInteraction::Ignore))
            return false;
        if (Collidable(*hit.collider())) {
            out = {hit.collider(), hit.point(), SafeNormalize(hit.normal()),
                   travelled + hit.distance()};
            return true;
        }
        travelled += hit.distance() + kSkipPast;
    }
    return false;
}

bool KinematicCharacterMotor::CastRay(const Vector3& origin, const Vector3& direction,
                                      float distance, Hit& out) {
    float travelled = 0;
    for (int i = 0; i <= kMaxSkips && travelled < distance; ++i) {
        RaycastHit hit;
        if (!Physics::Raycast(origin + direction * travelled, direction, hit, distance - travelled,
                              QueryMask(), QueryTriggerInteraction::Ignore))
            return false;
        if (Collidable(*hit.collider())) {
            out = {hit.collider(), hit.point(), SafeNormalize(hit.normal()),
                   travelled + hit.distance()};
            return true;
        }
        travelled += hit.distance() + 1e-3f;  // inside it now, where a ray no longer sees it
    }
    return false;
}

bool KinematicCharacterMotor::Overlaps(const Vector3& position, bool report) {
    const Vector3 up = characterUp();
    const float half = std::max(0.0f, capsuleHeight_ * 0.5f - capsuleRadius_);
    const Vector3 centre = position + up * capsuleYOffset_;
    // Only a real overlap counts, not the gap kept to what the capsule rests against.
    const int n = Physics::OverlapCapsuleNonAlloc(centre - up * half, centre + up * half,
                                                  capsuleRadius_ - kGap * 0.5f, overlaps_,
                                                  QueryMask(), QueryTriggerInteraction::Ignore);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        Collider* c = overlaps_[static_cast<size_t>(i)];
        if (!c || !Collidable(*c)) continue;
        any = true;
        if (report) controller_->OnDiscreteCollisionDetected(*c);
    }
    return any;
}

// -- the step --

void KinematicCharacterMotor::Step(float deltaTime) {
    ICharacterController* c = controller();
    if (!c || deltaTime <= 0) return;
    if (Component* owner = controllerComponent_.Get(); owner && !owner->isActiveAndEnabled())
        return;

    transientPosition_ = transform().position();
    transientRotation_ = transform().rotation();
    c->BeforeCharacterUpdate(deltaTime);
    ResolveOverlaps();
    ProbeGround(deltaTime);
    c->PostGroundingUpdate(deltaTime);

    Quaternion rotation = transientRotation_;
    c->UpdateRotation(rotation, deltaTime);
    // A controller may hand back a rotation of no length; the character keeps its own.
    if (glm::dot(rotation, rotation) > 1e-12f) transientRotation_ = glm::normalize(rotation);
    Vector3 velocity = baseVelocity_;
    c->UpdateVelocity(velocity, deltaTime);
    baseVelocity_ = std::isfinite(velocity.x + velocity.y + velocity.z) ? velocity : Vector3(0);

    MoveAndSlide(deltaTime);
    c->AfterCharacterUpdate(deltaTime);
    transform().SetPositionAndRotation(transientPosition_, transientRotation_);
    Physics::SyncTransforms();
}

void KinematicCharacterMotor::ResolveOverlaps() {
    if (!Overlaps(transientPosition_, true)) return;
    const Vector3 up = characterUp();
    const Vector3 forward = characterForward();
    const float reach = std::max(capsuleHeight_, 2 * capsuleRadius_) + kGap;
    float best = std::numeric_limits<float>::infinity();
    Vector3 place = transientPosition_;
    // From a place well clear along each direction, come back until something is met; the
    // place just short of it is free if nothing else overlaps it there.
    for (int k = 0; k < 9; ++k) {
        const Vector3 d = k == 0 ? up : AngleAxis(45.0f * static_cast<float>(k - 1), up) * forward;
        Hit hit;
        if (!CastCapsule(transientPosition_ + d * reach, -d, reach, hit)) continue;
        const float push = reach - hit.distance + kGap;
        if (push >= best) continue;
        const Vector3 candidate = transientPosition_ + d * push;
        if (Overlaps(candidate, false)) continue;
        best = push;
        place = candidate;
    }
    transientPosition_ = place;
}

void KinematicCharacterMotor::ProbeGround(float deltaTime) {
    lastGroundingStatus_ = groundingStatus_;
    groundingStatus_ = CharacterGroundingReport{};
    if (mustUngroundTime_ > 0) {
        mustUngroundTime_ -= deltaTime;
        if (mustUngroundTime_ < kUngroundEpsilon) mustUngroundTime_ = 0;
        return;
    }
    const Vector3 up = characterUp();
    const bool snapping = lastGroundingStatus_.isStableOnGround;
    const float reach = snapping ? std::max(maxStepHeight, kGroundReach)
                                 : kAirReach + std::max(groundDetectionExtraDistance, 0.0f);
    Hit hit;
    if (!CastCapsule(transientPosition_ + up * kProbeBackstep, -up, kProbeBackstep + reach, hit))
        return;
    const Vector3 touching = transientPosition_ + up * (kProbeBackstep - hit.distance);

    HitStabilityReport report;
    const Surface surface = EvaluateGround(hit, touching, report);
    controller_->ProcessHitStabilityReport(*hit.collider, hit.normal, hit.point, touching,
                                           transientRotation_, report);
    bool prevented = false;
    if (ledgeAndDenivelationHandling) {
        const bool crest =
            report.foundInnerNormal && report.foundOuterNormal &&
            StableNormal(report.innerNormal) && StableNormal(report.outerNormal) &&
            AngleBetween(report.innerNormal, report.outerNormal) > maxStableDenivelationAngle;
        prevented = report.ledgeDetected || crest;
    }
    // Not pulled down onto an edge it would roll off: it stands on it only while touching.
    const float below = glm::dot(transientPosition_ - touching, up);
    if (prevented && below > kGap + kGroundReach) return;

    CharacterGroundingReport& g = groundingStatus_;
    g.foundAnyGround = true;
    g.isStableOnGround = report.isStable;
    g.snappingPrevented = prevented;
    g.groundNormal = surface.normal;
    g.innerGroundNormal = report.foundInnerNormal ? report.innerNormal : up;
    g.outerGroundNormal = report.foundOuterNormal ? report.outerNormal : up;
    g.groundPoint = surface.point;
    g.groundCollider = hit.collider;
    controller_->OnGroundHit(*hit.collider, hit.normal, hit.point, report);
    if (g.isStableOnGround && !prevented) transientPosition_ = touching + up * kGap;
}

KinematicCharacterMotor::Surface KinematicCharacterMotor::EvaluateGround(
    const Hit& hit, const Vector3& touching, HitStabilityReport& report) {
    const Vector3 up = characterUp();
    report = HitStabilityReport{};
    Surface s;
    s.normal = hit.normal;
    s.point = hit.point;
    // The face under the axis, seen from the bottom sphere's centre (inside the capsule,
    // so the ray does not see the capsule itself).
    const Vector3 centre = touching + up * BottomCentre();
    Hit face;
    if (CastRay(centre, -up, capsuleRadius_ + maxStepHeight + kFaceRise, face)) {
        report.foundInnerNormal = true;
        report.innerNormal = face.normal;
        // A plane under the axis that the sphere rests on is this far below its centre.
        const float cosine = glm::dot(face.normal, up);
        if (cosine > 0.1f && std::abs(face.distance - capsuleRadius_ / cosine) < kPlaneTolerance) {
            report.foundOuterNormal = true;
            report.outerNormal = face.normal;
            report.isStable = StableNormal(face.normal);
            s.normal = face.normal;
            s.point = face.point;
            return s;
        }
    }
    // Resting on something off the axis: the edge of the face the sweep touched.
    const Vector3 toAxis = OnPlane(touching - hit.point, up);
    const Vector3 side = glm::length(toAxis) > 1e-4f ? glm::normalize(toAxis) : Vector3(0);
    if (!CastRay(hit.point - side * kFaceOffset + up * kFaceRise, -up, 2 * kFaceRise, face)) {
        report.isStable = StableNormal(hit.normal);
        return s;
    }
    report.foundOuterNormal = true;
    report.outerNormal = face.normal;
    s.normal = face.normal;
    const float above = glm::dot(centre - face.point, up);
    const float across = std::sqrt(std::max(0.0f, capsuleRadius_ * capsuleRadius_ - above * above));
    report.distanceFromLedge = across;
    s.point = centre - up * above - side * across;
    const bool top = StableNormal(face.normal);
    report.ledgeDetected = top && !(report.foundInnerNormal && StableNormal(report.innerNormal));
    report.isStable = top && across <= maxStableDistanceFromLedge;
    return s;
}

// Judged by the contact's own normal alone.
void KinematicCharacterMotor::EvaluateMovementHit(const Hit& hit, HitStabilityReport& report) {
    report = HitStabilityReport{};
    report.isStable = StableNormal(hit.normal);
}

bool KinematicCharacterMotor::FindStep(const Hit& hit, const Vector3& position,
                                       const Vector3& direction, float remaining,
                                       Vector3& landing) {
    const Vector3 up = characterUp();
    const float height = glm::dot(hit.point - position, up);
    if (height <= 1e-3f || height > maxStepHeight + kGap) return false;
    const Vector3 across = SafeNormalize(OnPlane(direction, up));
    if (across == Vector3(0)) return false;

    Hit h;
    float rise = maxStepHeight + kGap;
    if (CastCapsule(position, up, rise + kGap, h)) rise = std::max(0.0f, h.distance - kGap);
    Vector3 p = position + up * rise;
    float forward = std::max(remaining, kMinStepForward);
    if (CastCapsule(p, across, forward + kGap, h)) {
        forward = h.distance - kGap;
        if (forward < 1e-3f) return false;
    }
    p += across * forward;
    if (!CastCapsule(p, -up, rise + 2 * kGap, h)) return false;
    const Vector3 at = p - up * h.distance;
    const float climbed = glm::dot(at - position, up);
    if (climbed <= 1e-3f || climbed > maxStepHeight + kGap) return false;
    HitStabilityReport r;
    EvaluateGround(h, at, r);
    if (!r.isStable) return false;
    landing = at + up * kGap;
    return true;
}

void KinematicCharacterMotor::MoveAndSlide(float deltaTime) {
    const Vector3 up = characterUp();
    const bool grounded = groundingStatus_.isStableOnGround && !mustUnground();
    Vector3 remaining = baseVelocity_ * deltaTime;
    Vector3 previous(0);
    const int iterations = std::max(maxMovementIterations, 1);
    for (int i = 0; i < iterations; ++i) {
        const float length = glm::length(remaining);
        if (length < 1e-6f) break;
        const Vector3 direction = remaining / length;
        Hit hit;
        if (!CastCapsule(transientPosition_, direction, length + kGap, hit)) {
            transientPosition_ += remaining;
            break;
        }
        // Keep the gap measured along the surface's normal, not along the move.
        const float facing = std::max(-glm::dot(direction, hit.normal), 0.1f);
        const float advance = std::clamp(hit.distance - kGap / facing, 0.0f, length);
        transientPosition_ += direction * advance;
        const float left = length - advance;

        HitStabilityReport report;
        EvaluateMovementHit(hit, report);
        const bool walkable = report.isStable;
        Vector3 landing;
        const bool step = grounded && stepHandling && !walkable &&
                          FindStep(hit, transientPosition_, direction, left, landing);
        if (step) {
            report.validStepDetected = true;
            report.steppedCollider = hit.collider;
        }
        controller_->ProcessHitStabilityReport(*hit.collider, hit.normal, hit.point,
                                               transientPosition_, transientRotation_, report);
        controller_->OnMovementHit(*hit.collider, hit.normal, hit.point, report);
        if (step && report.validStepDetected) {
            transientPosition_ = landing;
            break;
        }

        Vector3 rest = direction * left;
        if (grounded && report.isStable) {
            // Onto another slope it can stand on: along it, at the same speed.
            rest = GetDirectionTangentToSurface(rest, hit.normal) * left;
            baseVelocity_ = GetDirectionTangentToSurface(baseVelocity_, hit.normal) *
                            glm::length(baseVelocity_);
            remaining = rest;
            continue;
        }
        Vector3 n = hit.normal;
        if (grounded) {
            // On the ground an obstacle blocks only across the up axis: no climbing it.
            const Vector3 flat = OnPlane(n, up);
            if (glm::length(flat) > 1e-4f) n = glm::normalize(flat);
        }
        rest = OnPlane(rest, n);
        if (glm::dot(baseVelocity_, n) < 0) baseVelocity_ = OnPlane(baseVelocity_, n);
        if (previous != Vector3(0) && glm::dot(rest, previous) < 0) {
            // In a corner: along the crease of the two surfaces, not back and forth.
            const Vector3 crease = SafeNormalize(glm::cross(previous, n));
            rest = crease * glm::dot(rest, crease);
            baseVelocity_ = crease * glm::dot(baseVelocity_, crease);
        }
        if (grounded) {
            // What is left goes along the ground; pushing straight down into it gets nowhere.
            const Vector3 ground = groundingStatus_.groundNormal;
            rest = GetDirectionTangentToSurface(rest, ground) * glm::length(rest);
            baseVelocity_ =
                GetDirectionTangentToSurface(baseVelocity_, ground) * glm::length(baseVelocity_);
        }
        previous = n;
        remaining = rest;
    }
}

}  // namespace engine
