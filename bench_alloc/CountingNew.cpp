// The global operator new of this executable: counts each allocation, then
// takes the memory from malloc (aligned_alloc for over-aligned types).
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench_alloc/AllocationCount.h"

namespace {

// Each allocating operator goes through Take or TakeAligned, which raise the process-wide atomic
// and the calling thread's own counter together. The deletes leave both alone, so the counts are
// of allocations made, not of blocks still live, and a caller measures a stretch of code by
// subtracting two readings.
std::atomic<std::uint64_t> allocations{0};
thread_local std::uint64_t threadAllocations = 0;

// Counts the request before malloc runs, so a failed one counts too. A size of 0 asks for 1 byte,
// since malloc(0) may return null and OrThrow would take that for a failure.
void* Take(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    return std::malloc(size ? size : 1);
}

void* TakeAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32
    // become (40 + 31) / 32 * 32 = 64, and 0 bytes become 32.
    const std::size_t rounded = ((size ? size : 1) + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}

// Turns null into std::bad_alloc for the throwing forms; the nothrow forms skip it and hand the
// null to their caller.
void* OrThrow(void* p) {
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

namespace benchalloc {

std::uint64_t AllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

std::uint64_t ThreadAllocationCount() {
    return threadAllocations;
}

}  // namespace benchalloc

void* operator new(std::size_t size) { return OrThrow(Take(size)); }
void* operator new[](std::size_t size) { return OrThrow(Take(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    return OrThrow(TakeAligned(size, align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return OrThrow(TakeAligned(size, align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return TakeAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return TakeAligned(size, align);
}

// Memory from malloc and from aligned_alloc both goes back through free, so no form needs the size
// or alignment it is given.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
