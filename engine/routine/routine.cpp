#include "engine/routine/routine.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/core/log.h"
#include "engine/core/time.h"

// How the scheduler runs a routine
//
// A started routine is one entry: the root coroutine frame plus, while it awaits nested
// routines, a chain of child frames (each child knows its parent). Only the innermost
// frame, the leaf, is ever suspended on a wait; the scheduler checks the leaf's wait and
// resumes the leaf. When a frame finishes, its parent is resumed at once, in the same step.
//
// Frames are never destroyed while routine code may be on the stack (depth_ > 0): Stop,
// StopAll, Clear and a dead owner only mark the entry dead, and Reap destroys the frames
// once the outermost scheduler call is about to return. That makes stopping oneself, or
// stopping another routine mid-pass, safe.
//
// A pass only looks at the entries that existed when it began, so a routine started during
// the pass waits for the next one.

namespace engine {

// Room a new entry's strings get at once: an object path or a routine name rarely needs
// more, so a reused entry takes the next routine's without growing.
constexpr std::size_t kEntryNameRoom = 64;
constexpr std::size_t kEntryContextRoom = 256;
// Entries the scheduler has list room for before its first start.
constexpr std::size_t kEntriesRoom = 256;

struct RoutineScheduler::Entry {
    Entry() {
        name.reserve(kEntryNameRoom);
        context.reserve(kEntryContextRoom);
    }
    uint64_t id = 0;
    HandleId owner;
    std::string name;
    std::string context;
    Routine::Handle root;
    Routine::Handle leaf;  // the frame that is suspended, or about to be resumed
    bool dead = false;
};

// -- coroutine frames --

namespace {

// Frames are pooled in classes of 64-byte steps up to 1 KiB (a routine's locals rarely
// need more; larger frames go to the heap each time). A class's free blocks form a list
// threaded through the blocks themselves. The pool is never destroyed, so frames freed by
// destructors at exit still find it; the blocks it holds then are the process's to drop.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 16;

struct FreeFrame {
    FreeFrame* next;
};

// A class that runs out takes a run of blocks at once, as many as it has made so far (at
// least kFirstRun): a thousand guys' routines reaching a new high mid-match then cost an
// allocation now and then, not one per frame. The runs are kept here, so the leak checker
// sees every block reachable, in use or not.
constexpr std::size_t kFirstRun = 16;
constexpr std::size_t kMaxRuns = 40;  // doubling: far more frames than memory holds

struct FramePool {
    std::atomic_flag busy;  // routines run on the main thread, but nothing forbids others
    FreeFrame* free[kFrameClasses];
    void* runs[kFrameClasses][kMaxRuns];
    std::size_t runCount[kFrameClasses];
    std::size_t made[kFrameClasses];  // blocks made per class
};
constinit FramePool framePool{};

class FramePoolLock {
  public:
    FramePoolLock() {
        while (framePool.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~FramePoolLock() { framePool.busy.clear(std::memory_order_release); }
    FramePoolLock(const FramePoolLock&) = delete;
    FramePoolLock& operator=(const FramePoolLock&) = delete;
};

// A free block is poisoned for AddressSanitizer, so a frame used after its end is still
// reported although its memory stays with the pool. The link stays readable: the leak
// checker skips poisoned memory and would take the blocks behind it for leaks.
void Poison(void* block, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(static_cast<char*>(block) + sizeof(FreeFrame),
                                size - sizeof(FreeFrame));
#else
    (void)block;
    (void)size;
#endif
}
void Unpoison(void* block, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(block, size);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t steps = (size + kFrameStep - 1) / kFrameStep;
    if (steps == 0 || steps > kFrameClasses) return ::operator new(size);
    const std::size_t blockSize = steps * kFrameStep;
    {
        const FramePoolLock lock;
        const std::size_t c = steps - 1;
        if (!framePool.free[c] && framePool.runCount[c] < kMaxRuns) {
            const std::size_t count = std::max(kFirstRun, framePool.made[c]);
            auto* run = static_cast<char*>(::operator new(count* blockSize));
            framePool.runs[c][framePool.runCount[c]++] = run;
            framePool.made[c] += count;
            for (std::size_t i = count; i-- > 0;) {
                auto* block = reinterpret_cast<FreeFrame*>(run + i * blockSize);
                block->next = framePool.free[c];
                framePool.free[c] = block;
                Poison(block, blockSize);
            }
        }
        if (FreeFrame* block = framePool.free[c]) {
            Unpoison(block, blockSize);
            framePool.free[c] = block->next;
            return block;
        }
    }
    return ::operator new(blockSize);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t steps = (size + kFrameStep - 1) / kFrameStep;
    if (steps == 0 || steps > kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    const FramePoolLock lock;
    auto* block = static_cast<FreeFrame*>(frame);
    block->next = framePool.free[steps - 1];
    framePool.free[steps - 1] = block;
    Poison(block, steps * kFrameStep);
}

// -- Routine --

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::Seconds;
    resumeAt = Time::time() + std::max(w.seconds, 0.0f);
    issuedFrame = Time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForNextFrame) {
    wait = WaitKind::NextFrame;
    issuedFrame = Time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForFixedStep) {
    wait = WaitKind::FixedStep;
    issuedFrame = Time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(Routine&& nested) {
    // The scheduler starts the child as soon as this frame has suspended; starting it here
    // would nest one resume inside another for every level of nesting.
    wait = WaitKind::Child;
    child = nested.Release();
    if (child) child.promise().parent = Handle::from_promise(*this);
    return {};
}

// -- RoutineScheduler --

namespace {

void DestroyChain(Routine::Handle leaf) {
    // Innermost first: a child's locals may refer to its parent's.
    while (leaf) {
        Routine::Handle parent = leaf.promise().parent;
        leaf.destroy();
        leaf = parent;
    }
}

bool OwnerGone(HandleId owner) {
    return owner && Handled::Resolve(owner) == nullptr;
}

}  // namespace

RoutineScheduler& RoutineScheduler::Get() {
    static RoutineScheduler scheduler;
    return scheduler;
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
    for (Entry* e : spare_) delete e;
}

RoutineScheduler::Entry* RoutineScheduler::NewEntry(HandleId owner, std::string_view name,
                                                    Routine::Handle h) {
    Entry* e;
    if (!spare_.empty()) {
        e = spare_.back();
        spare_.pop_back();
    } else {
        e = new Entry();
        // Every entry is in one of the two lists, so with room for all of them in both,
        // neither grows in a later start or reap.
        if (++made_ > entries_.capacity() || made_ > spare_.capacity()) {
            const std::size_t room = std::max(kEntriesRoom, 2 * made_);
            entries_.reserve(room);
            spare_.reserve(room);
        }
    }
    e->id = nextId_++;
    e->owner = owner;
    e->name.assign(name);  // into the storage a reused entry already has
    e->root = e->leaf = h;
    e->dead = false;
    return e;
}

RoutineHandle RoutineScheduler::Run(Entry& e) {
    entries_.push_back(&e);
    ++depth_;
    Drive(e);
    --depth_;
    RoutineHandle result = e.dead ? RoutineHandle{} : RoutineHandle{e.id};
    if (depth_ == 0) Reap();
    return result;
}

RoutineHandle RoutineScheduler::Start(HandleId owner, std::string name, Routine routine,
                                      std::string_view context) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    Entry* e = NewEntry(owner, name, h);
    e->context.assign(context.data(), context.size());
    return Run(*e);
}

RoutineHandle RoutineScheduler::Start(HandleId owner, std::string_view name, Routine routine,
                                      ContextWriter write, const void* subject) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    Entry* e = NewEntry(owner, name, h);
    write(subject, e->context);
    return Run(*e);
}

void RoutineScheduler::Drive(Entry& e) {
    for (;;) {
        if (OwnerGone(e.owner)) {
            Kill(e);
            return;
        }
        Routine::Handle h = e.leaf;
        Routine::promise_type& p = h.promise();
        p.wait = Routine::WaitKind::None;
        h.resume();
        if (e.dead) return;  // stopped from inside; Reap destroys the frames

        if (h.done()) {
            if (p.error) {
                // A failure anywhere in the chain ends the whole routine: the frames above
                // were waiting for work that did not happen.
                try {
                    std::rethrow_exception(p.error);
                } catch (const std::exception& ex) {
                    Log::Error(fmt::format("Routine '{}' of {} failed: {}", e.name,
                                           e.context.empty() ? "(no context)" : e.context,
                                           ex.what()));
                } catch (...) {
                    Log::Error(fmt::format("Routine '{}' of {} failed: unknown exception", e.name,
                                           e.context.empty() ? "(no context)" : e.context));
                }
                Kill(e);
                return;
            }
            Routine::Handle parent = p.parent;
            if (!parent) {
                Kill(e);
                return;
            }
            parent.promise().child = {};
            h.destroy();
            e.leaf = parent;
            continue;
        }

        switch (p.wait) {
            case Routine::WaitKind::Child:
                if (p.child) e.leaf = p.child;  // an empty routine is awaited as done
                continue;
            case Routine::WaitKind::None:
                continue;
            case Routine::WaitKind::Seconds:
            case Routine::WaitKind::NextFrame:
            case Routine::WaitKind::FixedStep:
                return;
        }
    }
}

void RoutineScheduler::Kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    if (depth_ == 0) Reap();
}

void RoutineScheduler::Reap() {
    // Destroying a frame runs its locals' destructors, which may stop or start routines;
    // keep depth_ raised so they only mark entries, and sweep until nothing is left.
    ++depth_;
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < entries_.size(); ++i) {
            Entry* e = entries_[i];
            if (!e->dead || !e->leaf) continue;
            Routine::Handle leaf = e->leaf;
            e->leaf = e->root = {};
            DestroyChain(leaf);
            again = true;
        }
    }
    --depth_;
    if (depth_ != 0) return;

    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i];
        if (e->dead) {
            spare_.push_back(e);
        } else {
            entries_[kept++] = e;
        }
    }
    entries_.resize(kept);
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
    if (id == 0) return nullptr;
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry* e, uint64_t v) { return e->id < v; });
    if (it == entries_.end() || (*it)->id != id) return nullptr;
    return *it;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (Entry* e = Find(handle.id)) Kill(*e);
}

