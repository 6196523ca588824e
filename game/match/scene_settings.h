#pragma once
// The layers the guys and the levels use, and the scene key "physics" of the game's scene files.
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
// A bad entry is a ContentError naming the file and the entry, and changes nothing.

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace GuyLayers {
inline constexpr int kGuy = 8;      ///< the character object: guy body and capsule
inline constexpr int kRagdoll = 9;  ///< the puppet's bones and the pick-up trigger
inline constexpr int kRadar = 10;   ///< the radar's trigger
inline constexpr int kHole = 11;    ///< score hole triggers
}  // namespace GuyLayers

// Registers the scene key "physics" and the scene check "match" (content_checks.h).
void RegisterSceneSettings();

// What the key does, for code that has the value at hand.
void ApplyPhysicsSettings(const nlohmann::json& value, const std::string& file);

// The matrix the guys need, set in code (for scenes built in code, as tests build them):
// capsules and bones apart, radars and holes seeing only capsules.
void UseGuyLayerMatrix();
