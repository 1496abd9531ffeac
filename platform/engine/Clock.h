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
};

class RealClock final : public IClock {
public:
    std::int64_t UtcNowMs() const override;
    std::int64_t RealtimeMs() const override;
};

// Time moves only when told. Safe to read from any thread.
class ManualClock final : public IClock {
public:
    explicit ManualClock(std::int64_t utcStartMs = 1767225600000);  // 2026-01-01T00:00:00Z
    std::int64_t UtcNowMs() const override { return utc_.load(); }
    std::int64_t RealtimeMs() const override { return real_.load(); }
    // Moves wall and real time forward together.
    void Advance(std::int64_t ms);
    // Sets wall time only (for date changes, clocks going backwards).
    void SetUtcMs(std::int64_t ms) { utc_.store(ms); }

private:
    std::atomic<std::int64_t> utc_;
    std::atomic<std::int64_t> real_{0};
};

}  // namespace platform
