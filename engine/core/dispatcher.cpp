#include "engine/core/dispatcher.h"

#include <fmt/format.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/log.h"

namespace engine {

namespace {

struct Work {
    uint64_t ticket;
    std::function<void()> run;
};

struct Queue {
    std::mutex mutex;
    std::deque<Work> items;
    uint64_t nextTicket = 0;
};

Queue& Pending() {
    // Never freed: the system timer's thread may post while statics are being destroyed.
    static Queue* queue = new Queue();
    return *queue;
}

}  // namespace

void MainThreadDispatcher::Post(std::function<void()> work) {
    if (!work) return;
    Queue& q = Pending();
    std::lock_guard lock(q.mutex);
    q.items.push_back({q.nextTicket++, std::move(work)});
}

void MainThreadDispatcher::RunPending() {
    Queue& q = Pending();
    // Tickets, not a swapped-out batch: work posted while this runs waits for the next call,
    // and a Clear from inside a work item still drops the rest.
    uint64_t end;
    {
        std::lock_guard lock(q.mutex);
        end = q.nextTicket;
    }
    for (;;) {
        std::function<void()> run;
        {
            std::lock_guard lock(q.mutex);
            if (q.items.empty() || q.items.front().ticket >= end) return;
            run = std::move(q.items.front().run);
            q.items.pop_front();
        }
        // The frame goes on whatever one piece of work does.
        try {
            run();
        } catch (const std::exception& e) {
            Log::Error(fmt::format("Main-thread work failed: {}", e.what()));
        } catch (...) {
            Log::Error("Main-thread work failed with an unknown exception");
        }
    }
}

void MainThreadDispatcher::Clear() {
    Queue& q = Pending();
    std::deque<Work> dropped;
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.items);
    }
    // Destroyed outside the lock: a captured object's destructor may post again.
}

}  // namespace engine
