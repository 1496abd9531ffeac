#pragma once
// Recording fakes of Android-side classes (header-only).
//
// RecordingAndroidClass: the objects of a class. Every construction
// ("<init>"), instance call and field read ("get:<field>") is recorded;
// Register makes each construction return the same fake.
// RecordingAndroidStatics: the static methods and fields of a class, all
// recorded the same way.
// Both script their answers per method name (unscripted methods answer
// null), can throw per method, count calls and hold calls at a gate until
// the test lets them through. Thread-safe. A class that is "not registered"
// is AndroidClassRegistry::Unregister (or never registering it).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/android/AndroidBridge.h"

namespace testsupport {

struct RecordedAndroidCall {
    std::string className;
    std::string method;  // "<init>" for a construction, "get:<name>" for a field read
    platform::android::AndroidArgs args;
    std::thread::id thread;
};

// Answers, failures, gates and the journal of one fake. Thread-safe.
class AndroidCallScript {
public:
    using Handler = std::function<platform::android::AndroidValue(const platform::android::AndroidArgs&)>;

    virtual ~AndroidCallScript() {
        std::lock_guard lock(mutex_);
        gates_.clear();  // nothing waits on a fake that goes
        changed_.notify_all();
    }

    void Answer(const std::string& method, platform::android::AndroidValue value) {
        AnswerWith(method, [value](const platform::android::AndroidArgs&) { return value; });
    }
    // Answers each call with handler(args), run outside the fake's lock.
    void AnswerWith(const std::string& method, Handler handler) {
        std::lock_guard lock(mutex_);
        answers_[method] = std::move(handler);
    }
    // The method throws AndroidException(RuntimeException, message).
    void Fail(const std::string& method, std::string message) {
        std::lock_guard lock(mutex_);
        failures_[method] = std::move(message);
    }
    // Ends Fail: the method answers again.
    void Heal(const std::string& method) {
        std::lock_guard lock(mutex_);
        failures_.erase(method);
    }
    // A field read ("get:<name>") answers the value.
    void AnswerField(const std::string& field, platform::android::AndroidValue value) {
        Answer("get:" + field, std::move(value));
    }

    // Calls of `method` wait at a gate (after they are recorded) until
    // Release lets them through one by one, or Unblock opens it for good.
    void Block(const std::string& method) {
        std::lock_guard lock(mutex_);
        gates_[method];
    }
    void Release(const std::string& method, int calls = 1) {
        std::lock_guard lock(mutex_);
        if (auto it = gates_.find(method); it != gates_.end())
            it->second.permits += calls;
        changed_.notify_all();
    }
    void Unblock(const std::string& method) {
        std::lock_guard lock(mutex_);
        gates_.erase(method);
        changed_.notify_all();
    }
    // True once `callers` calls of `method` wait at its gate (false when
    // `limit` of real time passed first: a guard against a hung test).
    bool WaitBlocked(const std::string& method, int callers = 1,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            auto it = gates_.find(method);
            return it != gates_.end() && it->second.waiting >= callers;
        });
    }
    // True once `method` was called `calls` times in all (false after `limit`).
    bool WaitCount(const std::string& method, int calls,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return CountLocked(method) >= calls; });
    }

    int Count(const std::string& method) const {
        std::lock_guard lock(mutex_);
        return CountLocked(method);
    }
    int TotalCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(calls_.size());
    }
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
    void ClearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        counts_.clear();
    }