void RoutineScheduler::Stop(HandleId owner, std::string_view name) {
    ++depth_;
    for (Entry* e : entries_) {
        if (!e->dead && e->owner == owner && e->name == name) e->dead = true;
    }
    --depth_;
    if (depth_ == 0) Reap();
}

void RoutineScheduler::StopAll(HandleId owner) {
    ++depth_;
    for (Entry* e : entries_) {
        if (!e->dead && e->owner == owner) e->dead = true;
    }
    --depth_;
    if (depth_ == 0) Reap();
}

void RoutineScheduler::Clear() {
    for (Entry* e : entries_) e->dead = true;
    if (depth_ == 0) Reap();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.id);
    return e && !e->dead && !OwnerGone(e->owner);
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry* e) {
        return !e->dead && !OwnerGone(e->owner);
    }));
}

void RoutineScheduler::ResumeFrame() {
    const uint64_t frame = Time::frameCount();
    const double now = Time::time();
    ++depth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i];
        if (e->dead) continue;
        if (OwnerGone(e->owner)) {
            e->dead = true;
            continue;
        }
        const Routine::promise_type& p = e->leaf.promise();
        bool ready = false;
        switch (p.wait) {
            case Routine::WaitKind::Seconds:
                ready = frame > p.issuedFrame && now >= p.resumeAt;
                break;
            case Routine::WaitKind::NextFrame:
                ready = frame > p.issuedFrame;
                break;
            case Routine::WaitKind::None:
            case Routine::WaitKind::FixedStep:
            case Routine::WaitKind::Child:
                break;
        }
        if (ready) Drive(*e);
    }
    --depth_;
    if (depth_ == 0) Reap();
}

void RoutineScheduler::ResumeFixedStep() {
    ++depth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i];
        if (e->dead) continue;
        if (OwnerGone(e->owner)) {
            e->dead = true;
            continue;
        }
        if (e->leaf.promise().wait == Routine::WaitKind::FixedStep) Drive(*e);
    }
    --depth_;
    if (depth_ == 0) Reap();
}

}  // namespace engine
