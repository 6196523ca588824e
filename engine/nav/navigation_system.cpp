#include "engine/nav/navigation_system.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/game_object.h"

// One navigation step, for every agent in registration order:
//   1. prepare: an agent whose object was moved from outside (or that has no place in
//      the crowd yet) is put into the crowd where its object stands, snapped onto the
//      mesh; its request (walk to the destination, hold still, or be pinned as stopped)
//      is given to the crowd when it changes; its parameters are refreshed, with the top
//      speed capped so that it brakes to rest at its stopping distance;
//   2. dtCrowd::update, once, on the clamped frame time;
//   3. apply: the crowd's position goes to the transform, the object turns towards its
//      velocity at the agent's angular speed, and what the agent reports is refreshed.

namespace engine {

namespace {

constexpr int kInitialCapacity = 32;
// Sizes the crowd's neighbour grid and its placement box; agents may be larger.
constexpr float kMaxAgentRadius = 1;
// How far off the mesh an object may stand and still be placed on it, metres.
constexpr float kPlacementSearch = 2;
// Our own writes read back exactly; anything beyond this was someone else's move.
constexpr float kMovedFromOutside = 1e-4f;
// Closer than this past the stopping distance counts as arrived.
constexpr float kArrived = 0.01f;
// Below this speed the direction of travel is noise: the object keeps its heading.
constexpr float kTurnSpeed = 0.1f;

int CapacityFor(int agents) {
    int capacity = kInitialCapacity;
    while (capacity < agents) capacity *= 2;
    return capacity;
}

Vector3 ToVector(const float* v) {
    return Vector3(v[0], v[1], v[2]);
}

float Distance2D(const float* a, const float* b) {
    return std::hypot(b[0] - a[0], b[2] - a[2]);
}

}  // namespace

NavigationSystem& NavigationSystem::Get() {
    // Left alive at exit, as the world is: agents may outlive the statics.
    static NavigationSystem* system = new NavigationSystem();
    return *system;
}

NavigationSystem::NavigationSystem() = default;

void NavigationSystem::ConfigureCrowd(dtCrowd& crowd) {
    // Between the library's sample "medium" and "good": clean passing in a crowd of walkers
    // at a fraction of the default (depth 5) cost.
    dtObstacleAvoidanceParams params = *crowd.getObstacleAvoidanceParams(0);
    params.adaptiveDivs = 7;
    params.adaptiveRings = 2;
    params.adaptiveDepth = 3;
    crowd.setObstacleAvoidanceParams(0, &params);
}

void NavigationSystem::MakeParams(const NavMeshAgent& agent, float maxSpeed,
                                  dtCrowdAgentParams& p) {
    std::memset(&p, 0, sizeof p);
    // Content files bypass the setters' clamps; the crowd divides by the radius.
    p.radius = std::max(agent.radius(), NavMeshAgent::kMinRadius);
    p.height = std::max(agent.height(), NavMeshAgent::kMinHeight);
    p.maxAcceleration = std::max(agent.acceleration(), NavMeshAgent::kMinAcceleration);
    p.maxSpeed = std::max(maxSpeed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
}

// ---------------------------------------------------------------- agents and the crowd

void NavigationSystem::Register(NavMeshAgent& agent) {
    if (agent.entry_ >= 0 && agent.entry_ < static_cast<int>(entries_.size()) &&
        entries_[agent.entry_].used && entries_[agent.entry_].agent.Get() == &agent)
        return;
    auto free =
        std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.used; });
    if (free == entries_.end()) free = entries_.insert(entries_.end(), Entry{});
    *free = Entry{};
    free->agent = Ref<NavMeshAgent>(agent);
    free->used = true;
    agent.entry_ = static_cast<int>(free - entries_.begin());
    agent.ClearMotion();
    ++usedEntries_;
}

void NavigationSystem::Unregister(NavMeshAgent& agent) {
    const int i = agent.entry_;
    agent.entry_ = -1;
    if (i < 0 || i >= static_cast<int>(entries_.size())) return;
    if (entries_[i].used && entries_[i].agent.Get() == &agent) Release(entries_[i]);
}

