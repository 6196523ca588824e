#pragma once
// The human player's movement from the on-screen joystick. Every fixed step it reads the
// joystick's two axes, turns them into a world direction relative to the main camera's
// heading, and writes that into whichever movement input the player's guy uses: the
// movement record its third-person controller reads (ThirdPerson), or the character
// motor's controller (Easy). One per scene, reached through Instance().
//
// The match points it at the player's guy (SetTarget); the player's states own Pause and
// MoveForwardBack, which the manager only reads. A missing joystick, target or motor is
// skipped, not treated as a resting stick: nothing is written in its place, so the record
// keeps its last values (in mode ThirdPerson the Space key still asks for a jump without a
// joystick).

#include <array>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "toolkit/core/singleton.h"

namespace engine {
class Joystick;
class MovementInput;
class Camera;
}  // namespace engine

namespace Korvel {

class EasyCharacterMove;

enum class PlayerCharacterInputSystemType { Empty = 0, Easy = 1, ThirdPerson = 2 };

class PlayerCharacterInputManager : public Singleton<PlayerCharacterInputManager> {
  public:
    PlayerCharacterInputSystemType type = PlayerCharacterInputSystemType::Empty;
    // Walk backwards: copied into every input written.
    bool MoveForwardBack = false;
    // While set, nothing is read or written.
    bool Pause = false;
    engine::Ref<engine::Joystick> joystick;
    // The record on the player's guy; set by SetTarget.
    engine::Ref<engine::MovementInput> target;
    // The motor's controller driven in mode Easy.
    engine::Ref<EasyCharacterMove> targetMove;

    // `target` becomes the record on t's own object, else the first one on t's active
    // descendants (depth first, in child order), else none. nullptr clears it.
    void SetTarget(engine::Transform* t);
    // Asks `target` for one jump, for an on-screen jump button.
    void Jump();
    // The joystick into `target`, relative to the cached main camera: move vector and
    // walk-backward flag; the jump flag is left alone.
    void Send();
    // The joystick (or, when `joy` is false, a resting stick) into `targetMove`, relative
    // to the main camera looked up afresh.
    void HandleCharacterInput(bool joy);

    void FixedUpdate() override;
    void Fields(engine::FieldVisitor& v) override;

    // The stick (h right, v up) turned by the heading `yawDegrees` about the vertical axis:
    // the world (X, Z) to move along. Its length is the stick's.
    static engine::Vector2 CameraRelative(float h, float v, float yawDegrees);
    // A camera's heading in degrees; 0 (the world's axes) without a camera.
    static float Heading(const engine::Camera* camera);
};

}  // namespace Korvel

template <>
struct engine::EnumNames<Korvel::PlayerCharacterInputSystemType> {
    static constexpr std::array<std::string_view, 3> names{"Empty", "Easy", "ThirdPerson"};
};
