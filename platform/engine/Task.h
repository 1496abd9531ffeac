#pragma once
// Coroutines for async flows on the main thread.
//
// Task<T> is lazy: it starts when awaited (or when handed to Spawn) and has
// a single awaiter. An exception thrown in the body propagates to the
// awaiter. Spawn() starts a Task<void> as fire-and-forget: an exception that
// escapes it goes to the unobserved-error handler (by default an error line
// in the current Player's log).
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

template <class T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation = std::noop_coroutine();
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            return h.promise().continuation;
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T Take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void Take() {
        if (error)
            std::rethrow_exception(error);
    }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_)
            handle_.destroy();
    }

    bool IsValid() const { return static_cast<bool>(handle_); }
    bool IsDone() const { return handle_ && handle_.done(); }

    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle h;
            bool await_ready() noexcept { return !h || h.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> cont) noexcept {
                h.promise().continuation = cont;
                return h;
            }
            T await_resume() { return h.promise().Take(); }
        };
        return Awaiter{handle_};
    }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}
}  // namespace detail

using UnobservedErrorHandler = std::function<void(std::exception_ptr)>;
// Replaces the handler; an empty one restores the default (log an error).
void SetUnobservedErrorHandler(UnobservedErrorHandler handler);
void ReportUnobservedError(std::exception_ptr error);

// Starts the task now (it runs synchronously to its first suspension) and
// forgets it. Its frame is freed when it finishes.
void Spawn(Task<void> task);

}  // namespace platform
