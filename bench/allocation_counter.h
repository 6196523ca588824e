#pragma once
// Counts every heap allocation of a benchmark executable, so a benchmark can report its
// allocations per frame or step (zero in steady state is the goal). It replaces the
// global operator new, so include it in exactly one file of an executable.

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<uint64_t> allocations{0};
// While set, every allocation writes its size and call stack to standard error (raw
// addresses: `addr2line -Cfpe <executable>` names them), to find what allocates in a
// frame that should not.
inline std::atomic<bool> traceAllocations{false};

inline uint64_t Allocations() {
    return allocations.load(std::memory_order_relaxed);
}

inline void TraceAllocation(std::size_t size) {
    // backtrace() itself may allocate the first time; the flag keeps that from recursing.
    traceAllocations.store(false, std::memory_order_relaxed);
    void* frames[24];
    const int n = backtrace(frames, 24);
    std::fprintf(stderr, "-- allocation of %zu bytes:\n", size);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    traceAllocations.store(true, std::memory_order_relaxed);
}

}  // namespace bench

// GCC cannot see that the matching delete below is ours too.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (bench::traceAllocations.load(std::memory_order_relaxed)) bench::TraceAllocation(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
