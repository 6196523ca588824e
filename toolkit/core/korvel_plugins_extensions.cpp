#include "toolkit/core/korvel_plugins_extensions.h"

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
    // The number lives in the tween alone: the start is read once, at the first step, before
    // anything has written it, and every value written goes straight to `update`, just as
    // the step's update callback would have passed it on. No shared storage, no wrapper.
    if (!update) update = [](float) {};
    return engine::TweenService::Get().To([number] { return number; }, std::move(update), to,
                                          duration);
}

}  // namespace Korvel
