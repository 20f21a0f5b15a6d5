#pragma once

// Allocations made so far by the program through operator new, counted by
// replacing it (counting_new.cpp); -1 where the sanitizers own the allocator.
namespace swarm::testing {
long long AllocationCount();
}
