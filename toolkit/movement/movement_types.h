#pragma once

namespace Korvel {

// Registers EasyCharacterMove, EasyCharacterController and EasyCharacterTargetControler
// for content files, with the engine's character and input types they stand on.
void RegisterMovementTypes();

}  // namespace Korvel
