#pragma once
// Counts every heap allocation of a benchmark executable, so a benchmark can report its
// allocations per frame or step (zero in steady state is the goal). It replaces the
// global operator new, so include it in exactly one file of an executable.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<uint64_t> allocations{0};

inline uint64_t Allocations() {
    return allocations.load(std::memory_order_relaxed);
}

}  // namespace bench

// GCC cannot see that the matching delete below is ours too.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
