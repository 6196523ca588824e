#include "toolkit/hud/scale_tween.h"

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"

namespace Korvel {

engine::Tween DOScale(engine::Transform& target, float end, float duration) {
    // The target binding already stops the tween with its object; the Ref keeps the
    // accessors safe on their own too.
    const engine::Ref<engine::Transform> t(target);
    engine::Tween tween = engine::TweenService::Get().To(
        [t] {
            return t ? t->localScale() : engine::Vector3{1, 1, 1};
        },
        [t](engine::Vector3 s) {
            if (engine::Transform* tr = t.Get()) tr->localScale(s);
        },
        engine::Vector3{end, end, end}, duration);
    tween.SetTarget(target.handleId());
    return tween;
}

}  // namespace Korvel
