#pragma once
// State behaviours that turn entering and leaving animation states into events:
//
//   SingleStateMachineBehaviour    reports the one state named by clipName
//   StateMachineBehaviorListener   reports every state whose name is in States
//   StateEvent<Args...>            their events, whose subscriber lists are swapped
//                                  atomically, so subscribing is safe from any thread
//
// Which state carries which behaviour is written in the animator controller file:
//   {"type": "SingleStateMachineBehaviour", "clipName": "Frank_Platformer@Getup02"}
// Game code finds them on an animator and subscribes:
//   for (auto* b : animator.GetBehaviours<Korvel::SingleStateMachineBehaviour>())
//       b->OnStateExitEvent.Add(this, &PlayerStateRushAt::BehaviourExit);
// The events carry (the state's short-name hash, a state name) and are raised on the main
// thread, during the animator's update.

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/state_machine_behaviour.h"
#include "toolkit/core/event_manager.h"

namespace Korvel {

// A multicast event: handlers run in the order added, one added twice runs twice, Remove
// takes away the latest registration of that owner and method. A raise calls the list
// as it stood when the raise began. A handler bound to a component is skipped once that
// component is destroyed.
//
// Subscribers come and go with every rush, so an edit reuses the list the edit before it
// retired, once no raise holds that one any more, and a method handler is a plain function
// pointer over the key's bytes rather than a std::function: subscribing and leaving stay
// off the heap once two lists have their room.
template <class... Args>
class StateEvent {
  public:
    // Both lists have room for one handler from the start, so that the first rush of a guy
    // made long before needs no allocation either.
    StateEvent() : handlers_(Room()), spare_(Room()) {}
    StateEvent(const StateEvent&) = delete;
    StateEvent& operator=(const StateEvent&) = delete;

    template <class Owner, class Method>
    requires std::is_member_function_pointer_v<Method> &&
        std::is_invocable_v<Method, Owner*, Args...>
    void Add(Owner* owner, Method method) {
        Handler h{HandleOf(owner), event_detail::ListenerKey::Of(owner, method), nullptr, {}};
        h.thunk = [](const Handler& self, Args... args) {
            Method m;
            std::memcpy(&m, self.key.bytes.data(), sizeof m);
            (static_cast<Owner*>(const_cast<void*>(self.key.owner))->*m)(args...);
        };
        Push(std::move(h));
    }
    void Add(void (*function)(Args...)) {
        Push({{}, event_detail::ListenerKey::Of(nullptr, function), nullptr, function});
    }
    // A callable bound to `owner` (or to none: nullptr). It cannot be removed.
    template <class F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>) &&
        std::is_invocable_v<F&, Args...> void Add(engine::Component* owner, F&& callable) {
        event_detail::ListenerKey key;
        key.owner = owner;
        Push({HandleOf(owner), key, nullptr,
              std::function<void(Args...)>(std::forward<F>(callable))});
    }

    template <class Owner, class Method>
    requires std::is_member_function_pointer_v<Method>
    void Remove(Owner* owner, Method method) {
        RemoveKey(event_detail::ListenerKey::Of(owner, method));
    }
    void Remove(void (*function)(Args...)) {
        RemoveKey(event_detail::ListenerKey::Of(nullptr, function));
    }

    void Invoke(Args... args) const {
        const std::shared_ptr<const List> list = handlers_.load();
        for (const Handler& h : *list) {
            if (!event_detail::OwnerAlive(h.owner)) continue;
            if (h.thunk)
                h.thunk(h, args...);
            else
                h.call(args...);
        }
    }

    size_t handlerCount() const { return handlers_.load()->size(); }

  private:
    struct Handler {
        engine::HandleId owner;
        event_detail::ListenerKey key;
        // A method of key.owner, kept in key.bytes; else `call` runs.
        void (*thunk)(const Handler& self, Args... args);
        std::function<void(Args...)> call;
    };
    using List = std::vector<Handler>;

    static std::shared_ptr<List> Room() {
        auto list = std::make_shared<List>();
        list->reserve(1);
        return list;
    }

    template <class Owner>
    static engine::HandleId HandleOf(Owner* owner) {
        if constexpr (std::is_base_of_v<engine::Handled, Owner>)
            return owner ? static_cast<const engine::Handled*>(owner)->handleId()
                         : engine::HandleId{};
        else
            return {};
    }

    // Edits take turns; raises never wait. The new list is built beside the current one and
    // swapped in whole, so a raise that loaded the old one goes on calling it undisturbed.
    template <class Edit>
    void Change(Edit edit) {
        const std::lock_guard<std::mutex> lock(editing_);
        const std::shared_ptr<const List> seen = handlers_.load();
        std::shared_ptr<List> next;
        if (spare_ && spare_.use_count() == 1) {
            // The last raise that held it has let go: what it read happened before this write.
            std::atomic_thread_fence(std::memory_order_acquire);
            next = std::move(spare_);
            *next = *seen;
        } else {
            next = std::make_shared<List>(*seen);
        }
        edit(*next);
        handlers_.store(next);
        // Made as a List by this class, so writing it again is sound once nobody reads it.
        spare_ = std::const_pointer_cast<List>(seen);
    }
    void Push(Handler h) {
        Change([&](List& list) { list.push_back(std::move(h)); });
    }
    void RemoveKey(const event_detail::ListenerKey& key) {
        Change([&](List& list) {
            for (size_t i = list.size(); i-- > 0;)
                if (list[i].key.method && list[i].key.Matches(key)) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    return;
                }
        });
    }

    std::atomic<std::shared_ptr<const List>> handlers_;
    std::mutex editing_;
    std::shared_ptr<List> spare_;  // the list the last edit retired
};

class SingleStateMachineBehaviour : public engine::StateMachineBehaviour {
  public:
    std::string clipName = "Idle";  // the state to report
    // (the state's hash, clipName)
    StateEvent<int, const std::string&> OnStateEnterEvent;
    StateEvent<int, const std::string&> OnStateExitEvent;

    void Fields(engine::FieldVisitor& v) override;

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
                      int layerIndex) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
                     int layerIndex) override;

    // The state is the one reported: clipName's hash, as the last enter or exit hook
    // computed it, is the state's.
    bool Valid(const engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
               int layerIndex) const;

  private:
    int _animatorIndex = 0;
};

class StateMachineBehaviorListener : public engine::StateMachineBehaviour {
  public:
    // Enters "Idle", "Bash", "Punching", "Dead" and "Dying backwards" into States.
    StateMachineBehaviorListener();

    std::string clipName = "Idle";  // kept for the controller files; the hooks ignore it
    // (the state's hash, its name in States)
    StateEvent<int, const std::string&> OnStateEnterEvent;
    StateEvent<int, const std::string&> OnStateExitEvent;

    // The known state names by hash, shared by every listener. Main thread only.
    static inline std::map<int, std::string> States;
    // Enters the name under its hash, replacing what was there.
    static void AddState(std::string_view stateName);

    void Fields(engine::FieldVisitor& v) override;

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
                      int layerIndex) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
                     int layerIndex) override;

    bool Valid(const engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
               int layerIndex) const;
    // Logs this behaviour's own name.
    void GetAnimationName() const;
};

}  // namespace Korvel
