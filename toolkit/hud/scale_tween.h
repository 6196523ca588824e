#pragma once
// A uniform scale tween on a transform, the transform as its target: KillTarget on the
// transform stops it, and so does destroying its object.

#include "engine/tween/tween.h"

namespace engine {
class Transform;
}

namespace Korvel {

// The local scale from its current value to (end, end, end) over `duration` seconds of
// game time, in the service's default ease. A zero duration lands at the next tween update.
engine::Tween DOScale(engine::Transform& target, float end, float duration);

}  // namespace Korvel
