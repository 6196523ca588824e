#pragma once
// BodyInteractionPose: where a character's hands and feet go for one pose (a carrier's
// drag grip), as a left and a right interaction of the engine's interaction system for
// each pair, and the one call that makes the body reach for them.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/rig/full_body_ik.h"
#include "engine/scene/component.h"

namespace engine {
class InteractionObject;
class InteractionSystem;
class InteractionTarget;
class Transform;
}  // namespace engine

namespace Korvel {

enum class SidePart : int32_t { All = 0, Left = 1, Right = 2 };

// One pair of ends of the body: what each of the two effectors reaches for.
struct BodyInteractionSide {
    engine::Ref<engine::Transform> left;                // the left target's transform
    engine::Ref<engine::InteractionObject> leftObj;     // what the left effector reaches for
    engine::Ref<engine::InteractionTarget> leftTarget;  // its pose data; nothing reads it
    engine::BipedEffector leftEffector = engine::BipedEffector::LeftHand;
    engine::Ref<engine::Transform> right;
    engine::Ref<engine::InteractionObject> rightObj;
    engine::Ref<engine::InteractionTarget> rightTarget;
    engine::BipedEffector rightEffector = engine::BipedEffector::RightHand;

    void Fields(engine::FieldVisitor& v);
};

class BodyInteractionPose : public engine::Component {
  public:
    engine::Ref<engine::Transform> headTarget;  // nothing reads it
    // The effectors default to the matching hands and feet.
    BodyInteractionSide handsTarget{{}, {}, {}, engine::BipedEffector::LeftHand,
                                    {}, {}, {}, engine::BipedEffector::RightHand};
    BodyInteractionSide feetTarget{{}, {}, {}, engine::BipedEffector::LeftFoot,
                                   {}, {}, {}, engine::BipedEffector::RightFoot};

    // Stops every interaction of `system`, then starts the hands of `part` with
    // `interrupt`. With All both are started even when the first fails, and the result is
    // true only when both started; Left or Right gives that one's result; any other value
    // gives false. A missing object fails its start; a missing system throws
    // std::invalid_argument.
    bool RunHands(SidePart part, engine::InteractionSystem* system, bool interrupt);
    // The same for the feet, without stopping anything first.
    bool RunFeet(SidePart part, engine::InteractionSystem* system, bool interrupt);

    void Fields(engine::FieldVisitor& v) override;

  private:
    static bool Run(const BodyInteractionSide& side, SidePart part,
                    engine::InteractionSystem* system, bool interrupt);
};

}  // namespace Korvel

template <>
struct engine::EnumNames<Korvel::SidePart> {
    static constexpr std::array<std::string_view, 3> names{"All", "Left", "Right"};
};
