/*
 * Counts heap allocations by replacing the global operator new and delete with malloc-backed
 * versions that bump an atomic counter. Address-sanitizer builds keep their own allocator and
 * report -1 instead.
 */
#include "counting_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
long long swarm::testing::AllocationCount() {
    return -1;
}
#else
namespace {
std::atomic<long long> allocations{0};
}

long long swarm::testing::AllocationCount() {
    return allocations;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif
