/*
 * Builds a fade from a getter and a setter handed to the tween service, both going through the
 * alpha accessors below.
 */
#include "toolkit/core/tween_extensions.h"

#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"

namespace Korvel {

engine::Tween TweenExtensions::DOFadeChange(engine::CanvasGroup& gp, float end, float duration) {
    // Both lambdas copy this handle because the tween can outlive the call and the group; a
    // captured reference would dangle once the group is destroyed.
    const engine::Ref<engine::CanvasGroup> group(gp);
    return engine::TweenService::Get().To([group] { return group ? AlphaGetter(*group) : 0.0f; },
                                          [group](float alpha) {
                                              if (engine::CanvasGroup* g = group.Get())
                                                  AlphaSetter(*g, alpha);
                                          },
                                          end, duration);
}

float TweenExtensions::AlphaGetter(const engine::CanvasGroup& gp) {
    return gp.alpha();
}

void TweenExtensions::AlphaSetter(engine::CanvasGroup& gp, float alpha) {
    gp.alpha(alpha);
}

}  // namespace Korvel
