#pragma once
// Time sources behind one interface. Game (scaled) time is kept by the
// Player from the frame deltas; the clock gives wall time and real time.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // UTC wall time, Unix milliseconds.
    virtual std::int64_t UtcNowMs() const = 0;
    // Unscaled real time in milliseconds, monotonic, from an arbitrary origin.
    virtual std::int64_t RealtimeMs() const = 0;
    // The same real time in nanoseconds, for stopwatches that need less than
    // a millisecond. RealtimeMs() == RealtimeNs() / 1000000.
    virtual std::int64_t RealtimeNs() const { return RealtimeMs() * 1000000; }
};

class RealClock final : public IClock {
public:
    std::int64_t UtcNowMs() const override;
    std::int64_t RealtimeMs() const override;
    std::int64_t RealtimeNs() const override;
};

// Time moves only when told. Safe to read from any thread.
class ManualClock final : public IClock {
public:
    explicit ManualClock(std::int64_t utcStartMs = 1767225600000);  // 2026-01-01T00:00:00Z
    std::int64_t UtcNowMs() const override { return utc_.load(); }
    std::int64_t RealtimeMs() const override { return real_.load() / 1000000; }
    std::int64_t RealtimeNs() const override { return real_.load(); }
    // Moves wall and real time forward together.
    void Advance(std::int64_t ms);
    // Moves real time alone forward by nanoseconds (a stopwatch's reading
    // inside one frame; wall time stays).
    void AdvanceRealtimeNs(std::int64_t ns) { real_.fetch_add(ns); }
    // Sets wall time only (for date changes, clocks going backwards).
    void SetUtcMs(std::int64_t ms) { utc_.store(ms); }

private:
    std::atomic<std::int64_t> utc_;
    std::atomic<std::int64_t> real_{0};  // nanoseconds
};

}  // namespace platform
