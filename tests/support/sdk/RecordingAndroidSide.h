#pragma once
// Recording fakes of Android-side classes sharing one journal, registered in
// the bridge's class registry before the SDK first uses them. Thread-safe.
//
// Callbacks: a call that carries a callback object (a proxy argument) is
// answered from a script (ScriptCallback: per class, method and first int
// argument, e.g. the provider, a sequence of answers given on that one
// callback), posted to the main thread like the Linux side's answers (they
// run at the next frame); a call without a script holds its callback until
// the test releases it (ReleaseHeld answers at once, on the test's thread).
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Player.h"

namespace testsupport {

// One answer of a callback object (ZeltoSdkEngineCallBack).
struct CallbackAnswer {
    bool success = true;
    std::string json;  // success: InvokeSuccessHandler(json)
    int code = 0;      // failure: InvokeFailureHandler(code, message)
    std::string message;

    static CallbackAnswer Success(std::string json) { return {true, std::move(json), 0, {}}; }
    static CallbackAnswer Failure(int code, std::string message) {
        return {false, {}, code, std::move(message)};
    }
    void GiveTo(platform::android::AndroidProxy& callback) const {
        if (success) {
            platform::android::InvokeChecked(callback, "InvokeSuccessHandler",
                                             {platform::android::AndroidValue(json)});
        } else {
            platform::android::InvokeChecked(callback, "InvokeFailureHandler",
                                             {platform::android::AndroidValue(code),
                                              platform::android::AndroidValue(message)});
        }
    }
};

class RecordingAndroidSide {
public:
    struct Call {
        std::string className;
        int instance;        // 1, 2, ... per class in creation order
        std::string method;  // "<init>" for a construction
        platform::android::AndroidArgs args;
    };

    // Each construction of `className` makes a new recording object.
    void Register(const std::string& className) {
        auto state = state_;
        platform::android::AndroidClassDefinition definition;
        definition.construct = [state, className](const platform::android::AndroidArgs& args) {
            int number = 0;
            {
                std::lock_guard lock(state->mutex);
                number = ++state->instances[className];
            }
            state->Record(className, number, "<init>", args);
            return std::shared_ptr<platform::android::AndroidInstance>(
                std::make_shared<Instance>(state, className, number));
        };
        platform::android::AndroidClassRegistry::Instance().Register(className,
                                                                     std::move(definition));
    }

    // Scripted answer of every object of the class (unscripted: null).
    void Answer(const std::string& className, const std::string& method,
                platform::android::AndroidValue value) {
        std::lock_guard lock(state_->mutex);
        state_->answers[{className, method}] = std::move(value);
    }
    // The method throws AndroidException(RuntimeException, message).
    void Fail(const std::string& className, const std::string& method, std::string message) {
        std::lock_guard lock(state_->mutex);
        state_->failures[{className, method}] = std::move(message);
    }

    // Answers the callback of every later call of (class, method) whose first
    // argument is the int `key` (nullopt: whatever it is) with `answers`, in
    // order, posted to the main thread. A later script of the same key wins.
    void ScriptCallback(const std::string& className, const std::string& method,
                        std::optional<int> key, std::vector<CallbackAnswer> answers) {
        std::lock_guard lock(state_->mutex);
        state_->scripts[{className, method}][key] = std::move(answers);
    }
    // Callbacks held by calls without a script, oldest first.
    std::size_t HeldCount(const std::string& className, const std::string& method) const {
        std::lock_guard lock(state_->mutex);
        const auto it = state_->held.find({className, method});
        return it == state_->held.end() ? 0 : it->second.size();
    }
    // Answers the oldest held callback of (class, method) now with `answers`
    // in order; false when none is held.
    bool ReleaseHeld(const std::string& className, const std::string& method,
                     const std::vector<CallbackAnswer>& answers) {
        std::shared_ptr<platform::android::AndroidProxy> callback;
        {
            std::lock_guard lock(state_->mutex);
            auto& queue = state_->held[{className, method}];
            if (queue.empty())
                return false;
            callback = queue.front();
            queue.pop_front();
        }
        for (const auto& answer : answers) answer.GiveTo(*callback);
        return true;
    }

