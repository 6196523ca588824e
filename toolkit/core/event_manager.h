#pragma once
// The toolkit's event hub: sixteen process-wide events through which the match, the
// money, the score and the camera are announced without anyone holding anyone.
//
//   MulticastEvent<Args...>  listeners in the order added, raised synchronously
//   EventManager             the sixteen events
//   EventNames               the name of the graph hook the game pushes the match state on
//
// Subscribers add their listener on their first frame and never remove it:
//
//   void Start() override { Korvel::EventManager::GameType.Add(this, &Guy::GameStart); }
//
// A listener bound to an engine object (a component, a scene object, a transform: anything
// with a handle) is skipped once that object is destroyed, and leaves the list when the
// raise that skipped it ends: after a scene reload only the new scene's listeners run, and
// the old scene's do not pile up match after match. Components on inactive objects still
// hear (alive is what counts).
// Transforms travel as engine::Ref<engine::Transform>, so a listener that keeps one can
// tell when its object is gone; a Transform* converts on the way in.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/game_object.h"

namespace Korvel {

namespace event_detail {

// What Remove matches a listener by: its owner and its method.
struct ListenerKey {
    const void* owner = nullptr;
    const std::type_info* method = nullptr;  // the method's type; null for a lambda
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};

    template <class M>
    static ListenerKey Of(const void* owner, M method) {
        static_assert(sizeof(M) <= sizeof(bytes), "a method pointer this wide is not supported");
        ListenerKey k;
        k.owner = owner;
        k.method = &typeid(M);
        std::memcpy(k.bytes.data(), &method, sizeof(M));
        return k;
    }
    bool Matches(const ListenerKey& other) const;
};

// False once the owning engine object has been destroyed (a listener without one is always
// alive).
bool OwnerAlive(engine::HandleId owner);

}  // namespace event_detail

template <class... Args>
class MulticastEvent {
  public:
    constexpr MulticastEvent() = default;
    MulticastEvent(const MulticastEvent&) = delete;
    MulticastEvent& operator=(const MulticastEvent&) = delete;

    // A method of `owner`. An owner that is an engine object (engine::Handled) is watched:
    // once it is destroyed the listener is skipped. Any other owner must outlive its
    // listener.
    template <class Owner, class Method>
    requires std::is_member_function_pointer_v<Method> &&
        std::is_invocable_v<Method, Owner*, Args...>
    void Add(Owner* owner, Method method) {
        Push(HandleOf(owner), event_detail::ListenerKey::Of(owner, method),
             [owner, method](Args... args) { (owner->*method)(args...); });
    }
    // A free function or a static method.
    void Add(void (*function)(Args...)) {
        Push({}, event_detail::ListenerKey::Of(nullptr, function), function);
    }
    // A callable bound to `owner` (skipped once it is destroyed) or to none (nullptr).
    // It cannot be removed.
    template <class F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>) &&
        std::is_invocable_v<F&, Args...> void Add(const engine::Handled* owner, F&& callable) {
        event_detail::ListenerKey key;
        key.owner = owner;
        Push(HandleOf(owner), key, std::function<void(Args...)>(std::forward<F>(callable)));
    }

    // Removes the latest listener added with the same owner and the same method.
    template <class Owner, class Method>
    requires std::is_member_function_pointer_v<Method>
    void Remove(Owner* owner, Method method) {
        RemoveKey(event_detail::ListenerKey::Of(owner, method));
    }
    void Remove(void (*function)(Args...)) {
        RemoveKey(event_detail::ListenerKey::Of(nullptr, function));
    }

    // Calls every listener once, in the order added, before returning. Listeners added
    // meanwhile wait for the next raise; listeners removed meanwhile are not called. A
    // listener that raises an event runs that raise to its end before the next listener.
    // A listener whose owner has died is skipped and goes with the removed ones once the
    // outermost raise of this event ends: the list is never shortened under a raise.
    void Invoke(Args... args) {
        const size_t count = listeners_.size();
        ++raising_;
        struct Done {
            MulticastEvent* self;
            ~Done() {
                if (--self->raising_ == 0) self->DropRemoved();
            }
        } done{this};
        for (size_t i = 0; i < count; ++i) {
            // Stable while it runs: the list holds pointers, and nothing is freed mid-raise.
            Listener& l = *listeners_[i];
            if (l.removed) continue;
            if (!event_detail::OwnerAlive(l.owner)) {
                l.removed = true;
                continue;
            }
            l.call(args...);
        }
    }

    // Listeners in the list, including those of destroyed owners that no raise has
    // skipped yet.
    size_t listenerCount() const {
        size_t n = 0;
        for (const auto& l : listeners_) n += l->removed ? 0 : 1;
        return n;
    }

  private:
    struct Listener {
        engine::HandleId owner;
        event_detail::ListenerKey key;
        std::function<void(Args...)> call;
        bool removed = false;
    };

    template <class Owner>
    static engine::HandleId HandleOf(Owner* owner) {
        if constexpr (std::is_base_of_v<engine::Handled, Owner>)
            return owner ? static_cast<const engine::Handled*>(owner)->handleId()
                         : engine::HandleId{};
        else
            return {};
    }

    void Push(engine::HandleId owner, const event_detail::ListenerKey& key,
              std::function<void(Args...)> call) {
        listeners_.push_back(std::unique_ptr<Listener>(new Listener{owner, key, std::move(call)}));
    }

    void RemoveKey(const event_detail::ListenerKey& key) {
        for (size_t i = listeners_.size(); i-- > 0;) {
            Listener& l = *listeners_[i];
            if (l.removed || !l.key.method || !l.key.Matches(key)) continue;
            l.removed = true;
            if (raising_ == 0) DropRemoved();
            return;
        }
    }

    void DropRemoved() {
        std::erase_if(listeners_, [](const std::unique_ptr<Listener>& l) { return l->removed; });
    }

    std::vector<std::unique_ptr<Listener>> listeners_;
    int raising_ = 0;
};

class EventManager {
  public:
    EventManager() = delete;

    // true: the match runs; false: it is over.
    static constinit inline MulticastEvent<bool> GameType{};
    static constinit inline MulticastEvent<bool> GameWinOrFail{};
    static constinit inline MulticastEvent<> GameNext{};
    static constinit inline MulticastEvent<> GameLevelUp{};
    static constinit inline MulticastEvent<bool> GamePause{};
    static constinit inline MulticastEvent<bool> PlayerDeath{};
    static constinit inline MulticastEvent<engine::Ref<engine::Transform>> EnemyDeath{};
    static constinit inline MulticastEvent<engine::Ref<engine::Transform>> EnemyInfo{};
    static constinit inline MulticastEvent<engine::Ref<engine::Transform>> PlayerInfo{};
    static constinit inline MulticastEvent<engine::Ref<engine::Transform>, std::string> EnemyType{};
    static constinit inline MulticastEvent<engine::Ref<engine::Transform>, std::string>
        PlayerType{};
    // The character the player now controls.
    static constinit inline MulticastEvent<engine::Ref<engine::Transform>> CameraLookAt{};
    // (false, amount) when paid, (true, amount) when received.
    static constinit inline MulticastEvent<bool, int32_t> GoldChange{};
    static constinit inline MulticastEvent<bool, int32_t> GemChange{};
    static constinit inline MulticastEvent<> ScoreChange{};
    static constinit inline MulticastEvent<> ScorePlayerChange{};
};

class EventNames {
  public:
    EventNames() = delete;

    // The global graph hook of the EventMangerUnitBool node.
    static constexpr std::string_view EventMangerUnitBool = "EventMangerUnitBool";
};

}  // namespace Korvel
