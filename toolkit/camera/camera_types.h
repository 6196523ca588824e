#pragma once
// Makes the camera rigs' component types known to content files by name. Called once at
// start-up.

namespace Korvel {

// "CameraManager", "CameraFollowerCenter" and "CloseShotCamera", and the engine's
// "VirtualCamera" they drive (with the rig's late step), so a scene that has the one can
// always name the other. Safe to call more than once.
void RegisterCameraTypes();

}  // namespace Korvel
