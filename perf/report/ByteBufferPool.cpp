/*
 * Hands out byte buffers and takes them back for reuse, with one process-wide state behind a
 * mutex. HandOut pops the newest pooled buffer or makes one, adds 1 to the check count and sets
 * Recycle as the dispose callback; disposing the buffer then runs Recycle, which subtracts 1 and
 * pools or drops it. When the count leaves -10..100, the pool is emptied, the count restarts at 0
 * and an error is logged after the lock is released.
 */
#include "perf/report/ByteBufferPool.h"

#include <execinfo.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"

namespace Quorvel::Perf {
namespace {

constexpr std::int32_t kMinCheckCount = -10;
constexpr std::int32_t kMaxCheckCount = 100;

struct PoolState {
    PoolState() { pool.reserve(kMaxCheckCount + 28); }

    std::mutex mutex;
    std::vector<ByteBuffer> pool;          // any thread, under mutex
    std::int32_t poolCheckCount = 0;       // any thread, under mutex
    platform::EngineLog* log = nullptr;    // any thread, under mutex
};

PoolState& State() {
    static PoolState state;
    return state;
}

platform::EngineLog& FallbackLog() {
    static platform::EngineLog log;
    return log;
}

// Under the lock: an imbalance empties the pool and restarts the count.
// Returns whether it did, so the caller logs once the lock is released.
bool CheckPool(PoolState& state, std::vector<ByteBuffer>& freed) {
    // Both limits still pass: a count of 101 or -11 is the first to trip it.
    if (state.poolCheckCount >= kMinCheckCount && state.poolCheckCount <= kMaxCheckCount) {
        return false;
    }
    // The buffers move to the caller's vector, which outlives the lock, so their arrays are freed
    // outside it.
    freed.swap(state.pool);
    state.pool.reserve(kMaxCheckCount + 28);
    state.poolCheckCount = 0;
    return true;
}

std::string CallStackText() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string text;
    // One malloc block holds all the lines, so a single free releases it; null means the
    // allocation failed.
    char** symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += symbols ? symbols[i] : "?";
    }
    std::free(symbols);
    return text;
}

void ReportImbalance(platform::EngineLog* log) {
    platform::EngineLog& target = log ? *log : FallbackLog();
    target.Error("ByteBufferPool error");
    target.Log("ByteBufferPool error: " + CallStackText());
}

// Counts a buffer handed out; `take` fills it under the lock.
template <typename Take>
PooledByteBuffer HandOut(Take take) {
    PoolState& state = State();
    ByteBuffer buffer;
    std::vector<ByteBuffer> freed;
    platform::EngineLog* log = nullptr;
    bool imbalance = false;
    {
        std::lock_guard lock(state.mutex);
        if (state.pool.empty()) {
            buffer = take(nullptr);
        } else {
            ByteBuffer popped = std::move(state.pool.back());
            state.pool.pop_back();
            buffer = take(&popped);
        }
        // Counted once take has returned, so a failed allocation adds nothing.
        ++state.poolCheckCount;
        imbalance = CheckPool(state, freed);
        log = state.log;
    }
    if (imbalance) {
        ReportImbalance(log);
    }
    // Set on each hand-out, since Dispose removed the callback when a pooled buffer last came
    // back.
    buffer.SetOnDispose(&ByteBufferPool::Recycle);
    return PooledByteBuffer(std::move(buffer));
}

}  // namespace

PooledByteBuffer& PooledByteBuffer::operator=(PooledByteBuffer&& other) noexcept {
    if (this != &other) {
        // The buffer held so far goes back first; the move assignment below would drop its
        // callback uncalled.
        buffer_.Dispose();
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

PooledByteBuffer ByteBufferPool::Allocate() {
    return HandOut([](ByteBuffer* popped) {
        return popped ? std::move(*popped) : ByteBuffer::Allocate(InitialCapacity);
    });
}

PooledByteBuffer ByteBufferPool::Wrap(std::span<std::uint8_t> data) {
    return HandOut([data](ByteBuffer* popped) {
        if (!popped) {
            return ByteBuffer::Wrap(data);
        }
        popped->SetRawBuffer(data);
        return std::move(*popped);
    });
}

void ByteBufferPool::Recycle(ByteBuffer& buffer) {
    // A buffer that was moved from has passed its array on, so it must not lower the count.
    if (!buffer.HasArray()) {
        return;
    }
    PoolState& state = State();
    ByteBuffer dropped;  // freed once the lock is released
    std::vector<ByteBuffer> freed;
    platform::EngineLog* log = nullptr;
    bool imbalance = false;
    {
        std::lock_guard lock(state.mutex);
        --state.poolCheckCount;
        imbalance = CheckPool(state, freed);
        log = state.log;
        // Below 0, more buffers came back than went out and this one is not kept; a view is not
        // kept either. After an imbalance the count is 0 again, so an owned buffer starts the new
        // pool.
        if (state.poolCheckCount >= 0 && !buffer.IsWrap()) {
            state.pool.push_back(std::move(buffer));
        } else {
            dropped = std::move(buffer);
        }
    }
    if (imbalance) {
        ReportImbalance(log);
    }
}

void ByteBufferPool::Dispose() {
    PoolState& state = State();
    // Declared ahead of the lock so it is destroyed after the unlock. The check count stays, as
    // buffers still out can yet be returned.
    std::vector<ByteBuffer> freed;
    std::lock_guard lock(state.mutex);
    freed.swap(state.pool);
}

void ByteBufferPool::SetLog(platform::EngineLog* log) {
    PoolState& state = State();
    std::lock_guard lock(state.mutex);
    state.log = log;
}

std::int32_t ByteBufferPool::CheckCount() {
    PoolState& state = State();
    std::lock_guard lock(state.mutex);
    return state.poolCheckCount;
}

std::size_t ByteBufferPool::PooledCount() {
    PoolState& state = State();
    std::lock_guard lock(state.mutex);
    return state.pool.size();
}

}  // namespace Quorvel::Perf
