/*
 * Reads the process's memory figures from whichever allocator is in use and keeps the numbers that
 * a host reports about its script heap. The two static totals ask the allocator afresh on every
 * call, while the rest is member state held in atomics, plus one handler under a mutex.
 */
#include "platform/engine/Profiler.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_SANITIZER_HEAP 1
#include <cstddef>
// The sanitizer runtime's allocator figures (ASan and TSan export them).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" std::size_t __sanitizer_get_heap_size();
#endif

namespace platform {

std::int64_t EngineProfiler::TotalAllocatedMemoryLong() {
#ifdef QUORVEL_SANITIZER_HEAP
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const auto info = mallinfo2();
    // Large blocks served by mmap are not part of uordblks, so hblkhd is added to count them too.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

std::int64_t EngineProfiler::TotalReservedMemoryLong() {
#ifdef QUORVEL_SANITIZER_HEAP
    return static_cast<std::int64_t>(__sanitizer_get_heap_size());
#else
    const auto info = mallinfo2();
    return static_cast<std::int64_t>(info.arena + info.hblkhd);
#endif
}

void EngineProfiler::SetManagedHeap(std::int64_t sizeBytes, std::int64_t usedBytes) {
    managedHeapSize_.store(sizeBytes);
    managedUsedSize_.store(usedBytes);
}

void EngineProfiler::Collect() {
    collectRequests_.fetch_add(1);
    std::function<void()> handler;
    {
        // The handler is copied under the lock and called after it is released, so it may itself
        // call SetCollectHandler without deadlock.
        std::lock_guard lock(handlerMutex_);
        handler = collectHandler_;
    }
    if (handler)
        handler();
}

void EngineProfiler::SetCollectHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex_);
    collectHandler_ = std::move(handler);
}

}  // namespace platform
