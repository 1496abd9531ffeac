#include "platform/engine/Task.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"

namespace platform {

namespace {

// Guards the handler; it may be replaced and reported to from any thread.
std::mutex gHandlerMutex;
UnobservedErrorHandler gHandler;

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// An Exception message: the line "Unobserved task error: <what>".
void ReportByDefault(const std::exception_ptr& error) {
    const auto line = "Unobserved task error: " + Describe(error);
    auto& log = Player::HasCurrent() ? Player::Current().Log() : StderrLog();
    log.Exception(line, ExceptionCondition(error), "at platform::Spawn (an unobserved task)");
}

// The coroutine that owns a spawned task: starts at once, frees itself at
// the end.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { ReportUnobservedError(std::current_exception()); }
    };
};

Detached RunDetached(Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const OperationCanceledException&) {
        // A cancelled flow is not an error.
    } catch (...) {
        ReportUnobservedError(std::current_exception());
    }
}

}  // namespace

void SetUnobservedErrorHandler(UnobservedErrorHandler handler) {
    std::lock_guard lock(gHandlerMutex);
    gHandler = std::move(handler);
}

void ReportUnobservedError(std::exception_ptr error) {
    if (!error)
        return;
    UnobservedErrorHandler handler;
    {
        std::lock_guard lock(gHandlerMutex);
        handler = gHandler;
    }
    try {
        if (handler) {
            handler(error);
        } else {
            ReportByDefault(error);
        }
    } catch (...) {
        // A failing handler must not take down the frame that reported.
    }
}

void Spawn(Task<void> task) {
    if (!task.IsValid())
        return;
    RunDetached(std::move(task));
}

}  // namespace platform
