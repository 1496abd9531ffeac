// Scenarios "pay-sandbox", "pay-simulate-off" and "pay-offline": the game
// registers an observer that notes every step of a payment and pays a
// custom product ("gem_60", "60 宝石", 600).
//   pay-sandbox       the Invitation environment (run.sh sets it): the
//                     sandbox pair at the backend ends Completed, Success;
//                     a second Execute in a row only warns.
//   pay-simulate-off  no payment option (init_info: Apple only) and
//                     simulation off: Failed -2004.
//   pay-offline       no network: Failed -2100 and a warning; the next
//                     Execute is accepted.
#include <string>
#include <vector>

#include "apps/sample_game/scenarios/PayCommon.h"
#include "platform/engine/Player.h"

namespace sample {

using namespace pay;

platform::Task<void> PaySandboxScenario(ScenarioRun& run) {
    PayStepLog log(run);
    run.Step("the game pays gem_60 (60 宝石, 600) in the Invitation environment, Execute twice in a row");
    {
        LogLineCounter busy("已有一项交易正在进行中，请等待完成后再发起。");
        Pay::ZeltoIAP::Service().Execute(GemOrder());
        Pay::ZeltoIAP::Service().Execute(GemOrder());
        run.Check(busy.Count() == 1, "the second Execute only warned");
        co_await WaitForEnds(run, log, 1, "the payment ended");
    }
    run.Check(log.Flows() == std::vector<std::string>{"Create", "Paying", "Completed"},
              "the observer heard Create, Paying, Completed");
    const auto last = log.Last();
    run.Check(last && last->Payment() == Pay::PaymentType::SandboxPay &&
                  last->Status() == Pay::OrderStatus::Success,
              "Completed with SandboxPay (99999) and Success");
    run.Step("summary: the analytics file's charge events");
    NoteChargeEvents(run);
}

platform::Task<void> PaySimulateOffScenario(ScenarioRun& run) {
    PayStepLog log(run);
    run.Step("simulation off, no payment option configured (Apple only): the game pays gem_60");
    Pay::ZeltoIAP::Service().Execute(GemOrder());
    co_await WaitForEnds(run, log, 1, "the payment ended");
    run.Check(log.Flows() == std::vector<std::string>{"Failed"} && log.LastError() == "-2004",
              "Failed -2004 (no payment available)");
    run.Step("the guard is released: the next Execute is accepted");
    Pay::ZeltoIAP::Service().Execute(GemOrder());
    co_await WaitForEnds(run, log, 2, "the second payment ended too");
}

platform::Task<void> PayOfflineScenario(ScenarioRun& run) {
    PayStepLog log(run);
    auto& facts = platform::Player::Current().Facts();
    const auto reachability = facts.reachability;
    run.Step("without network the game pays gem_60");
    {
        LogLineCounter warning("网络连接异常，请检查网络后重试。");
        facts.reachability = platform::InternetReachability::NotReachable;
        Pay::ZeltoIAP::Service().Execute(GemOrder());
        facts.reachability = reachability;
        run.Check(log.Flows() == std::vector<std::string>{"Failed"} && log.LastError() == "-2100",
                  "Failed -2100 at once");
        run.Check(warning.Count() == 1, "then the warning");
    }
    run.Step("with the network back the next Execute is accepted");
    Pay::ZeltoIAP::Service().Execute(GemOrder());
    co_await WaitForEnds(run, log, 2, "the second payment ended");
    run.Check(log.Flows().size() == 2, "it reached the bridge (" + log.LastError() + ")");
}

}  // namespace sample
