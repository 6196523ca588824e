#pragma once
// Lays out a smooth path through its child objects, as a level is edited: SetPoints makes
// fresh "Point" children to drag into place, Build runs a path through wherever they
// stand. Tools and tests call both; nothing in a running level does.
//
// Build leaves the path component (a PathCreator, added when the object has none) with a
// path through the children's world positions in child order, then moves this object to
// the world origin while every child keeps its world position: paths lie in world space,
// and a builder at the origin makes the children's local positions read the same.

#include <cstdint>

#include "engine/core/handle.h"
#include "engine/path/path_creator.h"
#include "engine/scene/component.h"

class PathBuilder : public engine::Component {
  public:
    engine::Ref<engine::PathCreator> pathComponent;  ///< on this object; filled by Build
    int32_t points = 0;  ///< how many "Point" objects SetPoints makes; 2 or more for a path

    // Destroys every child now and makes `points` new ones named "Point" at the world
    // origin, each with a TargetPose marker. Fewer than two logs "Points less 2" in red;
    // none (or a negative count) makes nothing.
    void SetPoints();
    // The path through the children (see on top). Without children it logs "No point in
    // child" in red and still hands over the empty list: the path becomes the empty one.
    void Build();

    void Fields(engine::FieldVisitor& v) override;
};
