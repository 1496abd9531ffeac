#pragma once
// Cancellation tokens for async flows. Main thread only (post from other
// threads through the Dispatcher). Cancel() runs the registered callbacks
// synchronously, in registration order (an exception from one is rethrown
// after all have run); awaiters use this to resume their coroutine at once
// with OperationCanceledException. Callbacks may unregister others or free
// the source.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace platform {

namespace detail {
struct CancellationState;
}

class CancellationToken;

// Unregisters its callback when destroyed or reset.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id);
    CancellationRegistration(CancellationRegistration&& o) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& o) noexcept;
    ~CancellationRegistration();
    void Reset();

private:
    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
public:
    CancellationToken() = default;  // never fires
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state);

    bool IsCancellationRequested() const;
    bool CanBeCanceled() const { return static_cast<bool>(state_); }
    void ThrowIfCancellationRequested() const;
    // Runs `callback` when cancelled; at once when already cancelled.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;
    // Same source.
    bool operator==(const CancellationToken& o) const { return state_ == o.state_; }

private:
    std::shared_ptr<detail::CancellationState> state_;
};

class OperationCanceledException : public std::exception {
public:
    explicit OperationCanceledException(CancellationToken token) : token_(std::move(token)) {}
    const char* what() const noexcept override { return "The operation was canceled."; }
    // The token whose cancellation ended the wait (for a linked source, the
    // linked token; ask the sources which one fired).
    const CancellationToken& Token() const { return token_; }

private:
    CancellationToken token_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource();
    ~CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&&) noexcept;
    CancellationTokenSource& operator=(CancellationTokenSource&&) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;

    CancellationToken Token() const;
    bool IsCancellationRequested() const;
    void Cancel();
    // Cancels after `ms` of unscaled real time (the Player's IClock::RealtimeMs),
    // checked once per frame by the current Player. A later call replaces the
    // earlier one; the timer goes with the source.
    void CancelAfter(std::int64_t ms);

    // A source that is cancelled when it is, or when any of the tokens is.
    static CancellationTokenSource CreateLinked(const CancellationToken& a,
                                                const CancellationToken& b);

private:
    std::shared_ptr<detail::CancellationState> state_;
    std::shared_ptr<void> links_;  // registrations on the linked tokens
    std::shared_ptr<void> timer_;  // CancelAfter registration with the Player
};

}  // namespace platform
