#pragma once
// The states of a guy on its feet: Wait (before and after the match), Idle (free to walk,
// radar on) and RushAt (the leap at a rival). The knock-down rules live in the Idle and
// RushAt controller-hit hooks: who faints is decided by who ran into whom.

#include <string>

#include "engine/core/math.h"
#include "engine/physics/contacts.h"
#include "engine/tween/tween.h"
#include "game/guys/player_body.h"

class PlayerStateWait : public PlayerBody::State {
  public:
    void StateEnter(engine::Component& host) override;
    // Leaving Wait is the match's start, which is when the invincibility begins.
    void StateExit(engine::Component& host) override;
};

class PlayerStateIdle : public PlayerBody::State {
  public:
    engine::Tween cache;  ///< the pending call that switches the radar back on; none when idle

    void StateEnter(engine::Component& host) override;
    void StateExit(engine::Component& host) override;
    // Walking into a rusher knocks this guy down, once its invincibility is spent.
    void ControllerHit(const engine::ControllerColliderHit& hit) override;
};

class PlayerStateRushAt : public PlayerBody::State {
  public:
    static int Grounded;  ///< the animator id of "Grounded"

    engine::Vector2 dire{0, 0};  ///< rush direction: x is world X, y is world Z
    bool animation = false;      ///< landed and getting up: no more movement or knocks
    bool grounded = true;        ///< the last "Grounded" reading acted on
    engine::Tween tweenerCache;  ///< the glide to a stop after a knock; none when not running

    void StateEnter(engine::Component& host) override;
    void StateUpdate(engine::Component& host) override;
    void StateExit(engine::Component& host) override;
    // Running into a standing guy knocks it down and scores; meeting another rusher floors
    // both.
    void ControllerHit(const engine::ControllerColliderHit& hit) override;

  private:
    void StandUp();
    void BehaviourExit(int index, const std::string& name);
};

// The guy a controller hit ran into: the PlayerBody on the hit object itself, when that
// object is on `self`'s layer; nullptr otherwise. Shared by every controller-hit rule.
PlayerBody* HitGuy(const PlayerBody& self, const engine::ControllerColliderHit& hit);

// The guy's settings, or the defaults for a guy that names none.
const GuySetting& SettingOf(const PlayerBody& guy);

// Plays (on) or stops one of the guy's particle effects, an object switched on and off;
// an effect the template leaves out is skipped.
void Particles(const engine::Ref<engine::GameObject>& ps, bool on);

// Registers these classes under their names for the state tables and content files.
void RegisterStandingStates();
