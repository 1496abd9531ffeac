// The payment scenarios on the Linux payment SDK (run.sh gives the backend
// pay items 2, 3 and 4, scripts/pay/pay-items.json, and simulation off):
//   pay           overseas: the guest signs in; the game fetches the
//                 catalogue, pays the provider product gem_60 (one option,
//                 Google: no page), then checks the missed receipts.
//   pay-cancel    the same, the payment SDK cancels (-- --pay-outcome cancel).
//   pay-6001      the same, the SDK fails 6001 (-- --pay-outcome fail:6001).
//   pay-hang      the same, the SDK never answers (-- --pay-outcome hang):
//                 the guard stays held, a second Execute only warns.
//   pay-missed    overseas: the backend fails the verification (Completed,
//                 Waiting; the purchase stays open); the next run's InitSdk
//                 reports it, the backend confirms it, the game's handler
//                 gets it once.
//   pay-select    mainland: two options, the selection page (the UI walk
//                 -- --ui-script scripts/ui/pay-select.json picks Alipay and
//                 confirms); the next run's page remembers Alipay.
//   pay-limit     mainland, the spending limit at the backend: the health
//                 dialog of the compliance module; the walk presses
//                 "我知道了": Failed -2005.
//   pay-simulate  overseas, simulation on at the backend (pay_status 5): the
//                 guest signs in, the payment configuration is refreshed
//                 after its drawn delay, the game pays after 30 s of game
//                 time: the simulated path ends Completed, Failure.
// No line shows a receipt or a signed payment parameter.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenarios/GuestSignIn.h"
#include "apps/sample_game/scenarios/PayCommon.h"
#include "platform/engine/Awaitables.h"
#include "sdk/payments/PaymentOptions.h"
#include "sdk/payments/ui/PaymentSelectUI.h"
#include "sdk/payments/ui/UIPayController.h"

