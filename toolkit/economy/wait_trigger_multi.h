#pragma once
// A trigger volume that times every person inside it on its own: a person's countdown of
// `waitTime` starts at its first physics step of staying inside, runs down by one fixed
// step per step, and each time it has run out the receiver's TriggerEnter gets the
// person's collider and the countdown starts again. With steps of dt a person that stays
// fires every ceil(waitTime / dt) + 1 steps, counted from its first stay step (every
// step from its second one on when waitTime is 0). Leaving forgets the person: coming
// back starts from the full waitTime.
//
// The receiver is the IWaitTrigger on `triggerTarget`'s object (this object when unset),
// looked up on the first frame; without one the countdowns still run. The display on `UI`
// is looked up but never shown: this variant has no single wait to show.
//
// Countdowns are kept in double and a remainder under a thousandth of a step counts as
// run out, so that 1 s at 0.02 s steps is exactly 50 steps rather than 51 through the
// rounding of 0.02. Nothing is reset when the object is switched off.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel {

// A table keyed by person. Persons are keyed by the handle of their person component, so a
// destroyed person's address reused by a new component never inherits its countdown. A
// trigger holds the few guys standing in it, so a scan of a vector beats hashing, and the
// vector keeps its room as persons come and go: no allocation per arrival.
template <class V>
class PersonTable {
  public:
    using Entry = std::pair<engine::HandleId, V>;
    using iterator = typename std::vector<Entry>::iterator;

    // Room for a crowd in a hole from the start, so the first crowd costs nothing either.
    PersonTable() { entries_.reserve(8); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    iterator find(const engine::HandleId& person) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.first == person; });
    }
    bool contains(const engine::HandleId& person) { return find(person) != end(); }
    // Adds a value-initialised entry when the person is new.
    V& operator[](const engine::HandleId& person) {
        iterator it = find(person);
        if (it != end()) return it->second;
        return entries_.emplace_back(person, V{}).second;
    }
    // Adds the entry unless the person has one; true when added.
    bool emplace(const engine::HandleId& person, V value) {
        if (find(person) != end()) return false;
        entries_.emplace_back(person, std::move(value));
        return true;
    }
    // The entry after the erased one.
    iterator erase(iterator at) { return entries_.erase(at); }
    // How many were erased: 0 or 1.
    size_t erase(const engine::HandleId& person) {
        iterator it = find(person);
        if (it == end()) return 0;
        entries_.erase(it);
        return 1;
    }

  private:
    std::vector<Entry> entries_;
};

class WaitTriggerMulti : public engine::Component {
  public:
    // -- set in the editor --
    float waitTime = 1;  ///< each person's cycle, s. [Limit: > 0]
    int32_t layer = 0;   ///< colliders on layers outside this mask are ignored
    engine::Ref<engine::Transform> triggerTarget;  ///< whose receiver; unset: this object
    engine::Ref<engine::Transform> UI;             ///< looked up, never shown

    // -- at run time --
    InterfaceRef<IWaitTrigger> _trigger;  // the receiver
    // Each person's remaining seconds, and its collider beside it.
    PersonTable<double> triggerPersonsTime;
    PersonTable<engine::Ref<engine::Collider>> triggerPersons;
    InterfaceRef<IWaitTriggerUI> UITrigger;  // looked up, never called
    engine::Ref<engine::Collider> cache;     // not used by this variant

    // Finds the receiver.
    void Start() override;

    void Fields(engine::FieldVisitor& v) override;

  protected:
    // The stay rule: one step of the person's countdown, firing when it has run out.
    void OnTriggerStay(engine::Collider& other) override;
    // The exit rule: a timed person leaving is forgotten and the receiver told.
    void OnTriggerExit(engine::Collider& other) override;

  private:
    // Drops the countdowns of persons destroyed while inside (their colliders never left).
    void ForgetDeadPersons();
};

}  // namespace Korvel
