/*
 * Looks up animator state names and clip lengths, and runs a callback once an animator state has
 * played to a given point. The setters change the animator's parameter and then go through
 * Callback, which attaches a watcher component to the animator's object unless one is still at
 * work there. The watcher's coroutine samples the state until the trigger time is reached, then
 * marks the component for destruction and makes the call.
 */
#include "toolkit/core/animator_extend.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "toolkit/core/common_korvel.h"

namespace Korvel {

using engine::Animator;

// ---------------------------------------------------------------- AnimatorExtensions

std::string AnimatorExtensions::FullName(const std::type_info& type) {
    // Handled apart because demangling would spell out the underlying basic_string template.
    if (type == typeid(std::string)) return "std::string";
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer must release it with free,
    // not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// The accessor is looked up by name on the first call and kept for later ones; the two lookups
// below work the same way.
std::string AnimatorExtensions::GetCurrentStateName(const Animator& animator, int layer) {
    if (!_getCurrentStateName)
        _getCurrentStateName =
            BuildFastOpenMemberDelegate<Animator, int, std::string>("GetCurrentStateName");
    return _getCurrentStateName(animator, layer);
}

std::string AnimatorExtensions::GetNextStateName(const Animator& animator, int layer) {
    if (!_getNextStateName)
        _getNextStateName =
            BuildFastOpenMemberDelegate<Animator, int, std::string>("GetNextStateName");
    return _getNextStateName(animator, layer);
}

std::string AnimatorExtensions::ResolveHash(const Animator& animator, int hash) {
    if (!_resolveHash)
        _resolveHash = BuildFastOpenMemberDelegate<Animator, int, std::string>("ResolveHash");
    return _resolveHash(animator, hash);
}

// The first clip with the name wins. A result of 0 also means that no clip has it.
float AnimatorExtensions::GetLength(const Animator& animator, std::string_view aniName) {
    for (const engine::AnimationClip& clip : animator.animationClips())
        if (clip.name == aniName) return clip.length;
    return 0;
}

// ---------------------------------------------------------------- AnimatorExtend

void AnimatorExtend::SetTrigger(Animator& animator, std::string_view name,
                                std::function<void()> callback, float normalizedTime, int layer) {
    // The trigger is set even when Callback then drops the request because a watcher is still
    // active.
    animator.SetTrigger(name);
    Callback(animator, std::move(callback), normalizedTime, layer);
}

void AnimatorExtend::SetTrigger(Animator& animator, int index, std::function<void()> callback,
                                float normalizedTime, int layer) {
    animator.SetTrigger(index);
    Callback(animator, std::move(callback), normalizedTime, layer);
}

void AnimatorExtend::SetInteger(Animator& animator, std::string_view name, int value,
                                std::function<void()> callback, float normalizedTime, int layer) {
    animator.SetInteger(name, value);
    Callback(animator, std::move(callback), normalizedTime, layer);
}

void AnimatorExtend::Callback(Animator& animator, std::function<void()> callback,
                              float normalizedTime, int layer) {
    engine::GameObject& object = animator.gameObject();
    // A watcher that is done may still be attached until the end of the frame, beside the
    // one that replaces it.
    for (const auto& component : object.components()) {
        auto* watcher = dynamic_cast<AnimatorOverCallback*>(component.get());
        if (!watcher) continue;
        if (watcher->Watching()) {
            engine::Log::Info("already have callback");
            return;
        }
        engine::Destroy(*watcher);
    }
    // Added only after the loop, since attaching a component while walking the object's list could
    // invalidate the iteration.
    object.AddComponent<AnimatorOverCallback>().Set(animator, std::move(callback), normalizedTime,
                                                    layer);
}

// ---------------------------------------------------------------- AnimatorOverCallback

void AnimatorOverCallback::Set(Animator& id, std::function<void()> call, float normalized,
                               int layer) {
    // The fields are filled before the routine starts, because its first step reads ani and lay.
    ani = id;
    callback = std::move(call);
    lay = layer;
    triggerTime = normalized;
    watch_ = StartCoroutine(AnimatorOver(), "AnimatorOver");
}

// A watcher marked for destruction no longer counts, although its routine is still running while
// it makes the call. A callback can therefore request the next one on the same object.
bool AnimatorOverCallback::Watching() const {
    return !destroyPending() && !gameObject().destroyPending() &&
           engine::RoutineScheduler::Get().IsRunning(watch_);
}

// With its routine stopped the watcher could never finish, so it removes itself and the callback
// is not made.
void AnimatorOverCallback::OnDisable() {
    // Only a switched-off object stops the routine; a disabled component keeps watching.
    if (watch_ && !gameObject().activeInHierarchy()) engine::Destroy(*this);
}

engine::Routine AnimatorOverCallback::AnimatorOver() {
    // "Start again from the first step" is this loop: each pass reads, waits, then judges
    // what it read.
    for (;;) {
        // Fetched anew on each pass, as the animator may be destroyed during the wait.
        Animator* animator = ani.Get();
        if (!animator)
            throw std::runtime_error("AnimatorOverCallback on \"" + gameObject().Path() +
                                     "\": the animator it watches is missing");
        const engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(lay);
        co_await CommonKorvel::GetWait(firstEnter ? firstEnterTime : everyFrame);
        // Until a reading below 1 arrives, the state is taken as one that had already played out
        // before the request. With triggerTime 0.9, readings of 1.4, 0.1, 0.5 and 0.95 skip the
        // first, clear firstEnter on the second and fire on the last.
        if (firstEnter && info.normalizedTime >= 1) continue;
        firstEnter = false;
        if (info.normalizedTime >= triggerTime) {
            // Marked first, so a callback that throws does not leave the component behind
            // to drop every later request.
            engine::Destroy(*this);
            if (callback) callback();
            co_return;
        }
    }
}

// The callback and the routine handle are not among the visited fields.
void AnimatorOverCallback::Fields(engine::FieldVisitor& v) {
    v("ani", ani);
    v("lay", lay);
    v("firstEnterTime", firstEnterTime);
    v("everyFrame", everyFrame);
    v("firstEnter", firstEnter);
    v("triggerTime", triggerTime);
}

// The name must match the one Set passes to StartCoroutine; any other yields an empty routine.
engine::Routine AnimatorOverCallback::RoutineByName(std::string_view name) {
    if (name == "AnimatorOver") return AnimatorOver();
    return {};
}

}  // namespace Korvel
