#pragma once
// A joystick that plays a script: a list of timed values, or a callback of the time. Its
// clock starts at 0 at the first input step after it is enabled (or restarted) and runs
// in scaled game time, so a paused game pauses the script and the same frames give the
// same values on every run.

#include <functional>
#include <vector>

#include "engine/input/joystick.h"

namespace engine {

// From `time` seconds on (until the next key's time), the stick reads `axes`.
struct JoystickKey {
    float time = 0;  // seconds on the script's clock. [Limit: >= 0]
    Vector2 axes{0, 0};

    void Fields(FieldVisitor& v);
};

class ScriptedJoystick : public Joystick {
  public:
    // In any order; before the earliest key the stick rests. Of keys with the same time,
    // the last listed wins.
    std::vector<JoystickKey> keys;
    // Set in code; when set it is asked instead of `keys`, with the clock's seconds.
    std::function<Vector2(float seconds)> script;

    // Holds one value from the next input step on (the script is replaced).
    void Hold(float horizontal, float vertical);
    // The clock back to 0 at the next input step.
    void Restart() { clockStarted_ = false; }
    // Seconds on the clock at the last input step.
    float seconds() const { return seconds_; }

    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

  protected:
    Vector2 Sample() override;

  private:
    bool clockStarted_ = false;
    double clockOrigin_ = 0;
    float seconds_ = 0;
};

}  // namespace engine
