/*
 * Advances a distance along a path each frame and places the object there, while the pool's hooks
 * open and close each use. OnObjectUsing subscribes to the path's change notice; OnObjectRecycle
 * and OnDestroy end the subscription. `distanceTravelled` ties the parts together: Update adds to
 * it, OnPathChanged recomputes it from where the object stands, and recycling zeroes it.
 */
#include "toolkit/paths/path_new_follower.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/korvel_string_extensions.h"

void PathNewFollower::Update() {
    engine::PathCreator* creator = pathComponent.Get();
    if (!creator || !run) return;
    // The sum is neither wrapped nor clamped here; the end rule passed to the lookups below deals
    // with distances past the end. At speed 5 a frame of 0.02 s adds 0.1 units.
    distanceTravelled += speed * engine::Time::deltaTime();
    const engine::VertexPath& path = creator->path();
    transform().SetPositionAndRotation(
        path.GetPointAtDistance(distanceTravelled, endOfPathInstruction),
        path.GetRotationAtDistance(distanceTravelled, endOfPathInstruction));
    // Tested after the move, so the object has been placed for this distance before OnStop runs.
    // On a path of length 10, a step from 9.95 to 10.05 counts as the end.
    if (distanceTravelled >= path.length() &&
        endOfPathInstruction == engine::EndOfPathInstruction::Stop)
        OnStop();
}

void PathNewFollower::OnStop() {
    if (callback) {
        callback();
        return;
    }
    Korvel::DictPool* pool = Korvel::DictPool::instance.Get();
    if (!pool) {
        run = false;
        engine::Log::Error("\"" + gameObject().Path() + "\" reached the end of its path with " +
                           Korvel::KorvelStringExtensions::AddColor("no pool to go back to",
                                                                    engine::Color::Red()) +
                           "; it stops there");
        return;
    }
    pool->Destroy(gameObject());
}

void PathNewFollower::OnPathChanged() {
    if (engine::PathCreator* creator = pathComponent.Get())
        distanceTravelled = creator->path().GetClosestDistanceAlongPath(transform().position());
}

void PathNewFollower::OnObjectUsing() {
    engine::PathCreator* creator = pathComponent.Get();
    if (!creator) return;
    // Handed out again without having been given back: one subscription is enough.
    if (subscription_ && heard_.Get() == creator) return;
    // subscription_ has room for one id, so the old path's subscription must go before the new one
    // is stored.
    Unsubscribe();
    heard_ = creator;
    subscription_ = creator->pathUpdated.Add(this, [this] { OnPathChanged(); });
}

void PathNewFollower::OnObjectRecycle() {
    distanceTravelled = 0;
    transform().SetPositionAndRotation({0, 0, 0}, engine::Quaternion(1, 0, 0, 0));
    Unsubscribe();
    pathComponent = nullptr;
    run = false;
}

void PathNewFollower::OnDestroy() {
    // The listener captures a raw `this`, so a subscription left behind would let a later path
    // change call into a destroyed component.
    Unsubscribe();
}

void PathNewFollower::Unsubscribe() {
    // The notice of the path subscribed to, which need not be the one set now.
    if (engine::PathCreator* creator = heard_.Get()) creator->pathUpdated.Remove(subscription_);
    // Cleared together with the id: OnObjectUsing takes a non-zero id and a matching heard_ to
    // mean it is already subscribed.
    heard_ = nullptr;
    subscription_ = 0;
}

void PathNewFollower::Fields(engine::FieldVisitor& v) {
    v("pathComponent", pathComponent);
    v("endOfPathInstruction", endOfPathInstruction);
    v("speed", speed);
    v("run", run);
    v("distanceTravelled", distanceTravelled);
}
