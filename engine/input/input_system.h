#pragma once
// The input module's part in the frame. At the input step (the first thing a frame does
// after posted main-thread work) it asks the backend for the events since the last frame,
// applies them to Input, mirrors Input's pointer into the UI's (engine::Pointer: where it
// is, and its button's presses), then samples every enabled joystick, so that the fixed
// steps and updates of the frame all read the same axes. Inside each fixed step it lets Input
// retire the presses that step has seen.
//
// A window backend registers with SetBackend, and a headless run needs none (tests and
// scripts queue events on Input, or drive a ScriptedJoystick).

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/world.h"

namespace engine {

class Joystick;

// What the window layer implements: queue on Input whatever happened since the last call.
class InputBackend {
  public:
    virtual ~InputBackend() = default;
    virtual void Poll() = 0;
};

class InputSystem final : public FrameSystem {
  public:
    static InputSystem& Get();

    // Not owned; nullptr for none.
    void SetBackend(InputBackend* backend) { backend_ = backend; }
    InputBackend* backend() const { return backend_; }

    // Joysticks call these from their OnEnable and OnDisable.
    void Add(Joystick& joystick);
    void Remove(Joystick& joystick);

    void OnInput() override;
    void OnFixedStep(float fixedDeltaTime) override;
    std::string_view systemName() const override { return "input"; }

    // Forgets every joystick (part of engine::ResetEngine); the backend stays, as the
    // window that plugged it in does.
    void Reset() {
        joysticks_.clear();
        mirrored_ = {0, 0};
    }

  private:
    InputSystem();
    void MirrorPointer();

    InputBackend* backend_ = nullptr;
    // References: World::Reset destroys objects without their hooks.
    std::vector<Ref<Joystick>> joysticks_;
    Vector2 mirrored_{0, 0};  // Input's pointer position last given to the UI's
};

}  // namespace engine
