#include "engine/input/input_system.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/input/joystick.h"
#include "engine/ui/pointer.h"

namespace engine {

InputSystem& InputSystem::Get() {
    static InputSystem* system = new InputSystem();  // in the world's frame until exit
    return *system;
}

InputSystem::InputSystem() {
    joysticks_.reserve(8);
}

void InputSystem::Add(Joystick& joystick) {
    const Ref<Joystick> ref(joystick);
    if (std::find(joysticks_.begin(), joysticks_.end(), ref) == joysticks_.end())
        joysticks_.push_back(ref);
}

void InputSystem::Remove(Joystick& joystick) {
    const HandleId id = joystick.handleId();
    std::erase_if(joysticks_, [id](const Ref<Joystick>& r) { return r.id() == id || !r; });
}

void InputSystem::OnInput() {
    if (backend_) backend_->Poll();
    Input::ApplyQueued();
    MirrorPointer();
    std::erase_if(joysticks_, [](const Ref<Joystick>& r) { return !r; });
    // By index: a script may enable or disable joysticks while it is sampled.
    for (size_t i = 0; i < joysticks_.size(); ++i)
        if (Joystick* j = joysticks_[i].Get()) World::Guard(*j, "Sample", [j] { j->Refresh(); });
}

void InputSystem::MirrorPointer() {
    // Only a moved input pointer moves the UI's: a test or a headless run that placed it
    // keeps it where it put it.
    const Vector2 at = Input::pointerPosition();
    if (at != mirrored_) {
        mirrored_ = at;
        Pointer::position(at);
    }
    PointerPress press;
    press.held = Input::GetPointer();
    press.wentDown = Input::GetPointerDown();
    press.wentUp = Input::GetPointerUp();
    press.pressPosition = Input::pointerPressPosition();
    if (press.wentDown || press.wentUp) Pointer::position(at);
    Pointer::press(press);
}

void InputSystem::OnFixedStep(float) {
    Input::OnFixedStep();
}

}  // namespace engine
