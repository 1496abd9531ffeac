// Scenarios of the compliance module, after the mainland sign-in (an API
// login by SMS code of the backend's demo phone account, not verified yet):
//   compliance-minor  the real-name view (the UI walk
//                     scripts/ui/realname-minor.json types a 17-character
//                     id, which only toasts, then a minor's): the view
//                     closes, the countdown starts with the backend's play
//                     time, the 60 s warning and the time-up dialog are
//                     pressed; the game logs each observer callback.
//   compliance-adult  the walk scripts/ui/realname-adult.json: an adult's
//                     id, one result, no poll and no countdown.
// No line shows the name or the ID number. (The waits capture by reference:
// a lambda copied into a co_await expression is released twice by the
// compiler.)
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/MainlandSignIn.h"
#include "platform/base/Format.h"
#include "sdk/player_services/compliance/AntiAddictionService.h"
#include "sdk/player_services/compliance/ComplianceLogger.h"

namespace sample {
namespace {

namespace Compliance = Quorvel::Sdk::Compliance;

constexpr std::int64_t kViewLimitMs = 60000;
// The time-up comes at the backend's play time (70 s) after the commit.
constexpr std::int64_t kPlayLimitMs = 150000;

// What the game's observer saw.
struct Seen {
    int results = 0;
    int confirms = 0;
    std::string last;
};

std::shared_ptr<Compliance::AntiAddictionObserver> LoggingObserver(ScenarioRun& run, std::shared_ptr<Seen> seen) {
    auto observer = std::make_shared<Compliance::AntiAddictionObserver>();
    observer->OnRealnameCerResultAction = [&run, seen](auto result, auto error) {
        ++seen->results;
        seen->last = result ? platform::Format("status {0}, adult {1}, remain {2}", result->_NppaStatus,
                                               result->IsAdult ? "true" : "false", result->RemainTime)
                            : platform::Format("error {0} {1}", error ? error->Code() : 0,
                                               error ? error->Message() : "");
        run.Note("[game] OnRealnameCerResultAction: " + seen->last);
    };
    observer->OnRetryRealnameAuthAction = [&run] { run.Note("[game] OnRetryRealnameAuthAction"); };
    observer->OnNotDuringGameTimeAction = [&run] { run.Note("[game] OnNotDuringGameTimeAction"); };
    observer->OnNotDuringGameTimeConfirmAction = [&run, seen] {
        ++seen->confirms;
        run.Note("[game] OnNotDuringGameTimeConfirmAction");
    };
    observer->OnSwitchOtherAction = [&run] { run.Note("[game] OnSwitchOtherAction"); };
    return observer;
}

// Signs in by code, then the view opens for the account that is not
// verified. The backend keeps a verification in its state file: a data
// folder of an earlier run needs --fresh.
platform::Task<bool> SignInAndOpenView(ScenarioRun& run) {
    const MainlandSignInOptions signIn;
    if (!co_await SignInByCode(run, signIn))
        co_return false;
    run.Step("the game starts the check: the real-name view opens");
    const auto known = Compliance::ZeltoCompliance::GetCurrentRealnameCer();
    if (!run.Check(!known || (known->_NppaStatus != 1 && known->_NppaStatus != 2),
                   "the account is not verified yet (after an earlier run: ./run.sh --fresh)"))
        co_return false;
    Compliance::ZeltoCompliance::ExecuteAntiAddiction();
    const bool open = co_await run.WaitFor([] { return Compliance::ZeltoCompliance::AntiService()->IsLoaded; },
                                           kViewLimitMs, "the real-name view is open");
    co_return open;
}

}  // namespace

platform::Task<void> ComplianceMinorScenario(ScenarioRun& run) {
    Compliance::Logger::Manager().SetEnable(true);
    auto seen = std::make_shared<Seen>();
    auto observer = LoggingObserver(run, seen);
    Compliance::ZeltoCompliance::AddObserver(observer);
    const bool viewOpen = co_await SignInAndOpenView(run);
    if (!viewOpen)
        co_return;
    LogLineCounter countdown("启动或更新防沉迷计时器, 秒数: ");
    LogLineCounter warning("剩余 60s 游玩时间");
    LogLineCounter timeUp("可游玩时间结束");
    run.Step("the walk: a 17-character id only toasts, a minor's id is sent");
    if (!co_await run.WaitFor([] { return !Compliance::ZeltoCompliance::AntiService()->IsLoaded; }, kViewLimitMs,
                              "the view closed after the commit"))
        co_return;
    run.Check(countdown.Count() == 1, "the countdown started");
    const auto current = Compliance::ZeltoCompliance::GetCurrentRealnameCer();
    run.Check(current && current->_NppaStatus == 1 && !current->IsAdult, "the user is a verified minor");
    run.Check(Compliance::ZeltoCompliance::AntiService()->Heartbeat().running, "the poll runs");
    run.Step("the 60 s warning, then the time-up dialog; the walk presses both");
    co_await run.WaitFor([&] { return warning.Count() > 0; }, kPlayLimitMs, "the 60 s warning came");
    co_await run.WaitFor([&] { return timeUp.Count() > 0; }, kPlayLimitMs, "the play time ended");
    co_await run.WaitFor([&seen] { return seen->confirms > 0; }, kViewLimitMs,
                         "the game got OnNotDuringGameTimeConfirmAction");
    run.Check(!Compliance::ZeltoCompliance::AntiService()->Heartbeat().running, "the poll stopped");
    Compliance::ZeltoCompliance::RemoveObserver(observer);
}

platform::Task<void> ComplianceAdultScenario(ScenarioRun& run) {
    Compliance::Logger::Manager().SetEnable(true);
    auto seen = std::make_shared<Seen>();
    auto observer = LoggingObserver(run, seen);
    Compliance::ZeltoCompliance::AddObserver(observer);
    const bool viewOpen = co_await SignInAndOpenView(run);
    if (!viewOpen)
        co_return;
    LogLineCounter countdown("启动或更新防沉迷计时器");
    run.Step("the walk sends an adult's id");
    if (!co_await run.WaitFor([&seen] { return seen->results > 0; }, kViewLimitMs, "the game got the result"))
        co_return;
    run.Check(seen->last == "status 1, adult true, remain -1", "one result: a verified adult");
    co_await run.WaitFor([] { return !Compliance::ZeltoCompliance::AntiService()->IsLoaded; }, kViewLimitMs,
                         "the view closed");
    run.Check(Compliance::ZeltoCompliance::AntiService()->IsAdults(), "IsAdults");
    run.Check(countdown.Count() == 0, "no countdown");
    run.Check(!Compliance::ZeltoCompliance::AntiService()->Heartbeat().running, "no poll");
    run.Check(seen->results == 1, "exactly one result");
    Compliance::ZeltoCompliance::RemoveObserver(observer);
}

}  // namespace sample
