#pragma once
// Which of the scene's pages a player can use, and the keys that press its button. The
// pages' graphs fade and slide them; the page on screen is the one its graph has brought in
// furthest (the most opaque group of an active page, at least half opaque), and only it
// takes the pointer, so a page fading out cannot be clicked through the one fading in.
// Enter, Space, the gamepad's A or Start press the button of that page ("Tap to start",
// "Next"), as a click does.
//
// It changes nothing but the pages' groups' interactable and raycast flags, and presses
// only what a player could.

#include <string_view>

#include "engine/scene/world.h"

namespace app {

class Screens final : public engine::FrameSystem {
  public:
    // False while an autopilot plays: the keys then press nothing.
    bool keysPress = true;

    // In the systems' update step, so the UI's layout later in the frame sees the flags as
    // they are now.
    void OnUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "screens"; }
};

}  // namespace app
