#pragma once
// The pause menu, drawn by the engine's UI over the scene's pages: Resume, Restart match,
// a volume slider, a mute toggle and Quit on a panel over a dimmed screen that takes every
// press, so nothing under it (a page's button, the joystick) hears the pointer while the
// game is paused. It is a canvas of its own, made in code at the top of the scene the first
// time it is shown there (a scene loaded since has none) and switched off when hidden.
//
// The slider and the toggle are the preferences "volume" and "mute" (engine/audio/audio.h),
// set as they move and shown as stored each time the menu is shown and while it is (M
// mutes while paused too). The pointer clicks and drags; the keys and the gamepad move a
// highlight up and down (arrows, W and S, the d-pad), Left and Right move the volume by a
// tenth or flip the mute, Enter, Space or A press what is highlighted, and the gamepad's B
// resumes.
//
//   app::PauseMenu menu;
//   menu.Show(true);
//   ... a frame ...
//   switch (menu.TakeAction()) { case app::PauseAction::Resume: ... }

#include <cstdint>
#include <optional>

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"

union SDL_Event;

namespace engine {
class Slider;
class Toggle;
class RectTransform;
}  // namespace engine

namespace app {

enum class PauseAction { None, Resume, Restart, Quit };

// The menu's top object, and the names of its items under it ("PauseMenu/Panel/Resume").
inline constexpr const char* kPauseMenu = "PauseMenu";

enum class MenuKey { Up, Down, Left, Right, Submit, Back };

// The menu's key of a key or gamepad button pressed (Alt+Enter is fullscreen's, not Enter).
std::optional<MenuKey> MenuKeyOf(const SDL_Event& e);
// Whether the event is the pointer's (the mouse, a finger), which reaches the menu as it
// reaches the scene's UI.
bool IsPointerEvent(const SDL_Event& e);

class PauseMenu {
  public:
    PauseMenu() = default;
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;
    ~PauseMenu();

    // Shows it (made in the scene if the scene has none), the highlight on Resume; or hides it.
    void Show(bool on);
    bool shown() const;
    // While shown, after each frame: the slider and toggle as the preferences stand.
    void Frame();
    // A key or gamepad button pressed while shown.
    void Key(MenuKey key);
    // What was chosen since the last call (a click or a key), once.
    PauseAction TakeAction();

  private:
    enum Item : int32_t { Resume, Restart, Volume, Mute, Quit, kItems };

    void Build();
    void Highlight(int32_t item);
    void Mirror();

    engine::Ref<engine::GameObject> root_;
    engine::Ref<engine::Transform> items_[kItems];
    engine::Ref<engine::RectTransform> highlight_;
    engine::Ref<engine::Slider> volume_;
    engine::Ref<engine::Toggle> mute_;
    int32_t selected_ = Resume;
    PauseAction action_ = PauseAction::None;
};

}  // namespace app
