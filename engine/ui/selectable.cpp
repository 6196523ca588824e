/*
 * Chooses and fades the tint of a pressable element and sends a button's clicks. Pointer handlers
 * only set inside_ and down_, which UpdateVisual turns into a colour. A click or key press asks
 * IsInteractable afresh, then runs the Clicked hook, the content's calls and the code's listeners,
 * in that order.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/graph/events.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {

Color Towards(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

}  // namespace

bool Selectable::IsInteractable() const {
    return interactable && GroupsAllowInteraction(transform());
}

void Selectable::UpdateVisual(float realSeconds, bool groupsAllow) {
    Graphic* graphic = targetGraphic.Get();
    if (!graphic) return;
    // Disabled wins over both pointer flags; a held press dragged off the element shows
    // normalColor until the pointer returns.
    const Color target = !(interactable && groupsAllow) ? disabledColor
                         : down_ && inside_             ? pressedColor
                         : inside_                      ? highlightedColor
                                                        : normalColor;
    // The first call takes its colour at once instead of fading from the initial white, and a zero
    // duration must not reach the division below.
    if (!tintStarted_ || fadeDuration <= 0) {
        tint_ = target;
        tintStarted_ = true;
    } else {
        // Covers a share of the remaining gap: with fadeDuration 0.1, a step of 0.02 s closes a
        // fifth of it, and 0.1 s or more lands on the target.
        tint_ = Towards(tint_, target, std::clamp(realSeconds / fadeDuration, 0.0f, 1.0f));
    }
    graphic->tint(tint_);
}

void Selectable::Awake() {
    if (!targetGraphic.WasSet()) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    // Flags left set would show the element highlighted or pressed once it is enabled again.
    inside_ = down_ = false;
}

void Selectable::Fields(FieldVisitor& v) {
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
    v("fadeDuration", fadeDuration);
}

void PersistentCall::Fields(FieldVisitor& v) {
    v("target", target);
    v("customEvent", customEvent);
}

void ButtonClickedEvent::Invoke() {
    // By index and up to the counts at the start: a call may load a scene or add listeners.
    const size_t callCount = calls.size();
    for (size_t i = 0; i < callCount && i < calls.size(); ++i)
        if (GameObject* target = calls[i].target.Get())
            graph::TriggerCustomEvent(*target, calls[i].customEvent);
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
        // Copied because a listener that adds or clears listeners can move or destroy the stored
        // one while it runs.
        Listener listener = listeners_[i];
        listener();
    }
}

void Button::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    if (Clicked) Clicked(*this);
    onClick_.Invoke();
}

bool Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    if (Clicked) Clicked(*this);
    onClick_.Invoke();
    return true;
}

void Button::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    // Listeners added in code are not visited, only the content's calls.
    v("onClick", onClick_.calls);
}

}  // namespace engine
