/*
 * Turns the animator's enter and exit hooks into events by matching the state's short-name hash.
 * Each hook calls the base class first, then raises its event only if Valid accepts the state. One
 * behaviour compares against the hash of its own clipName; the other looks the hash up in a table
 * shared by all its instances, so a name added there widens what every listener reports.
 */
#include "toolkit/core/animator_state_listeners.h"

#include "engine/core/log.h"
#include "engine/scene/fields.h"

namespace Korvel {

using engine::Animator;
using engine::AnimatorStateInfo;

// ---------------------------------------------------------------- SingleStateMachineBehaviour

void SingleStateMachineBehaviour::Fields(engine::FieldVisitor& v) {
    v("clipName", clipName);
}

void SingleStateMachineBehaviour::OnStateEnter(Animator& animator,
                                               const AnimatorStateInfo& stateInfo, int layerIndex) {
    // Hashed again at every hook: clipName may have been changed since.
    _animatorIndex = Animator::StringToHash(clipName);
    engine::StateMachineBehaviour::OnStateEnter(animator, stateInfo, layerIndex);
    if (Valid(animator, stateInfo, layerIndex)) OnStateEnterEvent.Invoke(_animatorIndex, clipName);
}

void SingleStateMachineBehaviour::OnStateExit(Animator& animator,
                                              const AnimatorStateInfo& stateInfo, int layerIndex) {
    // If clipName changed while the state was playing, a state reported on entry can leave without
    // an exit event.
    _animatorIndex = Animator::StringToHash(clipName);
    engine::StateMachineBehaviour::OnStateExit(animator, stateInfo, layerIndex);
    if (Valid(animator, stateInfo, layerIndex)) OnStateExitEvent.Invoke(_animatorIndex, clipName);
}

// Compares the stored hash without computing it, so a call made before the first hook compares
// against 0.
bool SingleStateMachineBehaviour::Valid(const Animator&, const AnimatorStateInfo& stateInfo,
                                        int) const {
    return _animatorIndex == stateInfo.shortNameHash;
}

// ---------------------------------------------------------------- StateMachineBehaviorListener

StateMachineBehaviorListener::StateMachineBehaviorListener() {
    // Runs for each instance, so a new listener rewrites these entries in the shared table and
    // leaves other added names alone.
    for (std::string_view name : {"Idle", "Bash", "Punching", "Dead", "Dying backwards"})
        AddState(name);
}

void StateMachineBehaviorListener::AddState(std::string_view stateName) {
    States[Animator::StringToHash(stateName)] = std::string(stateName);
}

void StateMachineBehaviorListener::Fields(engine::FieldVisitor& v) {
    v("clipName", clipName);
}

void StateMachineBehaviorListener::OnStateEnter(Animator& animator,
                                                const AnimatorStateInfo& stateInfo,
                                                int layerIndex) {
    engine::StateMachineBehaviour::OnStateEnter(animator, stateInfo, layerIndex);
    // Must come before the lookup: operator[] on an unknown hash would insert an empty name, and
    // Valid would accept that state from then on.
    if (!Valid(animator, stateInfo, layerIndex)) return;
    // A copy: a handler may replace the entry while the others still read the name.
    const std::string name = States[stateInfo.shortNameHash];
    OnStateEnterEvent.Invoke(stateInfo.shortNameHash, name);
}

void StateMachineBehaviorListener::OnStateExit(Animator& animator,
                                               const AnimatorStateInfo& stateInfo, int layerIndex) {
    engine::StateMachineBehaviour::OnStateExit(animator, stateInfo, layerIndex);
    if (!Valid(animator, stateInfo, layerIndex)) return;
    const std::string name = States[stateInfo.shortNameHash];
    OnStateExitEvent.Invoke(stateInfo.shortNameHash, name);
}

bool StateMachineBehaviorListener::Valid(const Animator&, const AnimatorStateInfo& stateInfo,
                                         int) const {
    // Only the key counts; an entry with an empty name is still reported.
    return States.count(stateInfo.shortNameHash) != 0;
}

void StateMachineBehaviorListener::GetAnimationName() const {
    engine::Log::Info(name());
}

}  // namespace Korvel
