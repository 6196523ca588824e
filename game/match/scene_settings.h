#pragma once
// The layers the guys and the levels use, and two scene keys of the game's scene files.
//
// "physics" sets the physics layer matrix:
//
//   "physics": {
//     "layers": {"Default": 0, "Guy": 8, "Ragdoll": 9, "Radar": 10, "Hole": 11},
//     "ignore": [["Guy", "Ragdoll"]],
//     "onlyWith": {"Radar": ["Guy"], "Hole": ["Guy"]}
//   }
//
//   layers    names for layer numbers, for the two lists below (which also take numbers)
//   ignore    pairs of layers that neither collide nor see each other in triggers
//   onlyWith  a layer that meets the listed layers only: every other pair is ignored
//
// The matrix is the scene's whole word on it: it starts from every pair colliding, so
// nothing a scene loaded earlier set lingers.
//
// "componentFields" sets what a component entry cannot: fields named "type" (the input
// manager's mode), a key the entry keeps for the component's own type. A component with
// such a field cannot stand in "objects" at all (its entry's "type" would be read as the
// field), so the key adds it where the object has none of that type yet:
//
//   "componentFields": [
//     {"object": "InputManager", "component": "PlayerCharacterInputManager",
//      "fields": {"type": "ThirdPerson", "joystick": "UIMapNew/HUD/Joystick"}}
//   ]
//
// "object" and any object reference among the fields are paths from a top-level object
// of the scene. An added component's creation hooks run when the key is read, before
// those of the scene's own components.
//
// A bad entry is a ContentError naming the file and the entry, and changes nothing.

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace GuyLayers {
inline constexpr int kGuy = 8;      ///< the character object: guy body and capsule
inline constexpr int kRagdoll = 9;  ///< the puppet's bones and the pick-up trigger
inline constexpr int kRadar = 10;   ///< the radar's trigger
inline constexpr int kHole = 11;    ///< score hole triggers
}  // namespace GuyLayers

// Registers the scene keys "physics" and "componentFields".
void RegisterSceneSettings();

// What the keys do, for code that has the value at hand.
void ApplyPhysicsSettings(const nlohmann::json& value, const std::string& file);
void ApplyComponentFields(const nlohmann::json& value, const std::string& file);

// The matrix the guys need, set in code (for scenes built in code, as tests build them):
// capsules and bones apart, radars and holes seeing only capsules.
void UseGuyLayerMatrix();
