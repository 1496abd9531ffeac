#pragma once
// Recording fakes of Android-side classes sharing one journal, registered in
// the bridge's class registry before the SDK first uses them. Thread-safe.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/AndroidBridge.h"

namespace testsupport {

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
