#pragma once
// The graph side of the event hub:
//
//   EventMangerUnitBool         event node on the hook EventNames::EventMangerUnitBool;
//                               the raised bool on "result"
//   EventManagerBoolUnits       raises a bool hub event (or GameNext, GameLevelUp) from a flow
//   EventManagerTransformUnits  raises a transform hub event from a flow
//
// Both raising nodes go on at "outputTrigger" once every listener has returned, also when
// `type` names no event (then nothing is raised).

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/graph/node.h"
#include "toolkit/core/event_manager.h"

namespace Korvel {

class EventMangerUnitBool : public engine::graph::HookEventNode {
  public:
    engine::graph::ValueOutput* result = nullptr;  // "result", bool

    void Definition() override;
    std::string_view HookName() const override { return EventNames::EventMangerUnitBool; }
    bool Register() const override { return true; }
    void Receive(const engine::graph::Value& value) override;
};

class EventManagerBoolUnits : public engine::graph::Node {
  public:
    enum class EventManagerType : int32_t {
        GameType = 0,
        GameNext = 1,
        GamePause = 2,
        GameLevelUp = 3,
        PlayerDeath = 4
    };

    EventManagerType type = EventManagerType::GameType;     // a setting
    engine::graph::ControlInput* inputTrigger = nullptr;    // "inputTrigger"
    engine::graph::ValueInput* myValue = nullptr;           // "myValue", bool, default true
    engine::graph::ControlOutput* outputTrigger = nullptr;  // "outputTrigger"

    void Fields(engine::FieldVisitor& v) override;
    void Definition() override;

  private:
    engine::graph::ControlOutput* Raise(engine::graph::Flow& flow);
};

class EventManagerTransformUnits : public engine::graph::Node {
  public:
    enum class EventManagerType : int32_t { EnemyDeath = 0, EnemyInfo = 1, PlayerInfo = 2 };

    EventManagerType type = EventManagerType::EnemyDeath;   // a setting
    engine::graph::ControlInput* inputTrigger = nullptr;    // "inputTrigger"
    engine::graph::ValueInput* myValue = nullptr;           // "myValue", Transform, no default
    engine::graph::ControlOutput* outputTrigger = nullptr;  // "outputTrigger"

    void Fields(engine::FieldVisitor& v) override;
    void Definition() override;

  private:
    engine::graph::ControlOutput* Raise(engine::graph::Flow& flow);
};

// The three nodes, by their class names. Needs engine::RegisterGraphTypes for the rest.
void RegisterEventGraphNodes();

}  // namespace Korvel

template <>
struct engine::EnumNames<Korvel::EventManagerBoolUnits::EventManagerType> {
    static constexpr std::array<std::string_view, 5> names{"GameType", "GameNext", "GamePause",
                                                           "GameLevelUp", "PlayerDeath"};
};

template <>
struct engine::EnumNames<Korvel::EventManagerTransformUnits::EventManagerType> {
    static constexpr std::array<std::string_view, 3> names{"EnemyDeath", "EnemyInfo", "PlayerInfo"};
};
