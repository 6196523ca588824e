#pragma once
// Helpers around the animator:
//
//   AnimatorExtensions    names of the current and next state, the name behind a hash, a
//                         clip's length; the name queries are bound by name on first use
//   AnimatorExtend        set a trigger or an integer and be called back when the
//                         animation that follows has played to a given point
//   AnimatorOverCallback  the component AnimatorExtend puts on the animator's object to
//                         watch the animation and run that callback once
//
//   Korvel::AnimatorExtend::SetTrigger(animator, "Wave", [] { ... });  // when Wave ends
//
// One request at a time per animator: while an AnimatorOverCallback on the object is
// still watching, a new request is dropped with the log line "already have callback". A
// watcher that is done no longer counts, though its component only goes at the end of the
// frame: one whose callback has run (so that callback may make the next request), and one
// whose object was switched off, which stops its watching for good and would otherwise
// block the animator until removed by hand.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/anim/animator.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"

namespace Korvel {

class AnimatorExtensions {
  public:
    using NameQuery = std::function<std::string(const engine::Animator&, int)>;

    // The state playing on `layer`; the state `layer` blends into ("" when none); the name
    // a state or parameter hash stands for ("" when none). Throw std::invalid_argument
    // when the animator lacks the query, std::out_of_range for a bad layer.
    static std::string GetCurrentStateName(const engine::Animator& animator, int layer);
    static std::string GetNextStateName(const engine::Animator& animator, int layer);
    static std::string ResolveHash(const engine::Animator& animator, int hash);
    // Seconds of the first clip of the animator's controller named exactly `aniName`; 0
    // when there is none.
    static float GetLength(const engine::Animator& animator, std::string_view aniName);

    // Binds to TTarget's query `methodName` taking one TArg (looked up in
    // TTarget::InternalMethods()). Throws std::invalid_argument when there is none, or
    // when its result is not a TResult.
    template <class TTarget, class TArg, class TResult>
    static std::function<TResult(const TTarget&, TArg)> BuildFastOpenMemberDelegate(
        std::string_view methodName);

    // The bound queries, empty until first used.
    static inline NameQuery _getCurrentStateName;
    static inline NameQuery _getNextStateName;
    static inline NameQuery _resolveHash;

    // "engine::Animator", "int", "std::string": type names as the messages give them.
    static std::string FullName(const std::type_info& type);
};

class AnimatorExtend {
  public:
    // Set the parameter, then Callback(animator, callback, normalizedTime, layer).
    static void SetTrigger(engine::Animator& animator, std::string_view name,
                           std::function<void()> callback, float normalizedTime = 1, int layer = 0);
    static void SetTrigger(engine::Animator& animator, int index, std::function<void()> callback,
                           float normalizedTime = 1, int layer = 0);
    static void SetInteger(engine::Animator& animator, std::string_view name, int value,
                           std::function<void()> callback, float normalizedTime = 1, int layer = 0);
    // Puts an AnimatorOverCallback on the animator's object and sets it watching; when
    // one there is still watching, logs "already have callback" and drops this callback.
    static void Callback(engine::Animator& animator, std::function<void()> callback,
                         float normalizedTime = 1, int layer = 0);
};

class AnimatorOverCallback : public engine::Component {
  public:
    engine::Ref<engine::Animator> ani;  // the animator watched
    std::function<void()> callback;     // run once, when the animation reaches triggerTime
    int lay = 0;                        // the layer watched
    float firstEnterTime = 0.1f;        // seconds before the first sample
    float everyFrame = 0.03f;           // seconds between later samples
    // True until a sample shows a state that had not yet played through once.
    bool firstEnter = true;
    float triggerTime = 1;  // normalised time at which the callback runs

    void Set(engine::Animator& id, std::function<void()> call, float normalized, int layer);
    // Set and not yet done: its routine runs and its callback has not.
    bool Watching() const;
    // Samples the layer's current state record, waiting firstEnterTime before the first
    // sample and everyFrame before each later one. Each sample looks at the record read
    // before its wait: while firstEnter holds, a record at 1 or more (the state that was
    // playing before the request took effect) is passed over; after that, the first record
    // at triggerTime or more runs the callback and destroys this component.
    engine::Routine AnimatorOver();

    // Switched off with its object, the watch has ended without an answer: the watcher
    // leaves so that the animator takes requests again.
    void OnDisable() override;

    void Fields(engine::FieldVisitor& v) override;
    engine::Routine RoutineByName(std::string_view name) override;

  private:
    engine::RoutineHandle watch_;
};

// ---------------------------------------------------------------- template definitions

template <class TTarget, class TArg, class TResult>
std::function<TResult(const TTarget&, TArg)> AnimatorExtensions::BuildFastOpenMemberDelegate(
    std::string_view methodName) {
    const std::string signature = FullName(typeid(TTarget)) + "." + std::string(methodName) + "(" +
                                  FullName(typeid(TArg)) + ")";
    if constexpr (requires { TTarget::InternalMethods(); }) {
        for (const engine::InternalMethod& m : TTarget::InternalMethods()) {
            if (m.name != methodName || *m.argument != typeid(TArg)) continue;
            if (*m.result != typeid(TResult))
                throw std::invalid_argument("Expected " + signature +
                                            " to have return type of string but was " +
                                            FullName(*m.result));
            return reinterpret_cast<TResult (*)(const TTarget&, TArg)>(m.function);
        }
    }
    throw std::invalid_argument("Can't find method " + signature);
}

}  // namespace Korvel
