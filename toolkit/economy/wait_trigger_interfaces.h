#pragma once
// The three sides of a wait trigger: what counts as a person, who is told when a wait
// ends, and an optional display of the wait. Components implement them next to
// engine::Component (class PlayerBody : public engine::Component, public
// IWaitTriggerPerson), and the triggers find them on objects with GetComponent.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Collider;
}

namespace Korvel {

// A marker: a collider counts as a person when its own object carries a component that
// implements this.
class IWaitTriggerPerson {
  public:
    virtual ~IWaitTriggerPerson() = default;
};

// The receiver of a wait trigger.
class IWaitTrigger {
  public:
    virtual ~IWaitTrigger() = default;
    // A wait of `time` seconds has begun.
    virtual void TriggerBefore(float /*time*/) {}
    // The wait has ended with the person still inside; `other` is the person's collider.
    virtual void TriggerEnter(engine::Collider& other) = 0;
    // The wait was abandoned or the person left; `other` may be nullptr (abandoned with no
    // collider to name).
    virtual void TriggerExit(engine::Collider* /*other*/) {}
};

// What shows a wait to the player.
class IWaitTriggerUI {
  public:
    virtual ~IWaitTriggerUI() = default;
    // Show a wait of `time` seconds.
    virtual void TriggerEnter(float time) = 0;
    // Hide it.
    virtual void TriggerExit() {}
};

// A reference to an interface implemented by a component, which, like engine::Ref, tests
// as missing once that component is destroyed. Implementations that are not components
// (test doubles) are held as plain pointers.
template <class I>
class InterfaceRef {
  public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    InterfaceRef(I* p) : ptr_(p) {
        if (auto* handled = dynamic_cast<engine::Handled*>(p)) id_ = handled->handleId();
    }

    I* Get() const {
        if (!ptr_) return nullptr;
        if (id_ && !engine::Handled::Resolve(id_)) return nullptr;
        return ptr_;
    }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Identity of what is behind it: a handle that outlives a destroyed object's address.
    engine::HandleId id() const { return id_; }

    // Same object, alive or not; a dead reference also equals an empty one.
    friend bool operator==(const InterfaceRef& a, const InterfaceRef& b) {
        if (a.ptr_ == b.ptr_ && a.id_ == b.id_) return true;
        return !a.Get() && !b.Get();
    }

  private:
    I* ptr_ = nullptr;
    engine::HandleId id_;
};

}  // namespace Korvel
