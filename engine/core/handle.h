#pragma once
// Handles that know when their object is gone. Every engine object a reference can point at
// (scene objects, components, assets) derives from Handled; Ref<T> stores the slot index and
// the generation, so a reference to a destroyed object tests as missing instead of dangling.
// Reaching through one with -> or * is a fault that debug builds stop at once.

#include <cstdint>
#include <type_traits>

namespace engine {

struct HandleId {
    uint32_t index = 0;  // 0 is never used: a default HandleId is "none"
    uint32_t generation = 0;
    friend bool operator==(const HandleId&, const HandleId&) = default;
    explicit operator bool() const { return index != 0; }
};

class Handled {
  public:
    Handled();
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled();

    HandleId handleId() const { return id_; }

    // The live object behind a handle, or nullptr once it has been destroyed.
    static Handled* Resolve(HandleId id);

  private:
    HandleId id_;
};

// Reports the reference (empty, or its object's old slot and generation) and aborts.
[[noreturn]] void DeadRefReached(HandleId id);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Handled*>(p)->handleId() : HandleId{}) {}
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (!id_) return nullptr;
        Handled* h = Handled::Resolve(id_);
        return h ? static_cast<T*>(h) : nullptr;
    }
    // Reaching through a missing reference is a fault of the caller, caught in debug builds
    // here rather than as a crash somewhere behind it; test first, or use Get().
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    // True when the reference was set, even if its object has died since.
    bool WasSet() const { return static_cast<bool>(id_); }
    HandleId id() const { return id_; }
    void Reset() { id_ = {}; }

    // Identity comparison; two references to destroyed objects compare by their old
    // identity, and a dead reference also equals an empty one (as a null test would say).
    friend bool operator==(const Ref& a, const Ref& b) {
        if (a.id_ == b.id_) return true;
        return !a.Get() && !b.Get();
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.Get(); }

  private:
    T* Checked() const {
        T* p = Get();
#ifndef NDEBUG
        if (!p) DeadRefReached(id_);
#endif
        return p;
    }

    HandleId id_;
};

// Ref<Base> to Ref<Derived>; empty when the object is not a Derived.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& r) {
    return Ref<To>(dynamic_cast<To*>(r.Get()));
}

}  // namespace engine
