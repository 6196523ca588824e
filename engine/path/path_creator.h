#pragma once
// The path component: a Bezier path through anchors, its sampled form, and the notice it
// gives whoever follows it when the path changes. Content files place one with its
// anchors (world positions, in order); code sets it through SetAnchors or bezierPath:
//
//   {"type": "PathCreator", "anchors": [[0, 0, 0], [4, 0, 2], [8, 0, 0]]}
//
//   int id = creator.pathUpdated.Add(this, [this] { OnPathChanged(); });
//   creator.SetAnchors(points);  // samples it again and calls every listener
//   creator.pathUpdated.Remove(id);
//
// The path lies in world space: moving the object that holds it moves nothing. Fewer than
// two anchors make a path of no length (none: the empty path at the origin; one: that
// point), which followers treat as a path already at its end. A content file with a
// single anchor is refused, since a path there is plainly unfinished.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/path/bezier_path.h"
#include "engine/path/vertex_path.h"
#include "engine/scene/component.h"

namespace engine {

// Listeners of a path's changes, called in the order added. A listener bound to an engine
// object that has been destroyed is skipped and dropped.
class PathChangeNotice {
  public:
    using Id = uint64_t;
    // `owner` may be nullptr for a listener bound to nothing.
    Id Add(const Handled* owner, std::function<void()> listener);
    // Unknown ids (and 0) change nothing. Safe inside a notice: a listener removed there is
    // not called.
    void Remove(Id id);
    void Raise();
    size_t count() const;

  private:
    struct Listener {
        Id id;
        HandleId owner;
        bool bound;
        std::function<void()> call;
    };
    std::vector<Listener> listeners_;
    Id next_ = 1;
    int raising_ = 0;
};

class PathCreator : public Component {
  public:
    // -- set by content --
    std::vector<Vector3> anchors;  ///< world positions the path runs through, in order
    PathSpace space = PathSpace::xyz;
    float maxStepLength = VertexPath::kDefaultStep;  ///< sampling, world units [Limit: > 0]

    // The path change notice.
    PathChangeNotice pathUpdated;

    const BezierPath& bezierPath() const { return bezier_; }
    // The sampled path followers move along; its length() is the path's length.
    const VertexPath& path() const { return vertex_; }

    // A smooth path through these anchors; `anchors` takes them. Samples and notifies.
    void SetAnchors(std::span<const Vector3> points);
    // The path as given; `anchors` takes its anchors. Samples and notifies.
    void bezierPath(BezierPath path);
    // Samples the path again from `anchors` (after changing them or the step in place)
    // and notifies.
    void TriggerPathUpdate();

    // Builds the path of the anchors content gave, without a notice (no one can listen
    // yet).
    void Awake() override;
    void Fields(FieldVisitor& v) override;

  private:
    void Sample();

    BezierPath bezier_;
    VertexPath vertex_;
};

}  // namespace engine
