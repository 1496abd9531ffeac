/*
 * Registers a fake Java bridge class, so a test can script what a bridge method returns or throws
 * and read back the calls in order. Construction, static calls and instance calls all end in
 * State::Run, which journals the call before it throws, answers or returns an empty value. The
 * registered definition, its objects and the test share one State, guarded by a mutex.
 * AnalyticsFixture adds an engine class whose activity read is noted in the same journal, so the
 * order between both classes shows. A script must be set before the call it is to shape.
 */
#pragma once
// A recording fake of the analytics library's bridge class (its
// construction, static and instance calls in one journal, scripted answers
// and failures per method) and of the engine's player class, on a fresh
// Player.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analytics/ZeltoDBAndroidAgent.h"
#include "platform/android/AndroidBridge.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/RecordingAndroidClass.h"

namespace testsupport {

// A scripted answer of a loopback server.
inline ScriptedResponse Reply(int status, std::string body) {
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

class RecordingZeltoBridge {
public:
    struct Call {
        std::string kind;  // "new", "static", "instance"
        std::string method;
        platform::android::AndroidArgs args;
        std::thread::id thread;
    };

    RecordingZeltoBridge() {
        // The construct callback and the Statics object hold their own shared pointer to the state
        // rather than `this`, so the journal they write to lives as long as they do.
        auto state = state_;
        instance_ = std::make_shared<Side>(state, "instance");
        auto statics = std::make_shared<Statics>(state);
        platform::android::AndroidClassDefinition definition;
        auto instance = instance_;
        // Run comes first, so Fail("<init>") makes construction throw before an object exists. Its
        // return value is dropped, which leaves an answer scripted for "<init>" without effect.
        // Later calls on the new object carry the kind "object", apart from the "instance" calls
        // of the getInstance object.
        definition.construct = [state](const platform::android::AndroidArgs& args) {
            state->Run("new", "<init>", args);
            return std::shared_ptr<platform::android::AndroidInstance>(
                std::make_shared<Side>(state, "object"));
        };
        definition.statics = statics;
        state->instance = instance_;
        platform::android::AndroidClassRegistry::Instance().Register(
            Quorvel::Analytics::ZeltoDBAndroidAgent::ZELTO_BRIDGE_CLASS, std::move(definition));
    }

    // Answers of static and instance methods by name ("getInstance" answers
    // the instance unless scripted).
    void Answer(const std::string& method, platform::android::AndroidValue value) {
        std::lock_guard lock(state_->mutex);
        state_->answers[method] = std::move(value);
    }
    void Fail(const std::string& method, std::string message = "scripted failure") {
        std::lock_guard lock(state_->mutex);
        // A failure outranks an answer for the same name and lasts until Heal. The name alone is
        // the key, so static and instance methods of one name fail together.
        state_->failures[method] = std::move(message);
    }
    void Heal(const std::string& method) {
        std::lock_guard lock(state_->mutex);
        state_->failures.erase(method);
    }
    std::vector<Call> Calls() const {
        // Hands out a copy taken under the lock, so callers can walk it while other threads go on
        // recording.
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    // "<kind> <method>" per call.
    std::vector<std::string> Journal() const {
        std::vector<std::string> out;
        for (const auto& c : Calls()) out.push_back(c.kind + " " + c.method);
        return out;
    }
    std::vector<Call> CallsOf(const std::string& method) const {
        std::vector<Call> out;
        for (auto& c : Calls())
            if (c.method == method)
                out.push_back(c);
        return out;
    }
    // Adds an entry of another class to the journal (its order shows).
    void Note(const std::string& kind, const std::string& method) { state_->Record(kind, method); }
    void ClearCalls() {
        // Empties the journal alone; scripted answers and failures stay in force.
        std::lock_guard lock(state_->mutex);
        state_->calls.clear();
    }

private:
    struct State {
        void Record(const std::string& kind, const std::string& method) {
            std::lock_guard lock(mutex);
            calls.push_back({kind, method, {}, std::this_thread::get_id()});
        }
        platform::android::AndroidValue Run(const std::string& kind, const std::string& method,
                                            const platform::android::AndroidArgs& args) {
            // Held through the lookup as well, so a script changed on another thread applies to a
            // call wholly or not at all; a throw releases it.
            std::lock_guard lock(mutex);
            // Recorded ahead of the failure check, so a call that throws still shows in the
            // journal.
            calls.push_back({kind, method, args, std::this_thread::get_id()});
            if (auto f = failures.find(method); f != failures.end())
                throw platform::android::AndroidException(platform::android::java::kRuntime, f->second);
            if (auto a = answers.find(method); a != answers.end())
                return a->second;
            if (method == "getInstance")
                return platform::android::AndroidValue(
                    std::shared_ptr<platform::android::AndroidInstance>(instance.lock()));
            return {};
        }
        std::mutex mutex;  // any thread
        std::vector<Call> calls;
        std::map<std::string, platform::android::AndroidValue> answers;
        std::map<std::string, std::string> failures;
        // Weak because the instance itself owns this State: a shared pointer here would form a
        // cycle and neither would be freed.
        std::weak_ptr<platform::android::AndroidInstance> instance;
    };
    class Side final : public platform::android::AndroidInstance {
    public:
        Side(std::shared_ptr<State> state, std::string kind)
            : AndroidInstance(Quorvel::Analytics::ZeltoDBAndroidAgent::ZELTO_BRIDGE_CLASS),
              state_(std::move(state)),
              kind_(std::move(kind)) {}
        platform::android::AndroidValue Invoke(const std::string& method,
                                               const platform::android::AndroidArgs& args) override {
            return state_->Run(kind_, method, args);
        }

    private:
        std::shared_ptr<State> state_;
        // Journal kind of the calls on this object, fixed when it is made.
        std::string kind_;
    };
    class Statics final : public platform::android::AndroidStatics {
    public:
        explicit Statics(std::shared_ptr<State> state)
            : AndroidStatics(Quorvel::Analytics::ZeltoDBAndroidAgent::ZELTO_BRIDGE_CLASS),
              state_(std::move(state)) {}
        platform::android::AndroidValue Invoke(const std::string& method,
                                               const platform::android::AndroidArgs& args) override {
            return state_->Run("static", method, args);
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<Side> instance_;
};

// A Player, the recording bridge and an engine player class whose
// "currentActivity" read is recorded.
class AnalyticsFixture : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        engine_ = RecordingAndroidStatics::Register(
            Quorvel::Analytics::ZeltoDBAndroidAgent::ENGINE_CLASS, {"currentActivity"});
        // The callback reaches the fixture through `this`, so the engine class must not be read
        // once the fixture is gone.
        engine_->AnswerWith("get:currentActivity", [this](const platform::android::AndroidArgs&) {
            bridge_.Note("engine", "currentActivity");
            return platform::android::AndroidValue(activity_);
        });
    }

    std::vector<std::string> EngineReads() const { return engine_->Methods(); }

    RecordingZeltoBridge bridge_;
    std::shared_ptr<platform::android::AndroidInstance> activity_ =
        std::make_shared<platform::android::AndroidInstance>("com.quorvel.engine.QuorvelActivity");
    std::shared_ptr<RecordingAndroidStatics> engine_;
};

}  // namespace testsupport
