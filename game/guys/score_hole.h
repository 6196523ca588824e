#pragma once
// Score holes: where a carrier delivers the guy it drags. The hole is a multi-person wait
// trigger that is its own receiver: every guy standing in it is timed on its own, and each
// completed wait is a delivery if that guy is carrying a body at that moment, and nothing
// otherwise. Only the carrier's own capsule counts; the body it drags need not be inside.
//
// Every enabled hole is listed in All, in the order the holes were enabled; rivals choose
// from it where to haul their bodies.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/handle.h"
#include "toolkit/economy/wait_trigger_multi.h"

class PlayerBody;
namespace engine {
class ParticleSystem;
}  // namespace engine

class ScoreHole : public Korvel::WaitTriggerMulti, public Korvel::IWaitTrigger {
  public:
    int32_t score = 3;  ///< the carrier's points per delivery
    // A puff of dust out of the hole at each delivery, when something draws it; none: no
    // puff. Looks only: a match plays the same with or without it.
    engine::Ref<engine::ParticleSystem> puff;

    // The enabled holes, in enabling order.
    static const std::vector<engine::Ref<ScoreHole>>& All();

    // Told of every delivery once it is complete (the roster already told). For traces;
    // the game never sets it.
    static inline std::function<void(PlayerBody& carrier, PlayerBody& carried, int32_t points)>
        Delivered;

    // A completed wait of the guy whose collider this is: the delivery rule.
    void TriggerEnter(engine::Collider& other) override;

    void Fields(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    static inline std::vector<engine::Ref<ScoreHole>> all_;
};

// Registers these classes under their names for the state tables and content files.
void RegisterScoreHoleTypes();
