#pragma once
// Fades of a whole UI group, and the group's alpha as accessors for hand-made tweens.

#include "engine/tween/tween.h"

namespace engine {
class CanvasGroup;
}

namespace Korvel {

class TweenExtensions {
  public:
    // The group's alpha from its current value to `end`. Bound to no object: a destroyed
    // group is simply no longer written, and the tween runs out its time.
    static engine::Tween DOFadeChange(engine::CanvasGroup& gp, float end, float duration);

    static float AlphaGetter(const engine::CanvasGroup& gp);
    static void AlphaSetter(engine::CanvasGroup& gp, float alpha);
};

}  // namespace Korvel
