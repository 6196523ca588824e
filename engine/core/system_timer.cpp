#include "engine/core/system_timer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/dispatcher.h"

namespace engine {

bool CancellationToken::IsCancellationRequested() const {
    return flag_ && flag_->load(std::memory_order_acquire);
}

CancellationTokenSource::CancellationTokenSource()
    : flag_(std::make_shared<std::atomic<bool>>(false)) {}

CancellationToken CancellationTokenSource::Token() const {
    return CancellationToken(flag_);
}

void CancellationTokenSource::Cancel() {
    flag_->store(true, std::memory_order_release);
}

bool CancellationTokenSource::IsCancellationRequested() const {
    return flag_->load(std::memory_order_acquire);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
    CancellationToken token;
    std::function<void()> then;
};

struct TimerState {
    std::mutex mutex;
    std::condition_variable wake;
    // Keyed by due time, then by arrival, so equal delays fire in the order they were asked.
    std::map<std::pair<Clock::time_point, uint64_t>, Entry> pending;
    uint64_t nextArrival = 0;
    std::thread thread;
    uint64_t generation = 0;  // bumped by Shutdown: the thread of an older one stops
    bool exiting = false;     // set at process exit: no new thread may start after that
};

TimerState& State() {
    // Never freed, so a Delay from another static's destructor finds it; the thread itself
    // is joined by kExitGuard below.
    static TimerState* state = new TimerState();
    return *state;
}

void RunThread(TimerState& s, uint64_t generation) {
    std::unique_lock lock(s.mutex);
    while (s.generation == generation) {
        if (s.pending.empty()) {
            s.wake.wait(lock);
            continue;
        }
        const auto due = s.pending.begin()->first.first;
        if (Clock::now() < due) {
            s.wake.wait_until(lock, due);
            continue;  // woken early, by a new entry or a shutdown: look again
        }
        Entry entry = std::move(s.pending.begin()->second);
        s.pending.erase(s.pending.begin());
        if (entry.token.IsCancellationRequested()) continue;
        // Checked again on the main thread: a cancel may land while the work waits there.
        MainThreadDispatcher::Post([token = std::move(entry.token), then = std::move(entry.then)] {
            if (!token.IsCancellationRequested()) then();
        });
    }
}

struct ExitGuard {
    ~ExitGuard() {
        {
            std::lock_guard lock(State().mutex);
            State().exiting = true;
        }
        SystemTimer::Shutdown();
    }
};
const ExitGuard kExitGuard;

}  // namespace

void SystemTimer::Delay(std::chrono::milliseconds delay, CancellationToken token,
                        std::function<void()> then) {
    if (!then || token.IsCancellationRequested()) return;
    TimerState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.exiting) return;
    if (!s.thread.joinable()) s.thread = std::thread(RunThread, std::ref(s), s.generation);
    // Far enough to mean "never", near enough that the clock arithmetic cannot overflow.
    constexpr std::chrono::milliseconds kLongest = std::chrono::hours(24 * 365 * 100);
    const auto due = Clock::now() + std::min(delay, kLongest);
    s.pending.emplace(std::pair{due, s.nextArrival++}, Entry{std::move(token), std::move(then)});
    s.wake.notify_one();
}

void SystemTimer::Shutdown() {
    TimerState& s = State();
    std::thread thread;
    std::map<std::pair<Clock::time_point, uint64_t>, Entry> dropped;
    {
        std::lock_guard lock(s.mutex);
        ++s.generation;
        thread = std::move(s.thread);
        dropped.swap(s.pending);
    }
    s.wake.notify_all();
    if (thread.joinable()) thread.join();
    // The dropped work is destroyed here, outside the lock; the next Delay starts a new thread.
}

}  // namespace engine
