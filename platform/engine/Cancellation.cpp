/*
 * Carries a cancel signal from a source to whoever holds its tokens. The source and its tokens
 * share one state object, which holds the flag and the callbacks, while a registration points to
 * it weakly and so doesn't keep it alive. Register stores a callback under a fresh id; Cancel on
 * the state sets the flag and empties the map by running it. Timers and linked sources end in that
 * same Cancel, so whichever comes first wins and the rest return early.
 */
#include "platform/engine/Cancellation.h"

#include <map>
#include <utility>

#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace platform {

namespace detail {

// One cancellation flag and its callbacks, shared by a source and its tokens.
struct CancellationState {
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;  // by registration order

    // Runs every callback once, in registration order. A callback may
    // unregister others or drop the last reference to this state (the
    // caller holds one). Exceptions are rethrown after all have run.
    void Cancel() {
        if (cancelled)
            return;
        // Set before any callback runs, so a nested Cancel returns at once and a Register made
        // from a callback runs its function directly, adding nothing to the map being emptied.
        cancelled = true;
        std::exception_ptr first;
        while (!callbacks.empty()) {
            // Moved out and erased before the call: the function stays alive while it runs even if
            // it resets its own registration. begin() is looked up afresh each round because a
            // callback may erase other entries.
            auto callback = std::move(callbacks.begin()->second);
            callbacks.erase(callbacks.begin());
            try {
                callback();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        if (first)
            std::rethrow_exception(first);
    }
};

}  // namespace detail

// --- CancellationRegistration

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state,
                                                   std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& o) noexcept
    : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(
    CancellationRegistration&& o) noexcept {
    if (this != &o) {
        Reset();
        state_ = std::move(o.state_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() {
    Reset();
}

void CancellationRegistration::Reset() {
    // Ids start at 1, so id 0 matches no entry; once Cancel has taken the callback out, the erase
    // finds nothing.
    if (auto state = state_.lock())
        state->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

// --- CancellationToken

CancellationToken::CancellationToken(std::shared_ptr<detail::CancellationState> state)
    : state_(std::move(state)) {}

bool CancellationToken::IsCancellationRequested() const {
    return state_ && state_->cancelled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested())
        throw OperationCanceledException(*this);
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!state_ || !callback)
        return {};
    if (state_->cancelled) {
        // Runs inside Register, so the caller holds no registration yet and an exception from the
        // callback reaches it directly.
        callback();
        return {};
    }
    const auto id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return CancellationRegistration(state_, id);
}

// --- CancellationTokenSource

CancellationTokenSource::CancellationTokenSource()
    : state_(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource::~CancellationTokenSource() = default;
CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&&) noexcept = default;
CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&&) noexcept =
    default;

CancellationToken CancellationTokenSource::Token() const {
    return CancellationToken(state_);
}

bool CancellationTokenSource::IsCancellationRequested() const {
    return state_ && state_->cancelled;
}

void CancellationTokenSource::Cancel() {
    if (!state_)
        return;
    auto state = state_;  // callbacks may destroy this source
    // Must come before the callbacks: one of them may destroy this source, and its members can't
    // be touched after that.
    timer_.reset();
    state->Cancel();
}

void CancellationTokenSource::CancelAfter(std::int64_t ms) {
    if (!state_ || state_->cancelled)
        return;
    auto& player = Player::Current();
    auto timer = std::make_shared<detail::CancelTimer>();
    // A negative delay counts as 0, which still goes through the timer.
    timer->dueRealMs = player.Clock().RealtimeMs() + (ms > 0 ? ms : 0);
    timer->fire = [weak = std::weak_ptr(state_)] {
        if (auto state = weak.lock())
            state->Cancel();
    };
    player.Scheduler().AddTimer(timer);
    timer_ = std::move(timer);  // replaces (and so drops) an earlier timer
}

CancellationTokenSource CancellationTokenSource::CreateLinked(const CancellationToken& a,
                                                              const CancellationToken& b) {
    CancellationTokenSource linked;
    struct Links {
        CancellationRegistration a, b;
    };
    auto links = std::make_shared<Links>();
    auto cancel = [weak = std::weak_ptr(linked.state_)] {
        if (auto state = weak.lock())
            state->Cancel();
    };
    // If `a` is already cancelled, this cancels the linked state at once and the source is
    // returned cancelled; a later call through `b` then finds the flag set and returns.
    links->a = a.Register(cancel);
    links->b = b.Register(cancel);
    linked.links_ = std::move(links);
    return linked;
}

}  // namespace platform
