/*
 * Runs one named scenario and turns its checks into the exit code the game quits with. RunScenario
 * finds the entry, creates a ScenarioRun and awaits the body, which reports through Step, Note and
 * Check; WaitFor and FailNext end in Check too, so the two counters there decide the verdict.
 * LogLineCounter and TimeScaleScope are scoped helpers that undo their change to the player when
 * they go.
 */
#include "apps/sample_game/scenario/ScenarioRun.h"

#include <exception>
#include <mutex>
#include <utility>

#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"
#include "platform/net/WebRequest.h"
#include "sdk/core/ServiceApiAddresses.h"

namespace sample {
namespace {

constexpr const char* kPrefix = "[scenario] ";

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

std::string TargetName(Quorvel::Sdk::Core::ServiceTarget target) {
    return target == Quorvel::Sdk::Core::ServiceTarget::Overseas ? "overseas" : "mainland";
}

const ScenarioEntry* Find(const std::string& name) {
    for (const auto& entry : Scenarios()) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

}  // namespace

// --- LogLineCounter

struct LogLineCounter::State {
    // Set before the listener is registered and not changed after, so the listener reads it
    // without the lock.
    std::string part;
    mutable std::mutex mutex;  // the listener runs on the thread that writes the line
    int count = 0;
};

LogLineCounter::LogLineCounter(std::string part) : state_(std::make_shared<State>()) {
    state_->part = std::move(part);
    // Captures the shared state and not the counter itself, so a call still running on another
    // thread keeps valid memory when the counter is destroyed.
    listener_ = Log().AddListener([state = state_](platform::LogLevel, const std::string& line) {
        if (line.find(state->part) == std::string::npos)
            return;
        std::lock_guard lock(state->mutex);
        ++state->count;
    });
}

LogLineCounter::~LogLineCounter() {
    // The counter may outlive the player at shutdown; then there is no log left to remove the
    // listener from.
    if (platform::Player::HasCurrent())
        Log().RemoveListener(listener_);
}

int LogLineCounter::Count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
}

// --- ScenarioRun

ScenarioRun::ScenarioRun(std::string name, Quorvel::Sdk::Core::ServiceTarget target)
    : name_(std::move(name)), target_(target) {}

void ScenarioRun::Step(std::string_view text) {
    Log().Log(platform::Format("{0}step {1}: {2}", kPrefix, ++steps_, std::string(text)));
}

void ScenarioRun::Note(std::string_view text) {
    Log().Log(std::string(kPrefix) + "  " + std::string(text));
}

// A failed check does not stop the body. It returns ok so that a caller can skip steps that depend
// on it.
bool ScenarioRun::Check(bool ok, std::string_view what) {
    ++checks_;
    if (ok) {
        Log().Log(std::string(kPrefix) + "  ok: " + std::string(what));
    } else {
        ++failures_;
        Log().Error(std::string(kPrefix) + "  FAILED: " + std::string(what));
    }
    return ok;
}

platform::Task<bool> ScenarioRun::WaitFor(std::function<bool()> done, std::int64_t limitMs,
                                          std::string what) {
    auto& clock = platform::Player::Current().Clock();
    const std::int64_t deadline = clock.RealtimeMs() + limitMs;
    // Tested once before any wait, so a condition that already holds costs no frame.
    bool held = done();
    if (!held) {
        co_await platform::WaitUntil([&] {
            // The condition is tested before the deadline, so one that comes true in the very
            // frame the time runs out still counts as held.
            held = done();
            return held || clock.RealtimeMs() >= deadline;
        });
    }
    co_return Check(held, held ? what : what + platform::Format(" (not within {0} ms)", limitMs));
}

platform::Task<bool> ScenarioRun::FailNext(std::string kind, int count) {
    const std::string url =
        platform::Format("{0}/devserver/fail?kind={1}&count={2}", BackendUrl(), kind, count);
    auto request = std::make_unique<platform::WebRequest>(url, "POST");
    request->SetTimeoutSeconds(5);
    request->SendWebRequest();
    // The plain pointer stays valid because the request is owned by this coroutine's frame, which
    // lives through the wait.
    const platform::WebRequest* pending = request.get();
    co_await platform::WaitUntil([pending] { return pending->IsDone(); });
    const bool ok = request->Result() == platform::WebRequestResult::Success;
    co_return Check(ok, platform::Format("the backend fails the next {0} {1} request(s){2}", count,
                                         kind, ok ? "" : " (" + request->Error() + ")"));
}

std::string ScenarioRun::BackendUrl() const {
    return Quorvel::Sdk::Core::ServiceApiSettings::BaseURL(
        target_, Quorvel::Sdk::Core::ServiceEnvironment::DevelopLocal, false);
}

// --- TimeScaleScope

TimeScaleScope::TimeScaleScope(double scale) : previous_(platform::Player::Current().TimeScale()) {
    // The initialiser has already saved the old scale. Nested scopes unwind in reverse: from 1,
    // scopes of 10 and then 2 go back to 10, then 1.
    platform::Player::Current().SetTimeScale(scale);
}

TimeScaleScope::~TimeScaleScope() {
    if (platform::Player::HasCurrent())
        platform::Player::Current().SetTimeScale(previous_);
}

// --- the runner

platform::Task<int> RunScenario(std::string name, Quorvel::Sdk::Core::ServiceTarget target) {
    if (name == "list") {
        for (const auto& entry : Scenarios())
            Log().Log(platform::Format("{0}list: {1} - {2}", kPrefix, entry.name, entry.summary));
        co_return 0;
    }
    const ScenarioEntry* entry = Find(name);
    if (!entry) {
        std::string names;
        for (const auto& known : Scenarios())
            names += std::string(names.empty() ? "" : ", ") + known.name;
        Log().Error(
            platform::Format("{0}unknown scenario \"{1}\" (known: {2})", kPrefix, name, names));
        co_return kScenarioFailedExitCode;
    }
    ScenarioRun run(entry->name, target);
    Log().Log(platform::Format("{0}{1}: {2} (target {3})", kPrefix, entry->name, entry->summary,
                               TargetName(target)));
    try {
        co_await entry->body(run);
    } catch (const platform::OperationCanceledException&) {
        // Must come before the general handler, or a shutdown could be counted as a failed check.
        throw;  // the player shuts down
    } catch (const std::exception& e) {
        // Three checks that held and then an exception end as "FAILED (1 of 4 checks)".
        run.Check(false, std::string("the scenario ran to its end (it threw: ") + e.what() + ")");
    }
    // Without this a body that checks nothing would pass, since Passed() only asks for zero
    // failures.
    if (run.Checks() == 0)
        run.Check(false, "the scenario checked something");
    if (run.Passed()) {
        Log().Log(
            platform::Format("{0}{1} passed ({2} checks)", kPrefix, run.Name(), run.Checks()));
        co_return 0;
    }
    Log().Error(platform::Format("{0}{1} FAILED ({2} of {3} checks)", kPrefix, run.Name(),
                                 run.Failures(), run.Checks()));
    co_return kScenarioFailedExitCode;
}

}  // namespace sample
