/*
 * Runs a guy through being knocked down, hauling a body and being hauled. Entering Faint makes the
 * guy limp and starts a timer that returns it to Idle. Entering Drag sets the carrying speed and
 * ties the hand joints to the feet of the guy in droper, so droper has to be set first. Drag's
 * exit undoes the turn and the input flags but leaves the joints to ReleaseBody, which Faint's
 * entry calls. Drop just watches that its carrier still exists.
 */
#include "game/guys/down_states.h"

#include <cmath>

#include "engine/character/third_person_controller.h"
#include "engine/core/class_registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/interaction.h"
#include "engine/rig/puppet.h"
#include "engine/scene/game_object.h"
#include "game/guys/guy_setting.h"
#include "game/guys/standing_states.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/rigs/body_interaction_pose.h"

// ---------------------------------------------------------------- Faint

void PlayerStateFaint::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    PlayerBody& guy = *Self;
    // NPC Idle switches the navigation agent off; otherwise it would go on steering a limp body.
    if (guy.NPC) guy.NpcState(NpcStateType::Idle);
    // A carrier that faints lets go; its body, still carried, faints anew.
    guy.ReleaseBody(false);
    if (engine::CharacterController* capsule = guy.characterCtrl.Get()) capsule->enabled(false);
    if (engine::Puppet* puppet = guy.puppet.Get()) puppet->state(engine::PuppetState::Dead);
    Particles(guy.psFaint, true);
    // A handle left from an earlier entry is stopped first, so that at most one stand-up timer
    // runs per guy.
    guy.StopCoroutine(timer_);
    timer_ = guy.StartCoroutine(Coroutine(), "Faint");
}

void PlayerStateFaint::StateExit(engine::Component& host) {
    NormalStateBase::StateExit(host);
    Particles(Self->psFaint, false);
    // A later faint waits its full time from its own entry, not from this one.
    Self->StopCoroutine(timer_);
    timer_ = {};
}

engine::Routine PlayerStateFaint::Coroutine() {
    PlayerBody* guy = Self;
    if (!guy || guy->CurrentState() != PlayerStateType::Faint) co_return;
    co_await Korvel::CommonKorvel::GetWait(SettingOf(*guy).standUpTime);
    // The state is tested again because the guy may have been picked up during the wait, and a
    // carried guy must not stand up.
    if (guy->CurrentState() == PlayerStateType::Faint) guy->CurrentState(PlayerStateType::Idle);
}

// ---------------------------------------------------------------- Drag

bool PlayerStateDrag::LeftHandTakesLeftFoot(float yawDegrees) {
    // fmod keeps the sign of its argument, so a negative yaw needs the extra turn: -90 becomes 270
    // and gives false, 450 becomes 90 and gives true, and exactly 180 gives false.
    float yaw = std::fmod(yawDegrees, 360.f);
    if (yaw < 0) yaw += 360.f;
    return yaw < 180.f;
}

void PlayerStateDrag::StateEnter(engine::Component& host) {
    NormalStateBase::StateEnter(host);
    PlayerBody& guy = *Self;
    const GuySetting& setting = SettingOf(guy);
    engine::InteractionSystem* hands = guy.interactionSystem.Get();
    if (hands) hands->StopAll();
    if (Korvel::BodyInteractionPose* pose = guy.pose.Get(); pose && hands)
        pose->RunHands(Korvel::SidePart::All, hands, true);
    if (guy.NPC) {
        if (engine::NavMeshAgent* agent = guy.agent.Get()) agent->speed(setting.speedDrag);
        // Entering DragTo picks the hole and, if there is one, switches the agent on and sends it
        // there.
        guy.NpcState(NpcStateType::DragTo);
        // The agent turns the guy towards where it goes; the body faces the load behind.
        if (engine::Transform* b = guy.bodyParent.Get()) b->localEulerAngles({0, 180, 0});
    } else {
        // The input manager is shared, so only the player's own guy may change it; StateExit sets
        // both flags the other way.
        Korvel::PlayerCharacterInputManager& manager =
            Korvel::PlayerCharacterInputManager::Instance();
        manager.Pause = false;
        manager.MoveForwardBack = true;
    }
    if (engine::ThirdPersonController* mover = guy.personController.Get())
        mover->moveSpeed(setting.speedDrag);

    // DropGuy fills droper before it switches to Drag, which is why the carried guy can be read
    // here.
    PlayerBody* carried = guy.droper.Get();
    if (!carried || !carried->hips) return;
    // Hips at yaw 90 give each hand the foot of its own side; at 270 the feet are swapped.
    const bool straight = LeftHandTakesLeftFoot(carried->hips->eulerAngles().y);
    engine::Rigidbody* forLeft = straight ? carried->leftFoot.Get() : carried->rightFoot.Get();
    engine::Rigidbody* forRight = straight ? carried->rightFoot.Get() : carried->leftFoot.Get();
    if (engine::CharacterJoint* j = guy.leftJoint.Get()) j->connectedBody(forLeft);
    if (engine::CharacterJoint* j = guy.rightJoint.Get()) j->connectedBody(forRight);
}

void PlayerStateDrag::StateExit(engine::Component& host) {
    NormalStateBase::StateExit(host);
    PlayerBody& guy = *Self;
    if (engine::InteractionSystem* hands = guy.interactionSystem.Get()) hands->StopAll();
    if (guy.NPC) {
        if (engine::Transform* b = guy.bodyParent.Get()) b->localEulerAngles({0, 0, 0});
        // The haul is over, so the rival chooses a new errand; when no match is running, LetsMove
        // changes nothing.
        guy.LetsMove();
        return;
    }
    Korvel::PlayerCharacterInputManager& manager = Korvel::PlayerCharacterInputManager::Instance();
    manager.Pause = true;
    manager.MoveForwardBack = false;
    if (engine::ThirdPersonController* mover = guy.personController.Get())
        mover->moveSpeed(SettingOf(guy).speed);
}

void PlayerStateDrag::ControllerHit(const engine::ControllerColliderHit& hit) {
    // Fainting also drops the load: Faint's entry calls ReleaseBody(false), which makes the
    // carried guy faint anew.
    PlayerBody* other = HitGuy(*Self, hit);
    if (other && other->CurrentState() == PlayerStateType::RushAt)
        Self->CurrentState(PlayerStateType::Faint);
}

// ---------------------------------------------------------------- Drop

void PlayerStateDrop::StateUpdate(engine::Component&) {
    // The handle reads empty once the carrier is destroyed. An ordinary release leaves drager set
    // and switches this guy's state directly.
    if (!Self->drager) Self->CurrentState(PlayerStateType::Faint);
}

// Each name must be "PlayerState" plus the enum's name, as the state table finds classes that way.
// Dead needs its entry too, although it adds no behaviour.
void RegisterDownStates() {
    engine::ClassRegistry::Register<PlayerStateFaint>(engine::kMainModule, "PlayerStateFaint");
    engine::ClassRegistry::Register<PlayerStateDrag>(engine::kMainModule, "PlayerStateDrag");
    engine::ClassRegistry::Register<PlayerStateDrop>(engine::kMainModule, "PlayerStateDrop");
    engine::ClassRegistry::Register<PlayerStateDead>(engine::kMainModule, "PlayerStateDead");
}