protected:
    // Records the call, waits at its gate, then throws or answers.
    platform::android::AndroidValue Run(const std::string& className, const std::string& method,
                                        const platform::android::AndroidArgs& args,
                                        bool unscriptedIsMissing = false) {
        Handler handler;
        {
            std::unique_lock lock(mutex_);
            calls_.push_back({className, method, args, std::this_thread::get_id()});
            ++counts_[method];
            changed_.notify_all();
            if (auto gate = gates_.find(method); gate != gates_.end()) {
                ++gate->second.waiting;
                changed_.notify_all();
                changed_.wait(lock, [&] {
                    auto g = gates_.find(method);
                    return g == gates_.end() || g->second.permits > 0;
                });
                if (auto g = gates_.find(method); g != gates_.end()) {
                    --g->second.permits;
                    --g->second.waiting;
                }
            }
            if (auto f = failures_.find(method); f != failures_.end()) {
                throw platform::android::AndroidException(platform::android::java::kRuntime,
                                                          f->second);
            }
            if (auto a = answers_.find(method); a != answers_.end()) {
                handler = a->second;
            } else if (unscriptedIsMissing) {
                throw platform::android::AndroidException(
                    platform::android::java::kNoSuchField, method.substr(4) + " in " + className);
            }
        }
        return handler ? handler(args) : platform::android::AndroidValue();
    }

private:
    struct Gate {
        int permits = 0;
        int waiting = 0;
    };
    int CountLocked(const std::string& method) const {
        auto it = counts_.find(method);
        return it != counts_.end() ? it->second : 0;
    }

    mutable std::mutex mutex_;  // guards everything below; any thread
    std::condition_variable changed_;
    std::vector<RecordedAndroidCall> calls_;
    std::map<std::string, int> counts_;
    std::map<std::string, Handler> answers_;
    std::map<std::string, std::string> failures_;
    std::map<std::string, Gate> gates_;
};

class RecordingAndroidClass : public platform::android::AndroidInstance, public AndroidCallScript {
public:
    explicit RecordingAndroidClass(std::string className) : AndroidInstance(std::move(className)) {}

    // Registers a factory under the class name that records "<init>" and
    // returns this same object each time.
    static std::shared_ptr<RecordingAndroidClass> Register(const std::string& className) {
        auto fake = std::make_shared<RecordingAndroidClass>(className);
        platform::android::AndroidClassDefinition definition;
        std::weak_ptr<RecordingAndroidClass> weak = fake;
        definition.construct = [weak](const platform::android::AndroidArgs& args) {
            auto self = weak.lock();
            if (self)
                self->Run(self->ClassName(), "<init>", args);
            return std::shared_ptr<platform::android::AndroidInstance>(self);
        };
        platform::android::AndroidClassRegistry::Instance().Register(className,
                                                                     std::move(definition));
        return fake;
    }

    platform::android::AndroidValue Invoke(const std::string& method,
                                           const platform::android::AndroidArgs& args) override {
        return Run(ClassName(), method, args);
    }
    // An unscripted field is NoSuchFieldError.
    platform::android::AndroidValue GetField(const std::string& field) const override {
        return const_cast<RecordingAndroidClass*>(this)->Run(ClassName(), "get:" + field, {},
                                                             true);
    }
};

class RecordingAndroidStatics : public platform::android::AndroidStatics, public AndroidCallScript {
public:
    explicit RecordingAndroidStatics(const std::string& className)
        : AndroidStatics(className), className_(className) {}

    // Registers the class with these static methods (any name) and static
    // fields (unscripted: null). The class cannot be instantiated.
    static std::shared_ptr<RecordingAndroidStatics> Register(
        const std::string& className, const std::vector<std::string>& staticFields = {}) {
        auto fake = std::make_shared<RecordingAndroidStatics>(className);
        platform::android::AndroidClassDefinition definition;
        definition.statics = fake;
        std::weak_ptr<RecordingAndroidStatics> weak = fake;
        for (const auto& field : staticFields) {
            definition.staticFields[field] = [weak, field] {
                auto self = weak.lock();
                return self ? self->Run(self->className_, "get:" + field, {})
                            : platform::android::AndroidValue();
            };
        }
        platform::android::AndroidClassRegistry::Instance().Register(className,
                                                                     std::move(definition));
        return fake;
    }

    platform::android::AndroidValue Invoke(const std::string& method,
                                           const platform::android::AndroidArgs& args) override {
        return Run(className_, method, args);
    }

private:
    std::string className_;
};

}  // namespace testsupport
