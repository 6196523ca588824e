/*
 * Turns a graph step into a routine. Definition creates the one value input that the type calls
 * for, Enter reads it and starts a routine on the host component, and that routine calls Continue
 * on the exit. Enter chooses by which input pointer is set, not by the type, so Definition has to
 * run first.
 */
#include "toolkit/hud/yield_node.h"

#include <utility>

#include "engine/graph/value.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"

namespace Korvel {

using engine::graph::ControlOutput;
using engine::graph::Flow;
using engine::graph::GraphError;
using engine::graph::PauseInstruction;
using engine::graph::PauseSequence;

void YieldNode::Fields(engine::FieldVisitor& v) {
    v("type", type);
}

void YieldNode::Definition() {
    enter = &AddControlInput("enter", &YieldNode::Enter);
    exit = &AddControlOutput("exit");
    // A value outside the three adds no value input, and Enter then throws.
    switch (type) {
        case EnumeratorType::YieldInstruction:
            instruction = &AddValueInput<PauseInstruction>("instruction");
            break;
        case EnumeratorType::Enumerator:
            enumerator = &AddValueInput<PauseSequence>("enumerator");
            break;
        case EnumeratorType::Coroutine:
            coroutine = &AddValueInput<engine::RoutineHandle>("coroutine");
            break;
    }
    LeadsTo(*enter, *exit);
}

ControlOutput* YieldNode::Enter(Flow& flow) {
    // Read now: the wait runs outside any flow, and what it waits for is what the graph
    // held when the node was entered.
    engine::Routine wait;
    if (instruction) {
        // A single pause becomes a sequence of one, so both kinds share WaitFor.
        wait = WaitFor(PauseSequence{{flow.Read<PauseInstruction>(*instruction)}});
    } else if (enumerator) {
        wait = WaitFor(flow.Read<PauseSequence>(*enumerator));
    } else if (coroutine) {
        wait = WaitForEnd(flow.Read<engine::RoutineHandle>(*coroutine));
    } else {
        throw GraphError("its type names nothing to wait for");
    }
    engine::Component* owner = host();
    if (!owner) throw GraphError("it waits, and its graph runs on no component");
    owner->StartCoroutine(std::move(wait), typeName());
    return nullptr;
}

// Taken by value so that the coroutine's frame owns the list after Enter has returned. Pauses add
// up: 0.5 s followed by NextFrame goes on one frame after the half second.
engine::Routine YieldNode::WaitFor(PauseSequence pauses) {
    if (pauses.pauses.empty()) co_await engine::WaitForNextFrame{};
    for (const PauseInstruction& p : pauses.pauses) {
        switch (p.kind) {
            case PauseInstruction::Kind::Seconds:
                co_await engine::WaitForSeconds{p.seconds};
                break;
            case PauseInstruction::Kind::NextFrame:
                co_await engine::WaitForNextFrame{};
                break;
            case PauseInstruction::Kind::FixedStep:
                co_await engine::WaitForFixedStep{};
                break;
        }
    }
    Continue(*exit);
}

engine::Routine YieldNode::WaitForEnd(engine::RoutineHandle routine) {
    // Waits before the first test, so even a finished routine costs one frame.
    do {
        co_await engine::WaitForNextFrame{};
    } while (engine::RoutineScheduler::Get().IsRunning(routine));
    Continue(*exit);
}

}  // namespace Korvel
