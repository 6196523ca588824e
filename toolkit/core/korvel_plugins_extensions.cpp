#include "toolkit/core/korvel_plugins_extensions.h"

#include <memory>

#include "engine/core/handle.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/common_korvel.h"

namespace Korvel {

void KorvelPluginsExtensions::CallLater(std::function<void()> func, float time) {
    CommonKorvel::Invoke(time, std::move(func));
}

engine::Tween KorvelPluginsExtensions::DOFade(engine::Text& target, float endValue,
                                              float duration) {
    // The target binding already stops the tween once the text is gone; the Ref keeps the
    // accessors safe on their own as well.
    const engine::Ref<engine::Text> text(target);
    engine::Tween tween =
        engine::TweenService::Get().To([text] { return text ? text->color().a : 0.0f; },
                                       [text](float alpha) {
                                           if (engine::Text* t = text.Get()) {
                                               engine::Color c = t->color();
                                               c.a = alpha;
                                               t->color(c);
                                           }
                                       },
                                       endValue, duration);
    tween.SetTarget(target.handleId());
    return tween;
}

engine::Tween KorvelPluginsExtensions::DoCount(float number, float to, float duration,
                                               std::function<void(float)> update) {
    auto value = std::make_shared<float>(number);
    engine::Tween tween = engine::TweenService::Get().To(
        [value] { return *value; }, [value](float v) { *value = v; }, to, duration);
    if (update) tween.OnUpdate([value, update = std::move(update)] { update(*value); });
    return tween;
}

}  // namespace Korvel
