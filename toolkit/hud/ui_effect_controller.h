#pragma once
// Pooled HUD effects that fly up out of a point and vanish: a score pop, a coin.
//
//   GameObject& pop = UIEffectController::Instance().Create(0);
//   UIEffectController::EffectToFlowingToSky(pop, where, 1.0f);  // back in the pool in 1 s
//
// The fly-up, with D the duration: the instance grows from nothing to its own scale in
// 0.2·D; from 0.1·D it rises 3 units, bouncing in, until 0.8·D; then it shakes for 0.2·D
// (its scale's x as the strength) while it shrinks away from 0.9·D, and at D it is given
// back to the object pool at its own scale again, ready to fly once more.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "toolkit/core/singleton.h"

namespace engine {
class GameObject;
class Template;
}  // namespace engine

namespace Korvel {

class UIEffectController : public Singleton<UIEffectController> {
  public:
    std::vector<engine::Template*> effect;  ///< the effect templates, by index; set in the editor

    // An instance of effect[index] from the scene's object pool: no parent, not listed as
    // in use, active. Throws std::out_of_range for an index outside `effect`, and
    // std::runtime_error when the entry is unset or the scene has no pool.
    engine::GameObject& Create(int32_t index);

    // Plays the fly-up on `effectInstance` at world `position` over `duration` seconds of
    // game time, then gives it back to the pool (deactivated only, with an error logged,
    // when the scene has no pool by then). Its own tweens are bound to its transform, so
    // they die with it. Started again while flying, it starts over from the scale it had
    // when the first flight began.
    static void EffectToFlowingToSky(engine::GameObject& effectInstance, engine::Vector3 position,
                                     float duration);

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
