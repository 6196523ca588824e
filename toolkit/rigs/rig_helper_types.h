#pragma once
// Registers the rig helper components (EasyRagdoll, RogdollToggle, MixamoBody,
// BodyInteractionPose, BodyPose, TargetPose) and the engine's rig types they build on with
// the type registry. Called once at start-up; calling it again changes nothing.

namespace Korvel {

void RegisterRigHelperTypes();

}  // namespace Korvel
