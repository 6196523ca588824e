#pragma once
// The names over the guys: a small world-space canvas on each guy's root, drawn by the
// engine's UI with the scene, so a name hides behind what stands before it and turns with
// nothing but the camera. Window runs only: the headless game never has them, so its
// match stays what it always was.

namespace app {

// The label's object under its guy.
inline constexpr const char* kNameLabel = "NameLabel";

// Gives each guy that has been placed (and so named) and has no label yet its label: a
// rival's shows its nickname, the player's "You".
void AddNameLabels();

}  // namespace app
