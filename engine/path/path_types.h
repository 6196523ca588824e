#pragma once
// Registers "PathCreator" with the engine's type registry for content files. Called once
// at start-up; calling it again changes nothing.

namespace engine {

void RegisterPathTypes();

}  // namespace engine
