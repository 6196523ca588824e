/*
 * Plays timed axis values or a callback on a clock that Sample starts at the first input step
 * after enabling, so a script begins at 0 however long the game has run.
 */
#include "engine/input/scripted_joystick.h"

#include "engine/core/time.h"
#include "engine/scene/fields.h"

namespace engine {

void JoystickKey::Fields(FieldVisitor& v) {
    v("time", time);
    v("axes", axes);
}

void ScriptedJoystick::Hold(float horizontal, float vertical) {
    // Sample asks the callback first, so one left set would hide the held key.
    script = nullptr;
    keys.assign(1, JoystickKey{0, {horizontal, vertical}});
}

void ScriptedJoystick::OnEnable() {
    Joystick::OnEnable();
    clockStarted_ = false;
}

Vector2 ScriptedJoystick::Sample() {
    if (!clockStarted_) {
        clockStarted_ = true;
        clockOrigin_ = Time::time();
    }
    seconds_ = static_cast<float>(Time::time() - clockOrigin_);
    if (script) return script(seconds_);
    const JoystickKey* current = nullptr;
    // With keys at 0, 2 and 2 and the clock at 3, >= picks the second 2.
    for (const JoystickKey& k : keys)
        if (k.time <= seconds_ && (!current || k.time >= current->time)) current = &k;
    return current ? current->axes : Vector2{0, 0};
}

void ScriptedJoystick::Fields(FieldVisitor& v) {
    v("keys", keys);
}

}  // namespace engine
