#pragma once
// A graph node that waits: for one pause ("instruction": seconds of game time, the next
// frame, the next fixed step), for a sequence of pauses in turn ("enumerator"), or for a
// started routine to end ("coroutine"), then goes on at "exit". Which of the three it
// waits for is its `type`, and only that input exists.
//
//   {"id": "wait", "node": "YieldNode", "settings": {"type": "YieldInstruction"},
//    "inputs": {"instruction": 0.5}}
//
// The wait is a routine of the component running the graph, so it ends with that
// component or when its object is switched off, and the flow after it then never runs. It
// always lasts at least until the next frame, even for an empty sequence or a routine that
// has already ended: the flow never goes on inside the flow that entered, so a graph that
// loops back into the node waits a frame a turn instead of recursing.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/graph/node.h"
#include "engine/routine/routine.h"

namespace Korvel {

class YieldNode : public engine::graph::Node {
  public:
    enum class EnumeratorType : int32_t { YieldInstruction = 0, Enumerator = 1, Coroutine = 2 };

    EnumeratorType type = EnumeratorType::YieldInstruction;  // a setting

    engine::graph::ControlInput* enter = nullptr;      // "enter"
    engine::graph::ControlOutput* exit = nullptr;      // "exit"
    engine::graph::ValueInput* enumerator = nullptr;   // "enumerator", pause sequence (Enumerator)
    engine::graph::ValueInput* instruction = nullptr;  // "instruction", pause (YieldInstruction)
    engine::graph::ValueInput* coroutine = nullptr;    // "coroutine", routine (Coroutine)

    void Fields(engine::FieldVisitor& v) override;
    void Definition() override;

  private:
    engine::graph::ControlOutput* Enter(engine::graph::Flow& flow);
    engine::Routine WaitFor(engine::graph::PauseSequence pauses);
    engine::Routine WaitForEnd(engine::RoutineHandle routine);
};

}  // namespace Korvel

template <>
struct engine::EnumNames<Korvel::YieldNode::EnumeratorType> {
    static constexpr std::array<std::string_view, 3> names{"YieldInstruction", "Enumerator",
                                                           "Coroutine"};
};
