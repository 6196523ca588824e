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
//
// Each check builds the template's objects without running any of their hooks, looks,
// and takes them down again; a failure is a ContentError naming the template's file, the
// object path and the field or part. Templates made in code have no file and are not
// checked: their builders are code, tested as code.

namespace engine {
class Template;
}

enum class GuyRole { Player, Rival };

void CheckGuyTemplate(const engine::Template& guy, GuyRole role);
void CheckLevelTemplate(const engine::Template& level);
