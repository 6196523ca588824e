#pragma once
// One guy, the player's or a rival's: the same component on both templates, told apart by
// NPC. It hosts the player-state machine (Wait, Idle, RushAt, Faint, Drag, Drop, Dead) and
// runs beside it a second, simpler NPC-state machine that steers rivals. The carry links
// pair a carrier (Drag) with the guy it carries (Drop): drager is the guy dragging this
// one, droper the guy this one drags.

#include <functional>
#include <string>

#include "engine/core/handle.h"
#include "game/guys/guy_state_types.h"
#include "toolkit/core/state_machine.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

class GuySetting;
class RadarSystem;
namespace engine {
class Animator;
class CharacterController;
class CharacterJoint;
class FullBodyIK;
class GameObject;
class InteractionSystem;
class MovementInput;
class NavMeshAgent;
class Puppet;
class Rigidbody;
class ThirdPersonController;
class Transform;
}  // namespace engine
namespace Korvel {
class BodyInteractionPose;
}

class PlayerBody
    : public Korvel::SingletonState<PlayerStateType, Korvel::NormalStateBase<PlayerBody>>,
      public Korvel::IWaitTriggerPerson {
  public:
    using State = Korvel::NormalStateBase<PlayerBody>;

    PlayerBody();

    bool NPC = false;
    GuySetting* setting = nullptr;
    engine::Ref<engine::Animator> ani;  // "Reset", "RushAt", "Grounded", "MotionSpeed"
    engine::Ref<engine::FullBodyIK> IK;
    engine::Ref<engine::Puppet> puppet;  // its transform's first child holds the root body
    engine::Ref<engine::ThirdPersonController> personController;
    engine::Ref<engine::GameObject> body;  // the visible mesh's object
    // The lock-on trigger's component, on a child object switched on and off. Its class
    // belongs to the radar, which declares it as a content field of this component.
    engine::Ref<RadarSystem> radar;
    engine::Ref<engine::CharacterController> characterCtrl;
    engine::Ref<Korvel::BodyInteractionPose> pose;
    engine::Ref<engine::InteractionSystem> interactionSystem;
    engine::Ref<engine::MovementInput> input;
    engine::Ref<engine::NavMeshAgent> agent;  // rivals only
    engine::Ref<engine::Transform> bodyParent;
    engine::Ref<engine::CharacterJoint> leftJoint;
    engine::Ref<engine::CharacterJoint> rightJoint;
    engine::Ref<engine::Rigidbody> leftHand;
    engine::Ref<engine::Rigidbody> rightHand;
    engine::Ref<engine::Rigidbody> leftFoot;
    engine::Ref<engine::Rigidbody> rightFoot;
    engine::Ref<engine::Transform> hips;
    // Particle effects are objects switched on to play and off to stop.
    engine::Ref<engine::GameObject> psRun;
    engine::Ref<engine::GameObject> psJump;
    engine::Ref<engine::GameObject> psFaint;
    float invincible = 0;                   ///< seconds of invincibility left [>= 0 when spent]
    engine::Ref<PlayerBody> drager;         ///< on a carried guy: its carrier; never cleared
    engine::Ref<PlayerBody> droper;         ///< on a carrier: the carried guy, or none
    engine::Ref<engine::Transform> target;  ///< the rival to rush at, set by the radar

    // -- hits, holes, roster and brain act on a guy through these --
    void CatchBy(PlayerBody& target);
    void DropGuy(PlayerBody& who);
    void DragMe(PlayerBody& who);
    PlayerBody* ReleaseBody(bool all);
    void BecameAngel();
    void Reborn(engine::Transform& bornPlace);
    NpcStateType NpcState() const { return npcState; }
    void NpcState(NpcStateType value) { ChangeNpcType(value, false); }
    void LetsMove();
    PlayerBody* CloseFaint();
    void GameStart(bool started);

    // Told of every NPC switch as it is recorded, before the new NPC state's enter runs
    // (re-entries of the current state included). For traces; the game never sets it.
    static inline std::function<void(PlayerBody& guy, NpcStateType from, NpcStateType to)>
        NpcRecorded;

    // The NPC state object current now (none before the first NPC switch), and the table.
    State* NpcCurrent() const { return npcCurrent; }
    const Korvel::NameTable<std::unique_ptr<State>>& NpcStateDict() const { return npcStateDict; }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

  private:
    // Leaves and re-enters even when `type` is current: the NPC states rely on re-entry to
    // draw a new point, target or hole. `forced` changes nothing.
    void ChangeNpcType(NpcStateType type, bool forced);

    NpcStateType npcState = NpcStateType::Idle;
    State* npcCurrent = nullptr;
    Korvel::NameTable<std::unique_ptr<State>> npcStateDict;
};

// Whether a match is running: the scene variable "GameType", false when undeclared.
bool GuyGameRunning();

// Sends the guy's animation back to standing on the ground. A body coming alive again
// (standing up, reborn) rises into that pose, not into what the animator played when it
// went limp: the leap of a rush cut short, or its get-up, whose end a later rush would
// take for its own.
void StandOnTheGround(PlayerBody& guy);
