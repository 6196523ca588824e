#pragma once
// The player's guy played by the machine, as a person would play it: through the input
// manager, by a scripted joystick that it pushes every frame. While the guy is Idle it
// walks to the nearest fainted guy (touching it picks it up) or, with none lying about, to
// the nearest standing rival, and waits beside it for the radar to lock on; while it drags
// (the input manager walks it backwards) it heads for the nearest score hole and stops
// inside it until the hole delivers; in any other state the stick rests.
//
// It lives on an object that survives scene loads, with its joystick beside it; after each
// load, Attach points the new scene's input manager at that joystick.

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class ScriptedJoystick;
}

namespace app {

class Autopilot : public engine::Component {
  public:
    // Distance from a standing rival at which the guy stops and lets its radar lock on.
    float standOff = 1.0f;  ///< units [Limit: >= 0]

    // The input manager of the scene reads this autopilot's joystick from now on.
    void Attach();
    // The stick's axes for this frame: the way to go, turned into the camera's frame.
    engine::Vector2 Steer() const;

    void Awake() override;

  private:
    // The world direction (X, Z) to walk along; its length is the stick's deflection.
    engine::Vector2 Heading() const;

    engine::Ref<engine::ScriptedJoystick> stick_;
};

}  // namespace app
