#pragma once
// Routines: code that runs over frames, written as C++20 coroutines.
//
//   engine::Routine Blink(Light& l) {
//       for (;;) { l.Toggle(); co_await engine::WaitForSeconds{0.5f}; }
//   }
//
// A routine belongs to an owner (a component); it stops when the owner is destroyed or its
// object deactivated, and the scheduler drops it if the owner's handle dies. Starting one
// runs it at once up to its first wait. Waits resume in a later frame, never in the frame
// that began them.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

// Waits this many seconds of scaled game time. Stateless, so one object may be shared by
// any number of routines at once.
struct WaitForSeconds {
    float seconds = 0;
};
// Waits until the next frame's routine step.
struct WaitForNextFrame {};
// Waits until after the next fixed (physics) step.
struct WaitForFixedStep {};

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind : uint8_t { None, Seconds, NextFrame, FixedStep, Child };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;       // game time, for Seconds
        uint64_t issuedFrame = 0;  // the frame the wait began in
        Handle child;              // for Child: the nested routine awaited
        Handle parent;             // set on a nested routine: who waits for it
        std::exception_ptr error;

        // Frames come from a pool of blocks kept by size, so starting a routine costs no
        // heap allocation once a frame of its size has been made and ended before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(const WaitForSeconds* w) { return await_transform(*w); }
        std::suspend_always await_transform(WaitForNextFrame);
        std::suspend_always await_transform(WaitForFixedStep);
        // co_await another routine: it starts at once and this one waits until it ends.
        std::suspend_always await_transform(Routine&& child);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    // Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

  private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// Identifies one started routine; stays safe to use after the routine has ended.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

class RoutineScheduler {
  public:
    static RoutineScheduler& Get();

    // Runs `routine` at once up to its first wait; returns an empty handle if it ended
    // there. An exception escaping the routine is logged (with `context`) and ends it.
    RoutineHandle Start(HandleId owner, std::string name, Routine routine,
                        std::string_view context = {});
    // The same, with the context written by `write(subject, out)` into the scheduler's own
    // storage (reused from routine to routine) rather than made by the caller.
    using ContextWriter = void (*)(const void* subject, std::string& out);
    // The name is copied into the reused entry's storage, so a start allocates nothing.
    RoutineHandle Start(HandleId owner, std::string_view name, Routine routine, ContextWriter write,
                        const void* subject);
    // Stopping a routine that already ended is harmless.
    void Stop(RoutineHandle handle);
    // Every running routine of that owner and name.
    void Stop(HandleId owner, std::string_view name);
    void StopAll(HandleId owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // The frame loop's routine step: resumes what waits for time or the next frame.
    void ResumeFrame();
    // After each fixed step: resumes what waits for it.
    void ResumeFixedStep();
    // Destroys every routine without running it further.
    void Clear();

    ~RoutineScheduler();

  private:
    struct Entry;
    Entry* NewEntry(HandleId owner, std::string_view name, Routine::Handle h);
    RoutineHandle Run(Entry& e);
    void Drive(Entry& e);
    void Kill(Entry& e);
    void Reap();
    Entry* Find(uint64_t id) const;
    std::vector<Entry*> entries_;  // start order, which is also id order
    std::vector<Entry*> spare_;    // reaped entries, reused by Start
    uint64_t nextId_ = 1;
    std::size_t made_ = 0;  // entries ever made: the two lists' room
    int depth_ = 0;  // > 0 while routine code may be on the stack: frames are only marked dead
};

}  // namespace engine
