#pragma once
// Joysticks: two axes in [-1, 1] (horizontal: +1 right; vertical: +1 up, or forward),
// sampled once a frame at the input step and read by anything in that frame.
//
//   Joystick          the axes every reader sees; a disabled joystick reads (0, 0)
//   OnScreenJoystick  the player's stick: a drag anywhere on the screen, the WASD and
//                     arrow keys, and the gamepad's left stick, the largest deflection
//                     winning
//   ScriptedJoystick  timed values or a callback, for headless runs and tests
//                     (scripted_joystick.h)

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Joystick : public Component {
  public:
    float Horizontal() const { return axes_.x; }
    float Vertical() const { return axes_.y; }
    Vector2 Direction() const { return axes_; }

    // Deriving classes that override these call them first.
    void OnEnable() override;
    void OnDisable() override;

  protected:
    // The axes for this frame, at its input step. Each is clamped to [-1, 1] afterwards.
    virtual Vector2 Sample() = 0;

  private:
    friend class InputSystem;
    void Refresh();

    Vector2 axes_{0, 0};
};

// What a HUD draws of the floating stick: its base and its knob, in screen pixels with the
// origin at the bottom-left corner. Nothing to draw while no drag of the stick is under way.
struct JoystickVisual {
    bool shown = false;
    Vector2 center{0, 0};  // where the press landed: the base's centre
    Vector2 knob{0, 0};    // the pointer, held within `radius` of the centre
    float radius = 0;      // the base's radius: full deflection
};

// The floating stick of phone games: a press anywhere sets the centre, dragging up to
// `radius` pixels away gives full deflection in that direction (beyond it the stick stays
// at full deflection), and the release returns it to rest. A press that lands on a UI
// element taking pointer hits (a button, a toggle) belongs to that element: the stick
// ignores it until it ends. The keys give full deflection (a diagonal is the unit
// diagonal, not (1, 1)); the gamepad's left stick is read through a radial dead zone. Where
// several are in use at once, the one deflected furthest wins, so a resting stick never
// dampens a held key.
class OnScreenJoystick : public Joystick {
  public:
    // Pixels from the centre to full deflection. [Limit: > 0]
    float radius = 100;
    // Fraction of the gamepad stick's travel that reads as rest; the rest of the travel
    // is stretched to cover 0..1. [Limit: 0 <= deadZone < 1]
    float gamepadDeadZone = 0.2f;

    // Whether a drag of the stick is under way (as of the last input step), and where it
    // began (screen pixels).
    bool dragging() const;
    Vector2 center() const;
    JoystickVisual Visual() const;

    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

  protected:
    Vector2 Sample() override;

  private:
    // The press under way, judged once: whether it is the stick's or the UI's.
    bool pressJudged_ = false;
    bool pressOnUi_ = false;
    bool dragging_ = false;
};

}  // namespace engine
