#pragma once
// Registers the path components with the engine's type registry, so content files can name
// them ("PathBuilder", "PathNewFollower", and the engine's "PathCreator"). Called once at
// start-up; calling it again changes nothing.

namespace Korvel {

void RegisterPathFollowTypes();

}  // namespace Korvel
