/*
 * Runs a component's coroutine under a token that is cancelled by Stop or by the owner's
 * destruction. The handle and the wrapping coroutine share one State, so the handle can be dropped
 * while the body runs on.
 */
#include "platform/engine/Routine.h"

#include "platform/engine/Scene.h"

namespace platform {

struct Routine::State {
    CancellationTokenSource source;
    bool finished = false;
};

namespace {

Task<void> Run(std::shared_ptr<Routine::State> state, Task<void> body) {
    // A destructor sets the flag so that it is set however the body ends: by return, by
    // cancellation or by another exception.
    struct Finish {
        Routine::State& s;
        ~Finish() { s.finished = true; }
    } finish{*state};
    try {
        co_await std::move(body);
    } catch (const OperationCanceledException&) {
        // Stopped, or its object went.
    }
}

}  // namespace

Routine Routine::Start(const Component& owner,
                       const std::function<Task<void>(CancellationToken)>& body) {
    Routine routine;
    routine.state_ = std::make_shared<State>();
    // The source must be in the state before body is called, because the body receives its token
    // and runs to its first wait inside this call.
    routine.state_->source =
        CancellationTokenSource::CreateLinked(owner.DestroyToken(), CancellationToken{});
    Spawn(Run(routine.state_, body(routine.state_->source.Token())));
    return routine;
}

void Routine::Stop() {
    if (state_ && !state_->finished)
        state_->source.Cancel();
}

bool Routine::IsRunning() const {
    return state_ && !state_->finished;
}

}  // namespace platform
