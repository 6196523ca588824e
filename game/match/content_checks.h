#pragma once
// What the match needs of its content files beyond what their fields say, checked when
// they load so that a broken file is refused with its name and the missing part instead
// of failing in the middle of a match:
//
//   a guy template   the character object (PlayerBody on a direct child of the root) with
//                    its setting, puppet, capsule (characterCtrl), third-person controller
//                    (personController), movement input, animator (ani), radar (whose mask
//                    holds the guy's layer), hand joints, feet and hips; the puppet's
//                    object beside it, its first child holding the ragdoll's root body,
//                    and a BodyHit on a direct child of it; for a rival its navigation
//                    agent; NPC set as the role says
//   a level          a "BornPlace" object, a LevelController with birth places (none
//                    missing), and at least one ScoreHole with a trigger collider and a
//                    mask that holds the guys' layer
//   a playable level all of that, the controller's setting, and solid colliders that bake
//                    a navigation mesh
//   a match scene    (one with a GameManager) the GameManager's map, UiMap, timerView and
//                    scoreListView; a level list whose gameCtrl is the GameManager, with
//                    at least one level, each a playable level; an object pool
//
// Each check builds the template's objects without running any of their hooks, looks,
// and takes them down again; a failure is a ContentError naming the template's file, the
// object path and the field or part. Templates made in code have no file and are not
// checked: their builders are code, tested as code.

#include <string>
#include <vector>

namespace engine {
class GameObject;
class Template;
}  // namespace engine

enum class GuyRole { Player, Rival };

void CheckGuyTemplate(const engine::Template& guy, GuyRole role);
void CheckLevelTemplate(const engine::Template& level);
// Remembered per template (a loaded template never changes), so a scene reloaded for
// every match bakes each of its levels once per process.
void CheckPlayableLevel(const engine::Template& level);
// The scene check "match" (engine::RegisterSceneCheck): every level of the level list is
// checked when the scene loads, not when the player first gets there. The levels' bakes run
// side by side on threads of their own, and the check returns when all have ended. Draws
// nothing from the shared random source and leaves nothing in the world.
void CheckMatchScene(const std::vector<engine::GameObject*>& roots, const std::string& file);
