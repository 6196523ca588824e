#pragma once
// The page animations of the UI graphs: a panel faded, slid or scaled in or out.
//
//   DoPageFade   the CanvasGroup on `target` to opacity 1 (In) or 0 (Out)
//   DoPageMove   `target`'s local position to (0, 0, 0) (InOrOut true), or out of view by
//                the reference resolution of the CanvasScaler on its parent: Left (w, 0, 0),
//                Right (-w, 0, 0), Top (0, h, 0), Bottom (0, -h, 0)
//   DoPageScale  `target`'s scale, uniformly, to 1 (In) or 0 (Out)
//
// Ports, the same on each: "enter" -> "exit"; value inputs "target" (Transform, required),
// "immediately" (bool, true), "time" (float seconds, 0.25), and on DoPageMove "InOrOut"
// (bool, true). Settings: `type` and `ease` (Linear).
//
// No node sets a start value: each tween runs from the panel's current opacity, scale or
// position, so a graph that slides a panel in puts it out of view first (an out move with
// time 0, say).
//
// With `immediately` the flow goes on at "exit" at once, in the flow that entered, and only
// then; the tween runs out on its own. Without it the node waits, frame by frame on the
// graph's component, for the tween to be over (ended, or stopped by someone else: a flow
// must not hang on a panel whose tween another animation replaced) and goes on at "exit"
// in the routine step of the frame after. A graph that wants both "now" and "when done"
// uses two nodes.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/graph/node.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"

namespace engine {
class Transform;
}

namespace Korvel {

enum class FadeType : int32_t { In = 0, Out = 1 };
enum class MoveType : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// What the three page nodes share: the ports, the reads and the wait.
class PageAnimationNode : public engine::graph::Node {
  public:
    engine::Ease ease = engine::Ease::Linear;  // a setting

    engine::graph::ControlInput* enter = nullptr;      // "enter"
    engine::graph::ControlOutput* exit = nullptr;      // "exit"
    engine::graph::ValueInput* target = nullptr;       // "target", Transform, no default
    engine::graph::ValueInput* immediately = nullptr;  // "immediately", bool, default true
    engine::graph::ValueInput* time = nullptr;         // "time", float seconds, default 0.25

    void Definition() override;

  protected:
    // The node's tween on `page` to its end over `seconds`, ease not yet set. Throws
    // GraphError when the page lacks what the tween needs.
    virtual engine::Tween Animate(engine::graph::Flow& flow, engine::Transform& page,
                                  float seconds) = 0;
    // Ports a node adds between "immediately" and "time".
    virtual void DefineMore() {}

  private:
    engine::graph::ControlOutput* Enter(engine::graph::Flow& flow);
    engine::Routine WaitFor(engine::Tween tween);
};

class DoPageFade : public PageAnimationNode {
  public:
    FadeType type = FadeType::In;  // a setting

    void Fields(engine::FieldVisitor& v) override;

  protected:
    engine::Tween Animate(engine::graph::Flow& flow, engine::Transform& page,
                          float seconds) override;
};

class DoPageMove : public PageAnimationNode {
  public:
    MoveType type = MoveType::Left;                // a setting
    engine::graph::ValueInput* InOrOut = nullptr;  // "InOrOut", bool, default true: in

    void Fields(engine::FieldVisitor& v) override;

  protected:
    engine::Tween Animate(engine::graph::Flow& flow, engine::Transform& page,
                          float seconds) override;
    void DefineMore() override;
};

class DoPageScale : public PageAnimationNode {
  public:
    FadeType type = FadeType::In;  // a setting

    void Fields(engine::FieldVisitor& v) override;

  protected:
    engine::Tween Animate(engine::graph::Flow& flow, engine::Transform& page,
                          float seconds) override;
};

}  // namespace Korvel

template <>
struct engine::EnumNames<Korvel::FadeType> {
    static constexpr std::array<std::string_view, 2> names{"In", "Out"};
};

template <>
struct engine::EnumNames<Korvel::MoveType> {
    static constexpr std::array<std::string_view, 4> names{"Left", "Right", "Top", "Bottom"};
};
