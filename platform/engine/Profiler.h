#pragma once
// The engine's memory statistics (bytes). Allocated and reserved come from
// the C heap (mallinfo2; the sanitizer allocator's figures in sanitizer
// builds). C++ has no managed heap: its size, used size, gen-0 collection
// count and the full-collection request are a host API that the game-logic
// module (its script VM) or a test fills; 0 until then. The graphics-driver
// figure is what the renderer reports for its buffers (0 without one).
// Safe from any thread (atomics; the collection handler under a lock).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

class EngineProfiler {
public:
    // Bytes in use in the C heap (mallinfo2 uordblks + hblkhd).
    static std::int64_t TotalAllocatedMemoryLong();
    // Bytes the C heap holds from the system (mallinfo2 arena + hblkhd).
    static std::int64_t TotalReservedMemoryLong();

    std::int64_t AllocatedMemoryForGraphicsDriver() const { return graphicsDriver_.load(); }
    void SetAllocatedMemoryForGraphicsDriver(std::int64_t bytes) { graphicsDriver_.store(bytes); }

    std::int64_t ManagedHeapSizeLong() const { return managedHeapSize_.load(); }
    std::int64_t ManagedUsedSizeLong() const { return managedUsedSize_.load(); }
    void SetManagedHeap(std::int64_t sizeBytes, std::int64_t usedBytes);

    // Collections of generation 0 (the only one counted).
    std::int64_t CollectionCount() const { return collections_.load(); }
    void SetCollectionCount(std::int64_t count) { collections_.store(count); }

    // A full collection: counted, and the handler (the script VM's) runs on
    // the calling thread when one is set.
    void Collect();
    std::int64_t CollectRequests() const { return collectRequests_.load(); }
    void SetCollectHandler(std::function<void()> handler);

private:
    std::atomic<std::int64_t> graphicsDriver_{0};
    std::atomic<std::int64_t> managedHeapSize_{0};
    std::atomic<std::int64_t> managedUsedSize_{0};
    std::atomic<std::int64_t> collections_{0};
    std::atomic<std::int64_t> collectRequests_{0};
    std::mutex handlerMutex_;  // guards collectHandler_; any thread
    std::function<void()> collectHandler_;
};

}  // namespace platform
