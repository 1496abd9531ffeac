/*
 * Replaces the Invoke of an Android-side instance so that a test can script results and inspect
 * what was called. A call is logged first, then looked up among the failures, then among the
 * answers. Register makes the fake reachable by class name, while the test keeps the returned
 * pointer to script and read it. The log and both script maps are guarded by one mutex, and the
 * readers return copies.
 */
#pragma once
// A recording fake of an Android-side class: every construction and call is
// recorded with its arguments; answers are scripted per method name
// (unscripted methods answer null). Thread-safe.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/android/AndroidBridge.h"

namespace testsupport {

struct RecordedAndroidCall {
    std::string className;
    std::string method;  // "<init>" for a construction
    platform::android::AndroidArgs args;
};

// Accepts any method name with any number of arguments, unlike an instance built from On handlers,
// which refuses unknown names.
class RecordingAndroidClass : public platform::android::AndroidInstance {
public:
    explicit RecordingAndroidClass(std::string className) : AndroidInstance(std::move(className)) {}

    // Registers a factory under the class name that records "<init>" and
    // returns this same object each time.
    static std::shared_ptr<RecordingAndroidClass> Register(const std::string& className) {
        auto fake = std::make_shared<RecordingAndroidClass>(className);
        platform::android::AndroidClassDefinition definition;
        // The registry keeps this closure. A strong pointer in it would keep the fake alive until
        // the class is unregistered, so the caller must hold the returned pointer instead.
        std::weak_ptr<RecordingAndroidClass> weak = fake;
        definition.construct = [weak](const platform::android::AndroidArgs& args) {
            auto self = weak.lock();
            // When the fake is already gone, nothing is logged and a null instance is returned.
            if (self)
                self->Record("<init>", args);
            return std::shared_ptr<platform::android::AndroidInstance>(self);
        };
        platform::android::AndroidClassRegistry::Instance().Register(className,
                                                                     std::move(definition));
        return fake;
    }

    // A later answer for the same name replaces the earlier one. It has no visible effect while a
    // failure is set for that name, as failures are looked up first.
    void Answer(const std::string& method, platform::android::AndroidValue value) {
        std::lock_guard lock(mutex_);
        answers_[method] = std::move(value);
    }
    // The method throws AndroidException(RuntimeException, message).
    void Fail(const std::string& method, std::string message) {
        std::lock_guard lock(mutex_);
        failures_[method] = std::move(message);
    }

    platform::android::AndroidValue Invoke(const std::string& method,
                                           const platform::android::AndroidArgs& args) override {
        // Must come before the lock below: Record takes the same mutex, which is not recursive. It
        // also means that a call that throws is logged.
        Record(method, args);
        std::lock_guard lock(mutex_);
        if (auto f = failures_.find(method); f != failures_.end()) {
            // Thrown with the lock held; the guard releases it while the exception leaves.
            throw platform::android::AndroidException(platform::android::java::kRuntime, f->second);
        }
        auto a = answers_.find(method);
        return a != answers_.end() ? a->second : platform::android::AndroidValue();
    }

    // Copies under the lock, so the caller can walk the result while other threads go on
    // recording.
    std::vector<RecordedAndroidCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> Methods() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& c : calls_) out.push_back(c.method);
        return out;
    }

private:
    // Must be called without mutex_ held. The arguments are copied into the entry, so they can be
    // compared after the call has ended.
    void Record(const std::string& method, const platform::android::AndroidArgs& args) {
        std::lock_guard lock(mutex_);
        calls_.push_back({ClassName(), method, args});
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<RecordedAndroidCall> calls_;
    std::map<std::string, platform::android::AndroidValue> answers_;
    std::map<std::string, std::string> failures_;
};

}  // namespace testsupport
