#pragma once
// The scenario road of the sample game. A scenario is one coroutine that
// runs after the launch is complete, against the development backend, and
// reports what it does step by step through a ScenarioRun:
//
//   [scenario] sdk-config: <summary> (target mainland)
//   [scenario] step 1: <what the step does>
//   [scenario]   ok: <a check that held>
//   Error: [scenario]   FAILED: <a check that did not hold>
//   [scenario] sdk-config passed (5 checks)
//
// The game then asks to quit with exit code 0 when every check held, else
// kScenarioFailedExitCode. Scenarios are listed in ScenarioList.cpp, one
// file each under apps/sample_game/scenarios/. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/Task.h"
#include "sdk/core/Configuration.h"

namespace sample {

// The player's exit code when a scenario did not pass (or is unknown).
inline constexpr int kScenarioFailedExitCode = 4;

// Counts the engine log lines that contain a text, from its creation on.
class LogLineCounter {
public:
    explicit LogLineCounter(std::string part);
    ~LogLineCounter();
    LogLineCounter(const LogLineCounter&) = delete;
    LogLineCounter& operator=(const LogLineCounter&) = delete;
    int Count() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::uint64_t listener_ = 0;
};

class ScenarioRun {
public:
    ScenarioRun(std::string name, Quorvel::Sdk::Core::ServiceTarget target);

    // "[scenario] step N: <text>".
    void Step(std::string_view text);
    // "[scenario]   <text>".
    void Note(std::string_view text);
    // "[scenario]   ok: <what>", or the error line "... FAILED: <what>".
    bool Check(bool ok, std::string_view what);

    // Runs frames until done() holds (checked once a frame) or `limitMs` of
    // real time passed; checks the outcome under `what`.
    platform::Task<bool> WaitFor(std::function<bool()> done, std::int64_t limitMs,
                                 std::string what);
    // Tells the backend to fail the next `count` requests of `kind` (the
    // kinds of its "--fail-<kind> N" flags, e.g. "init_info").
    platform::Task<bool> FailNext(std::string kind, int count);

    Quorvel::Sdk::Core::ServiceTarget Target() const { return target_; }
    // The DevelopLocal gateway of the target: the development backend.
    std::string BackendUrl() const;

    const std::string& Name() const { return name_; }
    int Checks() const { return checks_; }
    int Failures() const { return failures_; }
    bool Passed() const { return failures_ == 0; }

private:
    std::string name_;
    Quorvel::Sdk::Core::ServiceTarget target_;
    int steps_ = 0;
    int checks_ = 0;
    int failures_ = 0;
};

// Sets the player's time scale and restores the earlier one when it goes.
class TimeScaleScope {
public:
    explicit TimeScaleScope(double scale);
    ~TimeScaleScope();
    TimeScaleScope(const TimeScaleScope&) = delete;
    TimeScaleScope& operator=(const TimeScaleScope&) = delete;

private:
    double previous_;
};

using ScenarioBody = platform::Task<void> (*)(ScenarioRun&);

struct ScenarioEntry {
    const char* name;
    const char* summary;
    ScenarioBody body;
};

// Every scenario, in the order listed (ScenarioList.cpp).
std::span<const ScenarioEntry> Scenarios();

// Runs the named scenario ("list": logs the names) and gives the exit code
// the game quits with.
platform::Task<int> RunScenario(std::string name, Quorvel::Sdk::Core::ServiceTarget target);

}  // namespace sample
