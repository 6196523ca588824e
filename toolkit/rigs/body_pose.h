#pragma once
// BodyPose: plain target transforms for a character's head, hands and feet, set by
// content. Nothing reads them, and its wiring step and CreateTargets do nothing.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Transform;
}

namespace Korvel {

struct BodySide {
    engine::Ref<engine::Transform> left;
    engine::Ref<engine::Transform> right;

    void Fields(engine::FieldVisitor& v);
};

class BodyPose : public engine::Component {
  public:
    engine::Ref<engine::Transform> headTarget;
    BodySide handsTarget;
    BodySide footsTarget;

    // The editor's wiring step.
    void OnValidate() {}
    void CreateTargets() {}

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