void NavigationSystem::Release(Entry& e) {
    if (crowd_ && e.crowdIndex >= 0) crowd_->removeAgent(e.crowdIndex);
    e = Entry{};
    --usedEntries_;
}

void NavigationSystem::FreeCrowd() {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    capacity_ = 0;
    for (Entry& e : entries_) {
        e.crowdIndex = -1;
        e.request = Request::None;
        e.remainingKnown = false;
    }
}

void NavigationSystem::MakeCrowd(int capacity) {
    FreeCrowd();
    if (!mesh_) return;
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(capacity, kMaxAgentRadius, mesh_->detourMesh())) {
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        throw std::bad_alloc();
    }
    ConfigureCrowd(*crowd_);
    capacity_ = capacity;
}

void NavigationSystem::MeshReplaced(const BakedNavMesh* mesh) {
    FreeCrowd();
    mesh_ = mesh;
    for (Entry& e : entries_)
        if (NavMeshAgent* a = e.used ? e.agent.Get() : nullptr) a->ClearMotion();
    if (mesh_) MakeCrowd(CapacityFor(usedEntries_));
}

void NavigationSystem::Reset() {
    entries_.clear();
    usedEntries_ = 0;
    if (mesh_) MakeCrowd(kInitialCapacity);
}

int NavigationSystem::crowdAgentCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return e.used && e.crowdIndex >= 0;
    }));
}

void NavigationSystem::OnSceneUnloading(Scene&) {
    Navigation::Clear();
}

// ---------------------------------------------------------------- the step

void NavigationSystem::OnUpdate(float deltaTime) {
    if (Navigation::OwnerGone()) Navigation::Clear();
    if (!crowd_) return;
    const float dt = std::min(deltaTime, kMaxStep);
    if (!(dt > 0)) return;  // paused: the crowd needs a positive step
    if (usedEntries_ > capacity_) MakeCrowd(CapacityFor(usedEntries_));

    for (Entry& e : entries_) {
        if (!e.used) continue;
        if (NavMeshAgent* a = e.agent.Get())
            Prepare(e, *a);
        else
            Release(e);  // destroyed without its hooks (a world reset)
    }
    {
        // DetourCrowd's own share of the navigation bucket, for a measure of our layer.
        static const int crowdBucket = FrameProfile::Get().Bucket("crowd update");
        const FrameProfile::Scope crowd(crowdBucket);
        crowd_->update(dt, nullptr);
    }
    for (Entry& e : entries_)
        if (e.used && e.crowdIndex >= 0) Apply(e, *e.agent.Get(), dt);
}

bool NavigationSystem::Place(Entry& e, NavMeshAgent& agent) {
    Transform& t = agent.transform();
    const Vector3 lift(0, agent.baseOffset(), 0);
    Vector3 onMesh;
    if (!mesh_->NearestPoint(t.position() - lift, Vector3(kPlacementSearch), kNavAllAreas, onMesh))
        return false;
    dtCrowdAgentParams params;
    MakeParams(agent, agent.speed(), params);
    const int index = crowd_->addAgent(&onMesh.x, &params);
    if (index < 0) return false;
    e.crowdIndex = index;
    e.request = Request::None;
    e.remainingKnown = false;
    t.position(onMesh + lift);
    e.written = t.position();
    return true;
}

