#pragma once
// Moves a pooled object along a path at a constant speed, facing along it, and at the end
// of a Stop path runs its callback or gives itself back to the scene's pool.
//
// Whoever takes it from the pool sets its path (before taking it, for the change notice
// to be heard), its end rule and speed, a callback if wanted, and `run`:
//
//   GameObject& o = DictPool::instance->Create(riderTemplate);
//   auto* rider = o.GetComponent<PathNewFollower>();
//   rider->pathComponent = rail;  // (set on the template, it is heard from the start)
//   rider->run = true;
//
// Each frame, while it has a path and runs: the distance grows by speed x dt, the object
// is put at the path's point and rotation there under the end rule, and a Stop path whose
// end has been reached calls OnStop. `run` stays true, so that repeats every frame until
// the callback changes something or the object goes back to the pool (which stops it).
// Loop and Reverse paths never end.
//
// When its path changes, the follower carries on from the new path's point nearest to
// where it stands, instead of jumping to its old distance along a different curve.

#include <functional>

#include "engine/core/handle.h"
#include "engine/path/path_creator.h"
#include "engine/path/vertex_path.h"
#include "engine/scene/component.h"
#include "toolkit/core/dict_pool.h"

class PathNewFollower : public engine::Component, public Korvel::IEasyPool {
  public:
    engine::Ref<engine::PathCreator> pathComponent;  ///< the path followed; none: stands still
    engine::EndOfPathInstruction endOfPathInstruction = engine::EndOfPathInstruction::Loop;
    float speed = 5;   ///< along the path, units per second (negative: backwards)
    bool run = false;  ///< moves only while true
    // Runs at the end of a Stop path instead of going back to the pool. Code sets it; a
    // content file cannot.
    std::function<void()> callback;
    float distanceTravelled = 0;  ///< along the path, units

    void Update() override;

    // The end of a Stop path: the callback, or back to the pool. Without a pool in the
    // scene it logs why and stops running, rather than failing again every frame.
    void OnStop();
    // The path changed: carry on from its distance nearest the object.
    void OnPathChanged();

    // The pool's hooks: handed out (hears its path's changes), given back (at the origin
    // without rotation, distance 0, no path, stopped).
    void OnObjectUsing() override;
    void OnObjectRecycle() override;

    void OnDestroy() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    void Unsubscribe();

    engine::Ref<engine::PathCreator> heard_;  // whose notice the subscription is on
    engine::PathChangeNotice::Id subscription_ = 0;
};
