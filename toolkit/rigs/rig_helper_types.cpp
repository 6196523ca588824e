/*
 * Makes the character rig components known to the type registry by name, together with the
 * engine's own rig types.
 */
#include "toolkit/rigs/rig_helper_types.h"

#include "engine/rig/rig_system.h"
#include "engine/scene/registry.h"
#include "toolkit/rigs/body_interaction_pose.h"
#include "toolkit/rigs/body_pose.h"
#include "toolkit/rigs/easy_ragdoll.h"
#include "toolkit/rigs/mixamo_body.h"
#include "toolkit/rigs/rogdoll_toggle.h"
#include "toolkit/rigs/target_pose.h"

namespace Korvel {

void RegisterRigHelperTypes() {
    // Called here so that one call covers both the engine's rig types and the helpers below.
    engine::RegisterRigTypes();
    using engine::TypeRegistry;
    TypeRegistry::RegisterComponent<EasyRagdoll>("EasyRagdoll");
    // The string is the name the registry knows, so it keeps this spelling.
    TypeRegistry::RegisterComponent<RogdollToggle>("RogdollToggle");
    TypeRegistry::RegisterComponent<MixamoBody>("MixamoBody");
    TypeRegistry::RegisterComponent<BodyInteractionPose>("BodyInteractionPose");
    TypeRegistry::RegisterComponent<BodyPose>("BodyPose");
    TypeRegistry::RegisterComponent<TargetPose>("TargetPose");
}

}  // namespace Korvel
