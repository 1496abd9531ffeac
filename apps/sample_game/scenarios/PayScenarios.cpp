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
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/base/Format.h"
#include "platform/base/Json.h"
#include "platform/engine/Player.h"
#include "sdk/payments/ZeltoIAP.h"

namespace sample {
namespace {

namespace Pay = Quorvel::Sdk::Payments;

constexpr std::int64_t kPaymentLimitMs = 10000;

// Notes each step: flow, order id, type name, status, error.
class PayStepLog {
public:
    explicit PayStepLog(ScenarioRun& run) : run_(run) {
        Pay::ZeltoIAP::SetDebugLog(true);  // the module's Info and Warning lines
        observer_ = std::make_shared<Pay::IAPObserver>();
        observer_->OnPaymentCreatedOrderAction = [this](const Pay::IAPOrderPtr& o) { Note("Create", *o, nullptr); };
        observer_->OnPaymentProcessingAction = [this](const Pay::IAPOrderPtr& o) { Note("Paying", *o, nullptr); };
        observer_->OnPaymentCompletedAction = [this](const Pay::IAPOrderPtr& o) { Note("Completed", *o, nullptr); };
        observer_->OnPaymentFailedAction = [this](const Pay::IAPOrderPtr& o, const Pay::ZeltoIAPErrorPtr& e) {
            Note("Failed", *o, e.get());
        };
        Pay::ZeltoIAP::AddPayObserver(observer_);
    }
    ~PayStepLog() { Pay::ZeltoIAP::RemovePayObserver(observer_); }
    PayStepLog(const PayStepLog&) = delete;
    PayStepLog& operator=(const PayStepLog&) = delete;

    const std::vector<std::string>& Flows() const { return flows_; }
    int Ends() const { return ends_; }
    const std::string& LastError() const { return lastError_; }
    Pay::IAPOrderPtr Last() const { return last_; }

private:
    void Note(const char* flow, const Pay::IAPOrder& order, const Pay::ZeltoIAPError* error) {
        flows_.push_back(flow);
        last_ = order.Clone();
        const std::string errorText =
            error ? platform::Format("{0} {1}", error->Code(), error->Message()) : "none";
        if (error)
            lastError_ = std::to_string(error->Code());
        if (std::string(flow) == "Completed" || std::string(flow) == "Failed")
            ++ends_;
        run_.Note(platform::Format("[pay] {0}: order \"{1}\", {2}, {3}, error {4}", flow, order.ID(),
                                   Pay::ToString(order.Payment()), Pay::ToString(order.Status()),
                                   errorText));
    }

    ScenarioRun& run_;
    std::vector<std::string> flows_;
    int ends_ = 0;
    std::string lastError_;
    Pay::IAPOrderPtr last_;
    Pay::IAPObserverPtr observer_;  // last: its actions use the fields above
};

Pay::IAPOrder GemOrder() {
    return Pay::IAPOrder(Pay::IAPProduct("gem_60", "60 宝石", 600),
                         Pay::IAPPayer("role-1", "Sample", "s1"));
}

// The charge events of the account wrapper's analytics file.
void NoteChargeEvents(ScenarioRun& run) {
    std::ifstream in(platform::Player::Current().DataFolder() / "account_analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const auto j = platform::TryParseJson<platform::OrderedJson>(line);
        if (!j || !j->is_object() || !j->contains("name"))
            continue;
        const std::string name = (*j)["name"].get<std::string>();
        if (name.rfind("charge_", 0) != 0)
            continue;
        run.Note("[analytics] " + name + " " + (*j)["properties"].dump());
    }
}

platform::Task<void> WaitForEnds(ScenarioRun& run, const PayStepLog& log, int ends,
                                 const std::string& what) {
    co_await run.WaitFor([&] { return log.Ends() >= ends; }, kPaymentLimitMs, what);
}

}  // namespace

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
