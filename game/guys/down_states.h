#pragma once
// The states of a guy that is down or busy with a body: Faint (knocked down, limp for a
// while), Drag (the carrier, holding a fainted guy by the feet), Drop (the carried guy)
// and Dead (delivered, waiting for rebirth). A drag is a physical link: the carrier's two
// hand joints hold the carried guy's two foot bodies.

#include "engine/core/math.h"
#include "engine/physics/contacts.h"
#include "engine/routine/routine.h"
#include "game/guys/player_body.h"

class PlayerStateFaint : public PlayerBody::State {
  public:
    void StateEnter(engine::Component& host) override;
    void StateExit(engine::Component& host) override;
    // The faint timer: stands the guy up standUpTime after the entry, if it is still down.
    engine::Routine Coroutine() override;

  private:
    engine::RoutineHandle timer_;  // the timer this faint started
};

class PlayerStateDrag : public PlayerBody::State {
  public:
    void StateEnter(engine::Component& host) override;
    void StateExit(engine::Component& host) override;
    // A rusher running into the carrier knocks it down; no invincibility protects it.
    void ControllerHit(const engine::ControllerColliderHit& hit) override;

    // Which foot of a body lying with its hips at `yawDegrees` each hand takes, so the
    // hands never cross: true when the left hand takes the left foot.
    static bool LeftHandTakesLeftFoot(float yawDegrees);
};

class PlayerStateDrop : public PlayerBody::State {
  public:
    // A carrier that has been destroyed cannot let go: fall back to a faint.
    void StateUpdate(engine::Component& host) override;
};

class PlayerStateDead : public PlayerBody::State {};

// Registers these classes under their names for the state tables and content files.
void RegisterDownStates();
