#pragma once
// Enum-keyed state machines: a host component names its states with an enumeration, and
// each value maps to one object of the class named prefix + value name ("PlayerState" +
// "Idle" = PlayerStateIdle), created once by name from the class registry when the host
// is created and reused on every visit. The host forwards the frame and contact hooks to
// the current state and runs exit, then enter, on every switch.
//
//   enum class GuyState { Wait, Idle };        // with an engine::EnumNames specialisation
//   class Guy : public SingletonState<GuyState, NormalStateBase<Guy>> { ... };
//   class GuyStateIdle : public NormalStateBase<Guy> {
//       void StateEnter(engine::Component& host) override { NormalStateBase::StateEnter(host); ...
//       }
//   };
//   engine::ClassRegistry::Register<GuyStateIdle>(engine::kMainModule, "GuyStateIdle");

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"
#include "engine/scene/registry.h"

namespace Korvel {

// A small dictionary that keeps its keys in insertion order (the enumeration's order, for
// the state tables). Tables hold a dozen names at most, so a scan beats hashing.
template <class V>
class NameTable {
  public:
    using Entry = std::pair<std::string, V>;

    V* Find(std::string_view key) {
        for (Entry& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* Find(std::string_view key) const { return const_cast<NameTable*>(this)->Find(key); }
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    // Adds a value-initialised entry when the key is new.
    V& operator[](std::string_view key) {
        if (V* v = Find(key)) return *v;
        entries_.emplace_back(std::string(key), V{});
        return entries_.back().second;
    }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
};

// The base of every state class. Created by name, so it is a ClassObject with a
// parameterless constructor. The host is passed as the component it is; states bound to
// one host class use NormalStateBase<T>::Self instead of casting.
class StateBase : public engine::ClassObject {
  public:
    virtual void StateEnter(engine::Component& host) = 0;
    virtual void StateUpdate(engine::Component& host);
    virtual void StateExit(engine::Component& host);
    // Never called by the host; offered for states' own use.
    virtual void ColliderHit(engine::Component& host, engine::Collider& other);
    // Never started by the host; a state that needs a routine starts it on its host.
    virtual engine::Routine Coroutine();
    virtual void CollisionEnter(const engine::Collision& collision);
    virtual void CollisionExit(const engine::Collision& collision);
    virtual void TriggerEnter(engine::Collider& other);
    virtual void TriggerExit(engine::Collider& other);
    virtual void TriggerStay(engine::Collider& other);
    virtual void ControllerHit(const engine::ControllerColliderHit& hit);
};

// A multicast of (method name, target). The invocation list is fixed when a raise begins,
// so listeners added or removed by a listener take effect from the next raise.
//
// The list is copied on write, not on raise: a raise holds the list it began with, and an
// edit makes a new list only while some raise still holds the current one. States add and
// remove themselves on every switch but rarely inside a raise, so raising and switching
// stay free of the heap once the list has its room.
class StateEventHandler {
  public:
    using Listener = std::function<void(std::string_view methodName, engine::Handled* target)>;

    // With room for one listener (a state's own) from the start, so the first enter of a
    // state made long before needs no allocation either.
    StateEventHandler();
    // A copy shares the list until either side edits it; declared, so that a move copies
    // too and never leaves a handler without a list.
    StateEventHandler(const StateEventHandler&) = default;
    StateEventHandler& operator=(const StateEventHandler&) = default;

    void Add(const void* owner, Listener listener);
    // Removes the listener `owner` added last; nothing when it has none.
    void Remove(const void* owner);
    void Invoke(std::string_view methodName, engine::Handled* target) const;
    void operator()(std::string_view methodName, engine::Handled* target) const {
        Invoke(methodName, target);
    }
    size_t listenerCount() const { return listeners_->size(); }

  private:
    using List = std::vector<std::pair<const void*, Listener>>;
    // The list to edit: the current one, or a copy when a raise is still calling it.
    List& Writable();

    std::shared_ptr<List> listeners_;
};

// A state bound to its host class T. It listens to its own StateEvent only while it is
// current, so a raise after the state was left reaches nothing.
template <class T>
class NormalStateBase : public StateBase {
  public:
    T* Self = nullptr;  // the host, set on every enter (null when the host is not a T)
    StateEventHandler StateEvent;

    // Deriving states call these first in their own StateEnter and StateExit.
    void StateEnter(engine::Component& host) override {
        Self = dynamic_cast<T*>(&host);
        StateEvent.Add(this, [this](std::string_view methodName, engine::Handled* target) {
            StateEventCall(methodName, target);
        });
    }
    void StateExit(engine::Component&) override { StateEvent.Remove(this); }

    virtual void StateEventCall(std::string_view /*methodName*/, engine::Handled* /*target*/) {}
};

// The table build found a class of the right name that is not a kind of the host's
// state base.
class StateCastError : public std::bad_cast {
  public:
    explicit StateCastError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

namespace state_detail {
// The game's code module (CommonKorvel::LoadCheck), asked once per table build.
std::string_view GameModule();
// Logs a switch: Change type from "<old>" to "<new>" ., old in cyan and new in green.
void LogChange(std::string_view oldName, std::string_view newName);
void LogMissingState(const engine::Component& host, std::string_view className,
                     std::string_view stayIn);
}  // namespace state_detail

namespace KorvelExtensions {

// One empty entry per name of the enumeration T, in value order; `source` only fixes T.
template <engine::NamedEnum T>
NameTable<std::nullptr_t> ToDictionary(T /*source*/) {
    NameTable<std::nullptr_t> table;
    for (std::string_view name : engine::EnumNames<T>::names) table[name] = nullptr;
    return table;
}

// The state table: for each key, a new object of the class prefixName + key, looked up
// first in the toolkit's own module and then in the game's module, which wins. A key
// without a class gets no entry. Throws StateCastError for a class that is not an S.
template <class S, class V>
NameTable<std::unique_ptr<S>> ToClass(const NameTable<V>& dictionary, std::string_view prefixName) {
    NameTable<std::unique_ptr<S>> table;
    const std::string_view modules[] = {engine::kCoreModule, state_detail::GameModule()};
    for (std::string_view module : modules) {
        for (const auto& entry : dictionary) {
            const std::string className = std::string(prefixName) + entry.first;
            std::unique_ptr<engine::ClassObject> made =
                engine::ClassRegistry::Create(module, className);
            if (!made) continue;
            S* state = dynamic_cast<S*>(made.get());
            if (!state)
                throw StateCastError("\"" + className + "\" is not a " + engine::TypeName<S>());
            made.release();
            table[entry.first].reset(state);
        }
    }
    return table;
}

}  // namespace KorvelExtensions

// The same names without a value of T to fix it, with empty entries typed for the state
// base S. (CommonKorvel is a class of its own header, so this one stands beside it.)
template <engine::NamedEnum T, class S>
NameTable<S*> ToDictionary() {
    NameTable<S*> table;
    for (std::string_view name : engine::EnumNames<T>::names) table[name] = nullptr;
    return table;
}

// The host component. T is the state enumeration, S the state base of its classes.
template <engine::NamedEnum T, class S>
class SingletonState : public engine::Component {
    static_assert(std::is_base_of_v<StateBase, S>, "S must derive from StateBase");

  public:
    std::string prefixName;  // prefix of the state class names
    T currentState{};        // its value at creation is the initial state
    bool showLog = false;    // log every switch
    S* Current = nullptr;    // empty until the first frame's switch
    NameTable<std::unique_ptr<S>> stateDict;

    // Told of every switch of every host of this kind the moment it is recorded, before the
    // new state's enter runs, so a switch made inside an enter follows the one that caused
    // it. `from` equals `to` on the first frame's forced entry. For traces and tools; the
    // game itself never sets it.
    static inline std::function<void(SingletonState& host, T from, T to)> Recorded;

    T CurrentState() const { return currentState; }
    // The only public way to switch; writing the value it already has does nothing.
    void CurrentState(T v) { ChangeType(v, false); }

    void Fields(engine::FieldVisitor& v) override {
        v("prefixName", prefixName);
        v("currentState", currentState);
        v("showLog", showLog);
    }

    // Deriving hosts that override these hooks call them first.
    void Awake() override {
        stateDict =
            KorvelExtensions::ToClass<S>(KorvelExtensions::ToDictionary(currentState), prefixName);
    }
    void Start() override { ChangeType(currentState, true); }
    void Update() override {
        if (Current) Current->StateUpdate(*this);
    }
    void OnTriggerEnter(engine::Collider& other) override {
        if (Current) Current->TriggerEnter(other);
    }
    void OnTriggerExit(engine::Collider& other) override {
        if (Current) Current->TriggerExit(other);
    }
    void OnTriggerStay(engine::Collider& other) override {
        if (Current) Current->TriggerStay(other);
    }
    void OnCollisionEnter(const engine::Collision& collision) override {
        if (Current) Current->CollisionEnter(collision);
    }
    void OnCollisionExit(const engine::Collision& collision) override {
        if (Current) Current->CollisionExit(collision);
    }
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override {
        if (Current) Current->ControllerHit(hit);
    }

  private:
    // A state's StateEnter or StateExit may write CurrentState; that nested switch runs to
    // completion inside this one, and this one then goes on with its remaining steps.
    void ChangeType(T type, bool forced) {
        if (!forced && currentState == type) return;
        std::unique_ptr<S>* next = stateDict.Find(engine::EnumName(type));
        if (!next || !*next) {
            // Nothing has been left yet, so staying where it is keeps the host sound.
            state_detail::LogMissingState(*this, prefixName + std::string(engine::EnumName(type)),
                                          engine::EnumName(currentState));
            return;
        }
        if (Current && !IsExiting(Current)) ExitCurrent();
        if (showLog)
            state_detail::LogChange(engine::EnumName(currentState), engine::EnumName(type));
        const T from = currentState;
        currentState = type;
        Current = next->get();
        if (Recorded) Recorded(*this, from, type);
        Current->StateEnter(*this);
    }

    // Exits Current. A switch nested in that exit does not exit the same state again (that
    // would recurse for ever), and the state it entered is exited here in turn, so that
    // every enter is paired with one exit before the outer switch enters its own target.
    void ExitCurrent() {
        const size_t depth = exiting_.size();
        struct Unwind {
            std::vector<S*>& list;
            size_t depth;
            ~Unwind() { list.resize(depth); }
        } unwind{exiting_, depth};
        while (Current && !IsExiting(Current)) {
            S* leaving = Current;
            exiting_.push_back(leaving);
            leaving->StateExit(*this);
        }
    }

    bool IsExiting(const S* state) const {
        for (const S* s : exiting_)
            if (s == state) return true;
        return false;
    }

    std::vector<S*> exiting_;  // states whose StateExit is running, outermost first
};

// A host base with only a prefix; nothing derives from it yet.
class SingletonMachine : public engine::Component {
  public:
    std::string prefixName;

    void Fields(engine::FieldVisitor& v) override { v("prefixName", prefixName); }
};

}  // namespace Korvel
