#pragma once
// The process-wide pool of ByteBuffers. Safe from any thread (one lock); the
// analyzer takes buffers on its logic thread and the main thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "perf/report/ByteBuffer.h"

namespace platform {
class EngineLog;
}

namespace Quorvel::Perf {

// A buffer from the pool; the end of its scope is its Dispose. Dispose hands
// the array back (or frees it) and leaves this handle with an empty buffer:
// a second Dispose only resets its indexes, and the buffer stays usable
// (its next write makes a new array). Belongs to one thread.
class PooledByteBuffer {
public:
    PooledByteBuffer() = default;
    explicit PooledByteBuffer(ByteBuffer buffer) : buffer_(std::move(buffer)) {}
    PooledByteBuffer(PooledByteBuffer&&) noexcept = default;
    PooledByteBuffer& operator=(PooledByteBuffer&& other) noexcept;
    ~PooledByteBuffer() { buffer_.Dispose(); }

    ByteBuffer& operator*() { return buffer_; }
    ByteBuffer* operator->() { return &buffer_; }
    ByteBuffer& Get() { return buffer_; }
    void Dispose() { buffer_.Dispose(); }

private:
    ByteBuffer buffer_;
};

class ByteBufferPool {
public:
    static constexpr std::int32_t InitialCapacity = 512;

    // A pooled buffer (indexes 0, the capacity it grew to) or a new one of
    // InitialCapacity bytes.
    static PooledByteBuffer Allocate();
    // A view of the caller's array (see ByteBuffer); never pooled again.
    static PooledByteBuffer Wrap(std::span<std::uint8_t> data);
    // The dispose callback of pooled buffers: takes the buffer's array back
    // while no more buffers came back than went out and it is not a view,
    // else frees it. Ignores a buffer without an array.
    static void Recycle(ByteBuffer& buffer);
    // Empties the pool.
    static void Dispose();

    // Where the imbalance lines go (set on the main thread; null: stderr).
    // The log must outlive every pool call until it is unset.
    static void SetLog(platform::EngineLog* log);

    // Buffers handed out minus buffers returned, since the last reset.
    static std::int32_t CheckCount();
    static std::size_t PooledCount();
};

}  // namespace Quorvel::Perf