void NavigationSystem::Prepare(Entry& e, NavMeshAgent& a) {
    if (e.crowdIndex >= 0) {
        const Vector3 d = a.transform().position() - e.written;
        if (glm::dot(d, d) > kMovedFromOutside * kMovedFromOutside) {
            crowd_->removeAgent(e.crowdIndex);
            e.crowdIndex = -1;
        }
    }
    if (e.crowdIndex < 0 && !Place(e, a)) {
        a.ClearMotion();
        return;
    }

    if (a.hasDestination_ && a.snapGeneration_ != Navigation::generation())
        a.SetDestination(a.destination_);
    const Request want = a.isStopped_                                      ? Request::Pin
                         : a.hasDestination_ && a.destinationPolygon_ != 0 ? Request::Move
                                                                           : Request::Hold;
    if (want != e.request || (want == Request::Move && a.destinationChanged_)) {
        if (want == Request::Move) {
            crowd_->requestMoveTarget(e.crowdIndex, a.destinationPolygon_, &a.destinationOnMesh_.x);
        } else {
            const float still[3] = {0, 0, 0};
            crowd_->requestMoveVelocity(e.crowdIndex, still);
        }
        e.request = want;
        e.remainingKnown = false;
    }
    a.destinationChanged_ = false;

    float maxSpeed = a.speed();
    if (want == Request::Pin) {
        dtCrowdAgent* ag = crowd_->getEditableAgent(e.crowdIndex);
        std::memset(ag->vel, 0, sizeof ag->vel);
        std::memset(ag->dvel, 0, sizeof ag->dvel);
        std::memset(ag->nvel, 0, sizeof ag->nvel);
        e.pinPosition = ToVector(ag->npos);
        e.pinPolygon = ag->corridor.getFirstPoly();
        maxSpeed = 0;
    } else if (want == Request::Move && e.remainingKnown) {
        // The speed from which `acceleration` brakes to rest in the distance left.
        const float left = e.remaining - a.stoppingDistance();
        maxSpeed =
            left <= kArrived ? 0 : std::min(maxSpeed, std::sqrt(2 * a.acceleration() * left));
    }
    dtCrowdAgentParams params;
    MakeParams(a, maxSpeed, params);
    crowd_->updateAgentParameters(e.crowdIndex, &params);
}

void NavigationSystem::Apply(Entry& e, NavMeshAgent& a, float dt) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(e.crowdIndex);
    if (e.request == Request::Pin) {
        // The others' push-apart moved it: a stopped agent keeps its place.
        ag->npos[0] = e.pinPosition.x;
        ag->npos[1] = e.pinPosition.y;
        ag->npos[2] = e.pinPosition.z;
        ag->corridor.reset(e.pinPolygon, ag->npos);
        std::memset(ag->vel, 0, sizeof ag->vel);
    }

    Transform& t = a.transform();
    t.position(ToVector(ag->npos) + Vector3(0, a.baseOffset(), 0));
    e.written = t.position();

    a.onNavMesh_ = ag->state == DT_CROWDAGENT_STATE_WALKING;
    const Vector3 velocity = a.onNavMesh_ ? ToVector(ag->vel) : Vector3(0);
    a.velocity_ = velocity;

    const float planar = std::hypot(velocity.x, velocity.z);
    if (planar > kTurnSpeed && a.angularSpeed() > 0) {
        const Vector3 f = t.forward();
        const float current = glm::degrees(std::atan2(f.x, f.z));
        const float heading = glm::degrees(std::atan2(velocity.x, velocity.z));
        const float step = a.angularSpeed() * dt;
        const float turn = std::clamp(std::remainder(heading - current, 360.0f), -step, step);
        t.rotation(AngleAxis(current + turn, kUp));
    }

    a.hasPath_ = false;
    a.pathPending_ = false;
    a.remainingDistance_ = 0;
    if (e.request != Request::Move) return;
    switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
            a.pathPending_ = true;
            a.remainingDistance_ = std::numeric_limits<float>::infinity();
            break;
        case DT_CROWDAGENT_TARGET_VALID: {
            a.hasPath_ = true;
            float along = 0;
            const float* from = ag->npos;
            for (int i = 0; i < ag->ncorners; ++i) {
                along += Distance2D(from, &ag->cornerVerts[3 * i]);
                from = &ag->cornerVerts[3 * i];
            }
            // No corner left means the end is under the agent's feet.
            e.remainingKnown =
                ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
            e.remaining = along;
            a.remainingDistance_ =
                e.remainingKnown ? along : std::numeric_limits<float>::infinity();
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
