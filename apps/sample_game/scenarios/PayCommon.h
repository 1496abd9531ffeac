/*
 * Records the steps of in-app payments so that a scenario can check them afterwards. PayStepLog
 * registers an observer whose four actions all feed one private method, and that method updates
 * the state the accessors read. Build the log before starting a payment, then let WaitForEnds poll
 * its end count. The charge events come separately, from the analytics file on disk.
 */
#pragma once
// What the payment scenarios share: the observer that notes every step, the
// custom product, the charge events of the analytics file, the wait for a
// payment's end. Main thread.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/base/Format.h"
#include "platform/base/Json.h"
#include "platform/engine/Player.h"
#include "sdk/payments/ZeltoIAP.h"

namespace sample::pay {

namespace Pay = Quorvel::Sdk::Payments;

constexpr std::int64_t kPaymentLimitMs = 10000;

// Notes each step: flow, order id, type name, status, error.
class PayStepLog {
public:
    // The actions capture `this`, so the log must stay at one address while registered; that is
    // why copying is deleted.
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
    // Unregisters before the fields the actions write to are destroyed. The debug log stays on.
    ~PayStepLog() { Pay::ZeltoIAP::RemovePayObserver(observer_); }
    PayStepLog(const PayStepLog&) = delete;
    PayStepLog& operator=(const PayStepLog&) = delete;

    const std::vector<std::string>& Flows() const { return flows_; }
    // Completed and failed payments together, summed over the log's whole life.
    int Ends() const { return ends_; }
    // The code alone, as text; empty until a failure, and a later success doesn't clear it.
    const std::string& LastError() const { return lastError_; }
    // Null until the first step is noted.
    Pay::IAPOrderPtr Last() const { return last_; }

private:
    void Note(const char* flow, const Pay::IAPOrder& order, const Pay::ZeltoIAPError* error) {
        flows_.push_back(flow);
        last_ = order.Clone();
        const std::string errorText =
            error ? platform::Format("{0} {1}", error->Code(), error->Message()) : "none";
        if (error)
            lastError_ = std::to_string(error->Code());
        // `flow` is a C string; wrapping it compares the text, not the pointers.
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

inline Pay::IAPOrder GemOrder() {
    return Pay::IAPOrder(Pay::IAPProduct("gem_60", "60 宝石", 600),
                         Pay::IAPPayer("role-1", "Sample", "s1"));
}

// The charge events of the account wrapper's analytics file.
inline void NoteChargeEvents(ScenarioRun& run) {
    std::ifstream in(platform::Player::Current().DataFolder() / "account_analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        // Lines that don't parse, aren't objects or lack a name are skipped, not reported.
        const auto j = platform::TryParseJson<platform::OrderedJson>(line);
        if (!j || !j->is_object() || !j->contains("name"))
            continue;
        const std::string name = (*j)["name"].get<std::string>();
        // A prefix test: rfind from position 0 can match only at the start, so "charge_x" passes
        // and "recharge_x" doesn't.
        if (name.rfind("charge_", 0) != 0)
            continue;
        run.Note("[analytics] " + name + " " + (*j)["properties"].dump());
    }
}

// `ends` is a running total: for a second payment on the same log, pass 2, not 1. The references
// are used across the wait, so the caller keeps their objects alive until the task ends.
inline platform::Task<void> WaitForEnds(ScenarioRun& run, const PayStepLog& log, int ends,
                                 const std::string& what) {
    co_await run.WaitFor([&] { return log.Ends() >= ends; }, kPaymentLimitMs, what);
}

}  // namespace sample::pay
