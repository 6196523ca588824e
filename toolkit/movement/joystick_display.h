#pragma once
// Shows or hides the joystick's graphics, and a note beside them, from a HUD toggle. Hiding
// only makes the graphics transparent: the joystick keeps working.
//
// The three references are wired by scene names, as the HUD is laid out: under the object
// "UIMap" (else "UIMapNew"), the toggle on "ToggleJoystickAndNote", the object "Note", and
// every active image on or under "Dynamic Joystick"/"Background".

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Image;
class Toggle;
}  // namespace engine

namespace Korvel {

class JoystickDisplay : public engine::Component {
  public:
    engine::Ref<engine::Toggle> toggle;
    std::vector<engine::Ref<engine::Image>> hides;  // the joystick's graphics
    engine::Ref<engine::GameObject> note;           // shown together with the joystick

    // The wiring by names above. Without "UIMap" or "UIMapNew" it wires nothing; with one,
    // it also makes the toggle's object active.
    void Wire();

    // Wires by names when the scene set none of the three.
    void Awake() override;
    // From here on, ChangeOpen hears the toggle.
    void Start() override;

    // Opaque white graphics and the note shown, or transparent graphics and the note hidden.
    void ChangeOpen(bool value);

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
