#pragma once
// The two partners of an unlock area: whoever pays (found on the collider that walks in,
// or below it) and the locked thing it opens (on the area's `unlockTarget`). Components
// implement them beside engine::Component:
//
//   class Door : public engine::Component, public Korvel::IUnlockArea { ... };

#include <cstdint>

namespace Korvel {

class IUnlockPerson {
  public:
    virtual ~IUnlockPerson() = default;
    // True: pay from CurrencyManager's gold; false: through this person's own PayGold.
    virtual bool UseManager() { return true; }
    // Takes `needPay` from this person; true when it was taken.
    virtual bool PayGold(int32_t /*needPay*/) { return false; }
};

class IUnlockArea {
  public:
    virtual ~IUnlockArea() = default;
    // Opens (true) the locked thing.
    virtual void Unlock(bool open) = 0;
    // Its price, read once, on the area's first frame.
    virtual int32_t NeedGold() = 0;
};

}  // namespace Korvel
