#pragma once
// Which of the scene's pages shows, and the keys that press its button: the window's part
// of the screens, until the pages' graphs fade them themselves. The start page shows until
// a match runs, the HUD while it runs, the result page once the result view has filled it;
// a page fades in and out in a quarter of a second of real time, and a hidden one takes
// no pointer and no key. Enter, Space, the gamepad's A or Start press the button of the page
// on screen ("Tap to start", "Next"), as a click does.
//
// It changes nothing but the pages' canvas groups, and presses only what a player could.

#include <string_view>

#include "engine/scene/world.h"

namespace app {

class Screens final : public engine::FrameSystem {
  public:
    // False while an autopilot plays: the keys then press nothing.
    bool keysPress = true;

    // In the systems' update step, so the UI's layout later in the frame draws the pages as
    // they are now.
    void OnUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "screens"; }
};

}  // namespace app
