/*
 * Each pointer handler cancels the tweens bound to the transform, then starts a scale tween of its
 * own; a click chains its second tween from the first one's completion.
 */
#include "toolkit/hud/ui_button_animate.h"

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "toolkit/hud/scale_tween.h"

namespace Korvel {

namespace {

// Matches by the handle id that DOScale sets as target, so any other tween bound to this transform
// stops too.
void Stop(engine::Transform& t) {
    engine::TweenService::Get().KillTarget(t.handleId());
}

}  // namespace

void UIButtonAnimate::OnPointerEnter(const engine::PointerEventData&) {
    _enter = true;
    Stop(transform());
    DOScale(transform(), 1.1f, time);
}

void UIButtonAnimate::OnPointerExit(const engine::PointerEventData&) {
    _enter = false;
    Stop(transform());
    DOScale(transform(), 1, time);
}

void UIButtonAnimate::OnPointerClick(const engine::PointerEventData&) {
    Stop(transform());
    // The dip ends after this handler has returned, so the callback holds a Ref and does nothing
    // once the component is gone.
    const engine::Ref<UIButtonAnimate> self(this);
    DOScale(transform(), 0.9f, time / 2).OnComplete([self] {
        // Where the pointer is when the dip ends, not when the click came.
        if (UIButtonAnimate* button = self.Get())
            DOScale(button->transform(), button->_enter ? 1.1f : 1.0f, button->time / 2);
    });
}

void UIButtonAnimate::Fields(engine::FieldVisitor& v) {
    v("time", time);
    v("_enter", _enter);
}

}  // namespace Korvel
