#pragma once
// The movement a character is asked for, as a record on its object. Writers (the input
// manager on the player's character, a game's own logic on the others) fill it in whenever they
// like; the ThirdPersonController on the same object reads it every frame. Nothing here
// decays or resets: a record nobody writes keeps its last values, so a character whose input is
// paused carries on with the move it was last given.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class MovementInput : public Component {
  public:
    // Planar direction in world axes: x is world X, y is world Z. Its length is the share
    // of full speed (a half-pushed stick walks at half speed); longer than 1 counts as 1.
    Vector2 move{0, 0};
    // Set by a writer to ask for one jump; the controller clears it when it takes it (on
    // the ground) or turns it down (in the air).
    bool jump = false;
    // Run at the controller's sprint speed instead of its move speed.
    bool sprint = false;
    // Face away from the movement and play the locomotion backwards.
    bool walkBackward = false;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
