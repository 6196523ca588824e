#pragma once
// Two small drivers that feed a character motor's controller (EasyCharacterMove) its
// intent every fixed step:
//
//   EasyCharacterController       the scene's one joystick driver: moves whichever
//                                 character is "the character" along the stick, turned
//                                 by the main camera's heading
//   EasyCharacterTargetControler  walks one character straight towards a target and
//                                 stops it within closeDistance
//
// Changing either's character points the camera at the new one through the hub's
// CameraLookAt; clearing it sends the old one a zero input, so it stops.

#include "engine/core/handle.h"
#include "engine/input/joystick.h"
#include "engine/scene/component.h"
#include "toolkit/core/singleton.h"
#include "toolkit/movement/easy_character_move.h"

namespace Korvel {

class EasyCharacterController : public Singleton<EasyCharacterController> {
  public:
    engine::Ref<EasyCharacterMove> characterMove;
    engine::Ref<engine::Joystick> joystick;

    EasyCharacterMove* Character() const { return characterMove.Get(); }
    void Character(EasyCharacterMove* value) { ChangeCharacter(value); }
    void ChangeCharacter(EasyCharacterMove* value);
    // The stick (or, when joy is false, a zero input) as one PlayerCharacterInputs.
    void HandleCharacterInput(bool joy);

    void Fields(engine::FieldVisitor& v) override;
    void FixedUpdate() override;
};

class EasyCharacterTargetControler : public engine::Component {
  public:
    float closeDistance = 0.1f;  ///< planar, m: nearer than this it is sent a zero input
    engine::Ref<EasyCharacterMove> characterMove;
    engine::Ref<engine::Transform> playerBody;  // not read
    engine::Ref<engine::Transform> target;

    EasyCharacterMove* Character() const { return characterMove.Get(); }
    void Character(EasyCharacterMove* value) { ChangeCharacter(value); }
    void ChangeCharacter(EasyCharacterMove* value);
    // Full input straight towards the target (or zero when joy is false, or when close).
    void HandleCharacterInput(bool joy);

    void Fields(engine::FieldVisitor& v) override;
    void FixedUpdate() override;
};

}  // namespace Korvel
