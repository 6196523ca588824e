#pragma once
// Registers the animator helpers for content files: the state behaviours
// "SingleStateMachineBehaviour" and "StateMachineBehaviorListener", the component
// "AnimatorOverCallback", and (through engine::RegisterAnimTypes) the animator itself.

namespace Korvel {

void RegisterAnimatorHelperTypes();

}  // namespace Korvel