namespace sample {
namespace {

using namespace pay;

// The game's catalogue fetch: names and display prices.
platform::Task<void> FetchCatalogue(ScenarioRun& run) {
    run.Step("the game fetches its catalogue (gem_60, gem_300)");
    auto products = std::make_shared<std::vector<Pay::IAPProductPtr>>();
    auto answered = std::make_shared<bool>(false);
    Pay::ZeltoIAP::Service().FetchProductList(
        {"gem_60", "gem_300"},
        [products, answered](const std::vector<Pay::IAPProductPtr>& p) {
            *products = p;
            *answered = true;
        },
        [answered, &run](const Pay::ZeltoIAPErrorPtr& e) {
            *answered = true;
            run.Note("[pay] catalogue failed: " + (e ? std::to_string(e->Code()) : std::string()));
        });
    const std::function<bool()> done = [answered] { return *answered; };
    co_await run.WaitFor(done, kPaymentLimitMs, "the catalogue answered");
    for (const auto& p : *products)
        run.Note(platform::Format("[pay] product {0}: {1}, {2}", p->Id(), p->Name(), p->DisplayPrice()));
    run.Check(products->size() == 2, "two products");
}

Pay::IAPOrder ProviderGemOrder() {
    return Pay::IAPOrder(*Pay::IAPProduct::FromProductId("gem_60"), Pay::IAPPayer("role-1", "Sample", "s1"));
}

// Hands the confirmed missed receipts to a handler of the game; notes them.
std::vector<std::string> CollectMissedReceipts(ScenarioRun& run) {
    auto ids = std::make_shared<std::vector<std::string>>();
    auto subscription = Pay::ZeltoIAP::Service().AddMissReceiptHandler(
        [ids](const std::vector<Pay::IAPReceipt>& receipts) {
            for (const auto& r : receipts) ids->push_back(r.Id());
        });
    Pay::ZeltoIAP::Service().CheckMissReceiptQueue();
    std::string text;
    for (const auto& id : *ids) text += (text.empty() ? "" : ", ") + id;
    run.Note("[pay] missed receipts handed over: " + (text.empty() ? std::string("none") : text));
    return *ids;
}

struct PayEnd {
    const char* flow;  // "Completed", "Failed", or null: no end
    const char* status;
    const char* error;
};

platform::Task<void> PayProviderGem(ScenarioRun& run, PayEnd end) {
    PayStepLog log(run);
    if (!co_await SignInAsGuest(run))
        co_return;
    co_await FetchCatalogue(run);
    run.Step("the game pays gem_60 (a provider product)");
    Pay::ZeltoIAP::Service().Execute(ProviderGemOrder());
    if (!end.flow) {
        co_await platform::DelayRealtime(2000);
        run.Check(log.Ends() == 0, "no answer of the payment SDK: the payment is open");
        LogLineCounter busy("已有一项交易正在进行中，请等待完成后再发起。");
        Pay::ZeltoIAP::Service().Execute(ProviderGemOrder());
        run.Check(busy.Count() == 1, "the guard is held: a second Execute only warned");
        co_return;
    }
    co_await WaitForEnds(run, log, 1, "the payment ended");
    const auto last = log.Last();
    run.Check(!log.Flows().empty() && log.Flows().back() == end.flow && last &&
                  Pay::ToString(last->Status()) == end.status &&
                  log.LastError() == end.error,
              platform::Format("{0}, {1}{2}", end.flow, end.status,
                               std::string(end.error).empty() ? "" : ", error " + std::string(end.error)));
    run.Step("the game checks the missed receipts");
    CollectMissedReceipts(run);
    run.Step("summary: the analytics file's charge events");
    NoteChargeEvents(run);
}

}  // namespace

platform::Task<void> PayScenario(ScenarioRun& run) { co_await PayProviderGem(run, {"Completed", "Success", ""}); }
platform::Task<void> PayCancelScenario(ScenarioRun& run) {
    co_await PayProviderGem(run, {"Failed", "Waiting", "-2003"});
}
platform::Task<void> Pay6001Scenario(ScenarioRun& run) {
    co_await PayProviderGem(run, {"Failed", "Waiting", "6001"});
}
platform::Task<void> PayHangScenario(ScenarioRun& run) { co_await PayProviderGem(run, {nullptr, "", ""}); }

platform::Task<void> PayMissedScenario(ScenarioRun& run) {
    PayStepLog log(run);
    if (!co_await SignInAsGuest(run))
        co_return;
    run.Step("the missed receipts of the last run, if any, are checked at the SDK's start");
    co_await platform::DelayRealtime(1500);
    const auto handed = CollectMissedReceipts(run);
    if (!handed.empty()) {
        run.Check(handed.size() == 1, "the backend confirmed the open purchase of the last run");
        run.Check(CollectMissedReceipts(run).empty(), "a second check hands over nothing");
        run.Check(log.Ends() == 0, "the observers heard nothing of it");
        co_return;
    }
    run.Step("the backend fails the next verification; the game pays gem_60");
    co_await run.FailNext("pay_verify", 1);
    Pay::ZeltoIAP::Service().Execute(ProviderGemOrder());
    co_await WaitForEnds(run, log, 1, "the payment ended");
    const auto last = log.Last();
    run.Check(last && log.Flows().back() == "Completed" && last->Status() == Pay::OrderStatus::Waiting,
              "Completed, Waiting: the purchase stays open for the next run");
}

platform::Task<void> PaySelectScenario(ScenarioRun& run) {
    PayStepLog log(run);
    if (!co_await SignInAsGuest(run))
        co_return;
    run.Step("the game pays gem_60 (60 宝石, 600): two options, the selection page");
    Pay::ZeltoIAP::Service().Execute(GemOrder());
    const std::function<bool()> opened = [] { return Pay::PaymentSelectUI::Instance().Controller() != nullptr; };
    co_await run.WaitFor(opened, kPaymentLimitMs, "the page opened");
    if (auto* page = Pay::PaymentSelectUI::Instance().Controller())
        run.Note(std::string("[pay] the page opened with ") + (page->recordSelected != 0 ? "Alipay" : "WeChat Pay") +
                 " remembered");
    run.Note("pick Alipay and confirm (PaySelectPage/Panel/Alipay, PaySelectPage/Panel/Commit)");
    co_await WaitForEnds(run, log, 1, "the payment ended");
    const auto last = log.Last();
    run.Check(last && log.Flows().back() == "Completed" && last->Payment() == Pay::PaymentType::AliPay &&
                  last->Status() == Pay::OrderStatus::Success,
              "Completed with AliPay, Success");
}

platform::Task<void> PaySimulateScenario(ScenarioRun& run) {
    PayStepLog log(run);
    if (!co_await SignInAsGuest(run))
        co_return;
    run.Step("30 s of game time: the payment configuration is refreshed after its drawn delay");
    co_await platform::Delay(30000);
    run.Check(Pay::IAPConfigSettings::EnableSimulate(), "the backend switched the simulation on");
    run.Step("the game pays gem_60 (60 宝石, 600) on the simulated path");
    Pay::ZeltoIAP::Service().Execute(GemOrder());
    co_await WaitForEnds(run, log, 1, "the payment ended");
    const auto last = log.Last();
    run.Check(last && !log.Flows().empty() && log.Flows().back() == "Completed" &&
                  last->Status() == Pay::OrderStatus::Failure,
              "Completed, Failure (pay_status 5)");
    run.Step("summary: the analytics file's charge events");
    NoteChargeEvents(run);
}

platform::Task<void> PayLimitScenario(ScenarioRun& run) {
    PayStepLog log(run);
    if (!co_await SignInAsGuest(run))
        co_return;
    run.Step("the backend's spending limit: the game pays gem_60");
    Pay::ZeltoIAP::Service().Execute(GemOrder());
    run.Note("press \"我知道了\" (ComplianceDialog/Panel/OK)");
    co_await WaitForEnds(run, log, 1, "the payment ended");
    run.Check(log.Flows() == std::vector<std::string>{"Failed"} && log.LastError() == "-2005",
              "Failed -2005 once the alert's button was pressed");
}

}  // namespace sample
