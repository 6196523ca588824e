#pragma once
// Tween-driven conveniences: a fire-and-forget delayed call, a text fade and a counter.
// Every tween here uses the service's default ease; change it through the returned handle.

#include <functional>

#include "engine/tween/tween.h"

namespace engine {
class Text;
}

namespace Korvel {

class KorvelPluginsExtensions {
  public:
    // CommonKorvel::Invoke with the handle dropped: only killing every tween cancels it.
    static void CallLater(std::function<void()> func, float time = 0.5f);

    // The text's alpha from its current value to `endValue`; red, green and blue stay. The
    // text is the tween's target: KillTarget on it stops the fade, and so does destroying it.
    static engine::Tween DOFade(engine::Text& target, float endValue, float duration);

    // A private number from `number` to `to`; `update` (when given) sees each step's value
    // after it is written, the last time exactly `to`. Bound to no object.
    static engine::Tween DoCount(float number, float to, float duration = 0.25f,
                                 std::function<void(float)> update = {});
};

}  // namespace Korvel
