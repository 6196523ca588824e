/*
 * Gives every Handled object a slot and a generation while it lives, and resolves such a pair back
 * to the object. Destruction raises the generation and frees the slot for reuse, so old handles
 * stop matching.
 */
#include "engine/core/handle.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

struct Slot {
    Handled* object = nullptr;
    uint32_t generation = 1;
};

// Process-wide table. Slot 0 is reserved so that a zero index means "no handle".
struct HandleTable {
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> freeList;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable();  // never freed: handles outlive statics
    return *table;
}

}  // namespace

Handled::Handled() {
    HandleTable& t = Table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
}

// An object at slot 5, generation 1 leaves the slot at generation 2. A handle {5, 1} then resolves
// to nullptr, even once a new object lives there as {5, 2}.
Handled::~Handled() {
    HandleTable& t = Table();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    ++s.generation;
    // After 4294967295 the count wraps to 0, which is skipped because a default HandleId carries
    // it.
    if (s.generation == 0) s.generation = 1;
    t.freeList.push_back(id_.index);
}

Handled* Handled::Resolve(HandleId id) {
    const HandleTable& t = Table();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

void DeadRefReached(HandleId id) {
    // A nonzero index means the reference was once set.
    if (id)
        std::fprintf(stderr,
                     "Reached through a Ref whose object is gone (slot %u, generation %u)\n",
                     id.index, id.generation);
    else
        std::fprintf(stderr, "Reached through an empty Ref\n");
    std::abort();
}

}  // namespace engine
