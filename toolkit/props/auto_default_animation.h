#pragma once
// Sets one animator parameter shortly after the first frame: `waitTime` seconds of game
// time later (a routine over frames, on a shared wait), the trigger `aniName` is set, or
// the bool, integer or float parameter of that name takes its value, by `type`.
//
// Its field "type" has the name of a component entry's own key, so a content file gives
// its fields inside "fields":
//
//   {"type": "AutoDefaultAnimation", "fields": {"type": "Int", "aniName": "Pose", "valueInt": 2}}

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"

enum class AnimationType : int32_t { Trigger = 0, Bool = 1, Int = 2, Float = 3 };

template <>
struct engine::EnumNames<AnimationType> {
    static constexpr std::array<std::string_view, 4> names{"Trigger", "Bool", "Int", "Float"};
};

class AutoDefaultAnimation : public engine::Component {
  public:
    engine::Ref<engine::Animator> ani;  ///< whose parameter; OnValidate fills it when empty
    float waitTime = 0.4f;              ///< after the first frame, s [Limit: >= 0]
    AnimationType type = AnimationType::Trigger;
    std::string aniName;  ///< the parameter's name
    bool valueBool = true;
    int32_t valueInt = 0;
    float valueFloat = 0;

    // The editor's wiring (tools and tests call it): the animator on this object when
    // `ani` is empty.
    void OnValidate();

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    engine::Routine SetLater();
};
