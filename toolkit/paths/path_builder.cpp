/*
 * Makes marker children and turns their positions into the anchors of a path. SetPoints and Build
 * are separate steps because new points all start in one place and have to be moved apart in
 * between. Build reads the positions afresh, so it can be run again after the children have moved.
 */
#include "toolkit/paths/path_builder.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/core/korvel_string_extensions.h"
#include "toolkit/rigs/target_pose.h"

using Korvel::KorvelStringExtensions;

void PathBuilder::SetPoints() {
    Korvel::KorvelExtensions::Clear(transform(), true);
    // The message does not end the method: with `points` at 1 one child is still made.
    if (points <= 1)
        engine::Log::Error(KorvelStringExtensions::AddColor("Points less 2", engine::Color::Red()));
    for (int32_t i = 0; i < points; ++i) {
        engine::GameObject& point = engine::World::Get().CreateObject("Point");
        point.transform().SetParent(&transform(), true);
        point.AddComponent<TargetPose>();
    }
}

void PathBuilder::Build() {
    engine::PathCreator& creator = Korvel::CommonKorvel::SetComponent<engine::PathCreator>(*this);
    pathComponent = &creator;
    engine::Transform& self = transform();
    if (self.childCount() == 0)
        engine::Log::Error(
            KorvelStringExtensions::AddColor("No point in child", engine::Color::Red()));
    std::vector<engine::Vector3> anchors;
    anchors.reserve(static_cast<size_t>(self.childCount()));
    for (int i = 0; i < self.childCount(); ++i) anchors.push_back(self.GetChild(i).position());
    creator.SetAnchors(anchors);
    // Moving this object carries its children along, so their positions are saved before and
    // written back after. With the builder at (5, 0, 0) and a child at (7, 0, 0), the move takes
    // the child to (2, 0, 0) and the loop returns it to (7, 0, 0).
    self.position({0, 0, 0});
    for (int i = 0; i < self.childCount(); ++i) self.GetChild(i).position(anchors[i]);
}

void PathBuilder::Fields(engine::FieldVisitor& v) {
    v("pathComponent", pathComponent);
    v("points", points);
}