    std::vector<Call> Calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    // "<short class name>#<instance>.<method>", e.g. "Logger4Engine#1.<init>".
    std::vector<std::string> Journal() const {
        std::vector<std::string> out;
        for (const auto& c : Calls()) {
            const auto dot = c.className.find_last_of('.');
            out.push_back(c.className.substr(dot + 1) + "#" + std::to_string(c.instance) + "." +
                          c.method);
        }
        return out;
    }
    std::vector<Call> CallsOf(const std::string& method) const {
        std::vector<Call> out;
        for (auto& c : Calls()) {
            if (c.method == method)
                out.push_back(c);
        }
        return out;
    }
    void ClearCalls() {
        std::lock_guard lock(state_->mutex);
        state_->calls.clear();
    }

private:
    struct State {
        void Record(const std::string& className, int instance, const std::string& method,
                    const platform::android::AndroidArgs& args) {
            std::lock_guard lock(mutex);
            calls.push_back({className, instance, method, args});
        }
        std::mutex mutex;  // any thread
        std::vector<Call> calls;
        std::map<std::string, int> instances;
        std::map<std::pair<std::string, std::string>, platform::android::AndroidValue> answers;
        std::map<std::pair<std::string, std::string>, std::string> failures;
        std::map<std::pair<std::string, std::string>,
                 std::map<std::optional<int>, std::vector<CallbackAnswer>>>
            scripts;
        std::map<std::pair<std::string, std::string>,
                 std::deque<std::shared_ptr<platform::android::AndroidProxy>>>
            held;

        // Scripted answers for the call, or nothing (then it is held).
        std::optional<std::vector<CallbackAnswer>> ScriptFor(
            const std::pair<std::string, std::string>& key, const platform::android::AndroidArgs& args) {
            const auto it = scripts.find(key);
            if (it == scripts.end())
                return std::nullopt;
            if (!args.empty() && args[0].Kind() == platform::android::AndroidValueKind::Int) {
                const auto exact = it->second.find(args[0].As<int>());
                if (exact != it->second.end())
                    return exact->second;
            }
            const auto any = it->second.find(std::nullopt);
            if (any != it->second.end())
                return any->second;
            return std::nullopt;
        }
    };

    class Instance final : public platform::android::AndroidInstance {
    public:
        Instance(std::shared_ptr<State> state, const std::string& className, int number)
            : AndroidInstance(className), state_(std::move(state)), number_(number) {}
        platform::android::AndroidValue Invoke(
            const std::string& method, const platform::android::AndroidArgs& args) override {
            state_->Record(ClassName(), number_, method, args);
            std::lock_guard lock(state_->mutex);
            const std::pair<std::string, std::string> key{ClassName(), method};
            if (auto f = state_->failures.find(key); f != state_->failures.end()) {
                throw platform::android::AndroidException(platform::android::java::kRuntime,
                                                          f->second);
            }
            for (const auto& arg : args) {
                if (arg.Kind() != platform::android::AndroidValueKind::Proxy)
                    continue;
                auto callback = arg.As<std::shared_ptr<platform::android::AndroidProxy>>();
                if (auto answers = state_->ScriptFor(key, args)) {
                    platform::Player::Current().MainThread().Post(
                        [callback, answers = std::move(*answers)] {
                            for (const auto& answer : answers) answer.GiveTo(*callback);
                        });
                } else {
                    state_->held[key].push_back(callback);
                }
            }
            auto a = state_->answers.find(key);
            return a != state_->answers.end() ? a->second : platform::android::AndroidValue();
        }

    private:
        std::shared_ptr<State> state_;
        int number_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
