/*
 * Waits out a delay in a coroutine, then writes one animator parameter. Start throws when there is
 * no animator, while SetLater ends quietly if the animator has gone during the wait. `type` picks
 * the setter and with it the value field that is read; Trigger reads none.
 */
#include "toolkit/props/auto_default_animation.h"

#include <stdexcept>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/common_korvel.h"

void AutoDefaultAnimation::OnValidate() {
    // An animator already set is kept, even one on another object.
    if (!ani) ani = gameObject().GetComponent<engine::Animator>();
}

void AutoDefaultAnimation::Start() {
    if (!ani) throw std::invalid_argument("AutoDefaultAnimation: the animator `ani` is not set");
    StartCoroutine(SetLater());
}

engine::Routine AutoDefaultAnimation::SetLater() {
    co_await Korvel::CommonKorvel::GetWait(waitTime);
    // Gone while we waited: there is nothing left to set.
    engine::Animator* animator = ani.Get();
    if (!animator) co_return;
    // The type, name and value are read after the wait, so changes made during it still count.
    switch (type) {
        case AnimationType::Trigger:
            animator->SetTrigger(aniName);
            break;
        case AnimationType::Bool:
            animator->SetBool(aniName, valueBool);
            break;
        case AnimationType::Int:
            animator->SetInteger(aniName, valueInt);
            break;
        case AnimationType::Float:
            animator->SetFloat(aniName, valueFloat);
            break;
    }
}

void AutoDefaultAnimation::Fields(engine::FieldVisitor& v) {
    v("ani", ani);
    v("waitTime", waitTime);
    v("type", type);
    v("aniName", aniName);
    v("valueBool", valueBool);
    v("valueInt", valueInt);
    v("valueFloat", valueFloat);
}
