#pragma once
// Heap allocations counted by this executable's global operator new (every
// form, every thread) since it started.
#include <cstdint>

namespace benchalloc {

std::uint64_t AllocationCount();
// Those of the calling thread only.
std::uint64_t ThreadAllocationCount();

}  // namespace benchalloc
