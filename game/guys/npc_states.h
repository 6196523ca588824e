#pragma once
// The five NPC states that steer a rival through its navigation agent. They only decide
// where the rival walks: wander, go after a rival, go to a fainted guy to pick it up, or
// haul a body to a score hole. Rushes, pick-ups and deliveries are the player states' and
// the triggers' business; the choice between wandering and hunting is LetsMove's.
//
// Each guy owns one object of every class, reused on every visit, so what a state keeps
// between visits (the re-aim countdown of the searches) carries over from one to the next.

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/guys/player_body.h"

namespace engine {
class Transform;
}

// No steering: the agent is stopped and switched off, so the rival stays where it is.
class NpcStateIdle : public PlayerBody::State {
  public:
    void StateEnter(engine::Component& host) override;
};

// Wanders to random walkable points within 5 units for 3 s, then lets the rival choose anew.
class NpcStateLookAround : public PlayerBody::State {
  public:
    float lookAroundTime = 0;     ///< seconds left to wander (3 on every entry)
    float closeDistance = 0.4f;   ///< a wander point this close counts as reached
    engine::Vector3 position{0};  ///< the current wander point

    void StateEnter(engine::Component& host) override;
    void StateUpdate(engine::Component& host) override;

  private:
    void RandomGoto();
};

// Walks towards a rival chosen on entry, re-aiming at where it stands every 0.2 s.
class NpcStateSearchAlive : public PlayerBody::State {
  public:
    engine::Ref<PlayerBody> target;  ///< the rival being approached
    float thinkTime = 0.2f;          ///< seconds to the next re-aim; not reset on entry

    void StateEnter(engine::Component& host) override;
    void StateUpdate(engine::Component& host) override;

    // Gives back the room the searches shuffle the roster into (part of ResetGame).
    static void ResetSearchRoom();

  private:
    // The first guy of the roster, in its seeded shuffle order and without this rival,
    // that is Idle, fainted or rushing.
    PlayerBody* FindAlive() const;
};

// Walks to a fainted guy close by until touching it picks it up; re-aims like the above.
class NpcStateSearchFaint : public PlayerBody::State {
  public:
    engine::Ref<PlayerBody> target;  ///< the fainted guy being approached
    float thinkTime = 0.2f;          ///< seconds to the next re-aim; not reset on entry

    void StateEnter(engine::Component& host) override;
    void StateUpdate(engine::Component& host) override;
};

// A carrier hauling its body backwards to a score hole chosen on entry.
class NpcStateDragTo : public PlayerBody::State {
  public:
    engine::Ref<engine::Transform> target;  ///< the chosen hole

    void StateEnter(engine::Component& host) override;
    void StateUpdate(engine::Component& host) override;

  private:
    // Half the time a random enabled hole, otherwise the most recently enabled one within
    // 100 units; none when there is none.
    engine::Transform* RandomHole() const;
};

// Registers these classes under their names for the state tables and content files.
void RegisterNpcStates();
