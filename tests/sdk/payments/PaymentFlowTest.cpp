/*
 * Drives the payment service from the caller's side and checks what reaches the bridge, the
 * observers, the log and the analytics file. Most tests put a recording bridge beneath the
 * service, which notes each call and leaves it to the test to end a payment. They cover the guard
 * that admits one payment at a time, the early failures, product and receipt callbacks, and the
 * conversion of server pay items to options. A second fixture steps a manual clock through the
 * periodic pay-config refresh, with the random delay replaced by a fixed number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Random.h"
#include "sdk/payments/DefaultBridge.h"
#include "sdk/payments/IAPConfigRunner.h"
#include "tests/sdk/payments/PaymentFixture.h"

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;
using testsupport::RecordingPaymentBridge;

class PaymentFlowTest : public PaymentFixture {
protected:
    void Observe() { ZeltoIAP::AddPayObserver(log_.Observer()); }
    StepLog log_;
};

// ---- The one-payment guard -------------------------------------------------

TEST_F(PaymentFlowTest, ASecondExecuteWhilePayingOnlyWarns) {
    // This bridge records the payment and does not end it, so the guard is still taken when the
    // second Execute arrives.
    auto bridge = std::make_shared<RecordingPaymentBridge>();
    SetUpPayments(bridge);
    Observe();
    auto order = GemOrder();
    ZeltoIAP::Service().Execute(order);
    ZeltoIAP::Service().Execute(order);
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"Setup", "ExecutePay(gem_60)"}));
    EXPECT_TRUE(HasPayLine("已有一项交易正在进行中，请等待完成后再发起。"));
    // The refused call is not a failed payment: observers hear nothing and no charge_complete
    // event is written.
    EXPECT_TRUE(log_.steps.empty());
    EXPECT_TRUE(Events("charge_complete").empty());
    // The end of the first payment releases the guard.
    ZeltoIAP::NotifyPayObserver(*bridge->orders[0], OrderFlow::Failed, ZeltoIAPError::Cancelled());
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    ZeltoIAP::Service().Execute(order);
    // One Setup and two ExecutePay calls.
    EXPECT_EQ(bridge->calls.size(), 3u);
    EXPECT_EQ(order.Status(), OrderStatus::Waiting);
    EXPECT_EQ(order.ID(), "");
}

TEST_F(PaymentFlowTest, NoNetworkFailsFirstThenWarnsAndTheNextIsAccepted) {
    auto bridge = std::make_shared<RecordingPaymentBridge>();
    SetUpPayments(bridge);
    Observe();
    P().Facts().reachability = platform::InternetReachability::NotReachable;
    ZeltoIAP::Service().Execute(GemOrder());
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  -2100"}));
    EXPECT_EQ(log_.errors[0]->Message(), "网络连接失败");
    const auto lines = PayLines();
    // The warning is the last line, so it was written after the failure had gone to the observers.
    EXPECT_EQ(lines.back(), "网络连接异常，请检查网络后重试。");
    const auto events = Events("charge_complete");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties["#order_id"], "");
    EXPECT_EQ(events[0].properties["return_code"], -2100);
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    // The failed attempt left the guard free, so once the network is back, the next payment
    // reaches the bridge without any reset.
    P().Facts().reachability = platform::InternetReachability::ReachableViaCarrierDataNetwork;
    ZeltoIAP::Service().Execute(GemOrder());
    EXPECT_EQ(bridge->calls.back(), "ExecutePay(gem_60)");
}

TEST_F(PaymentFlowTest, UseBeforeSetUpFailsToTheCaller) {
    // Only the network is set up here. The payment modules are left out on purpose.
    SetUpNetwork(true);
    const std::string message = "ZeltoIAP 未初始化，请先调用 ZeltoInitializer.Start() 方法。";
    // A call that returns normally is reported by ADD_FAILURE. An exception of another type is not
    // caught here and fails the test by itself.
    auto expectNotSetUp = [&](auto call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    expectNotSetUp([] { ZeltoIAP::Service().Execute(GemOrder()); });
    // The throwing Execute must not leave the guard taken, or no later payment could start.
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    expectNotSetUp([] { ZeltoIAP::Service().FetchProductList({"a"}, nullptr, nullptr); });
    expectNotSetUp([] { ZeltoIAP::Service().CheckMissReceiptQueue(); });
    // An empty id list answers before the set-up check.
    int answers = 0;
    // An empty answer counts 1 and a non-empty one 100, so a total of 1 proves a single, empty
    // answer.
    ZeltoIAP::Service().FetchProductList(
        {}, [&](const std::vector<IAPProductPtr>& p) { answers += p.empty() ? 1 : 100; }, nullptr);
    EXPECT_EQ(answers, 1);
}

TEST_F(PaymentFlowTest, AHangingSandboxRequestHoldsTheGuard) {
    // Set before the module, so that the payment takes the sandbox path and sends a request that
    // this test never answers.
    config_->Environment = Core::ServiceEnvironment::Invitation;
    SetInvitationGateway("http://127.0.0.1:9");
    SetUpPayments();
    ZeltoIAP::Service().Execute(GemOrder());
    ASSERT_EQ(http_->Count(), 1u);
    // Lets 100 seconds pass on the manual clock. No time limit frees the guard, so the second
    // Execute sends nothing and the first request stays the only one.
    P().RunFrames(100, 1000);
    ZeltoIAP::Service().Execute(GemOrder());
    EXPECT_EQ(http_->Count(), 1u);
    EXPECT_TRUE(ZeltoIAP::Bridge().IsPaying());
}

TEST_F(PaymentFlowTest, ProductFetchGoesThroughTheBridgeAndConvertsErrors) {
    auto bridge = std::make_shared<RecordingPaymentBridge>();
    SetUpPayments(bridge);
    bridge->products = {std::make_shared<IAPProduct>("p1", "P", 100)};
    std::vector<std::string> seen;
    ZeltoIAP::Service().FetchProductList(
        {"p1"}, [&](const std::vector<IAPProductPtr>& p) { seen.push_back(p.at(0)->Id()); },
        [&](const ZeltoIAPErrorPtr&) { seen.push_back("failure"); });
    // The bridge reports a core service error. The caller should get a payment error with the same
    // code and trace id.
    Core::ServiceError error(31000, "bad package");
    error.SetTraceID("t-1");
    bridge->fetchError = error;
    ZeltoIAP::Service().FetchProductList({"p1"}, nullptr, [&](const ZeltoIAPErrorPtr& e) {
        seen.push_back(std::to_string(e->Code()) + " " + e->TraceID());
        throw std::runtime_error("game bug");  // caught, one Error line
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"p1", "31000 t-1"}));
    // Compares the beginning only, because the text after the prefix depends on the exception.
    EXPECT_EQ(PayLines().back().rfind("观察者回调异常 - ", 0), 0u);
}

TEST_F(PaymentFlowTest, MissedReceiptHandlersAreGuarded) {
    SetUpPayments(std::make_shared<RecordingPaymentBridge>());
    std::vector<std::string> seen;
    // The throwing handler is added first, so an unguarded call could keep the second one from
    // seeing o1.
    auto first = ZeltoIAP::Service().AddMissReceiptHandler(
        [&](const std::vector<IAPReceipt>&) { throw std::runtime_error("bad handler"); });
    auto second = ZeltoIAP::Service().AddMissReceiptHandler(
        [&](const std::vector<IAPReceipt>& r) { seen.push_back(r.at(0).Id()); });
    ZeltoIAP::Bridge().PostMissReceiptData({IAPReceipt("o1")});
    // Resetting the token ends the subscription, so o2 is not seen.
    second.Reset();
    ZeltoIAP::Bridge().PostMissReceiptData({IAPReceipt("o2")});
    EXPECT_EQ(seen, (std::vector<std::string>{"o1"}));
}

// ---- Options ---------------------------------------------------------------

TEST_F(PaymentFlowTest, OptionsFromServerItemsAndTheTargetFilter) {
    using Core::ServiceTarget;
    // Converted holds the ids after ToPaymentOptions, offered those left by the target filter, and
    // line the log text. The text lists the converted options: the Overseas row with items 3 and 4
    // offers nothing, yet both are named.
    struct Case {
        std::vector<Core::AppPayItem> items;
        ServiceTarget target;
        std::vector<int> converted;
        std::vector<int> offered;
        const char* line;
    };
    // Conversion orders by id ({2, 1} becomes {1, 2}), keeps duplicates, keeps an item whose flag
    // is false, and drops ids it does not know, such as 9 and 0. The filter keeps 3 and 4 for
    // Mainland, keeps 2 but not 1 for Overseas, and lets everything through for a target value it
    // does not know.
    const std::vector<Case> cases = {
        {{{3, true}, {4, true}}, ServiceTarget::Mainland, {3, 4}, {3, 4}, "当前开启了 [支付宝支付, 微信支付]"},
        {{{3, true}, {4, true}}, ServiceTarget::Overseas, {3, 4}, {}, "当前开启了 [支付宝支付, 微信支付]"},
        {{{2, true}, {1, true}}, ServiceTarget::Overseas, {1, 2}, {2}, "当前开启了 [苹果内购支付, 谷歌支付]"},
        {{{4, true}, {4, true}}, ServiceTarget::Mainland, {4, 4}, {4, 4}, "当前开启了 [微信支付, 微信支付]"},
        {{{3, false}}, ServiceTarget::Mainland, {3}, {3}, "当前开启了 [支付宝支付]"},
        {{{9, true}, {0, true}}, ServiceTarget::Mainland, {}, {}, "当前开启了 []"},
        {{}, ServiceTarget::Mainland, {}, {}, "当前开启了 []"},
        {{{2, true}, {3, true}}, static_cast<ServiceTarget>(5), {2, 3}, {2, 3}, "当前开启了 [谷歌支付, 支付宝支付]"},
    };
    auto ids = [](const PaymentOptionList& list) {
        std::vector<int> out;
        for (const auto& o : list) out.push_back(o->Id());
        return out;
    };
    auto bridge = std::make_shared<RecordingPaymentBridge>();
    SetUpPayments(bridge);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto converted = PaymentOptions::ToPaymentOptions(c.items);
        EXPECT_EQ(ids(converted), c.converted) << i;
        EXPECT_EQ(ids(PaymentOptions::FilterByTarget(converted, c.target)), c.offered) << i;
        Core::AppServerConfig config;
        config.PayItems = c.items;
        // Posted through the notification center, so the module's own subscription is tested too.
        // The bridge must receive the converted list, without the target filter.
        Core::NotificationCenter::Default().Post(
            Core::NotificationSdkKeys::ServerConfigUpdated,
            Core::NotificationPayload(Core::AppServerConfigPtr(std::make_shared<const Core::AppServerConfig>(config))));
        EXPECT_EQ(ids(bridge->options), c.converted) << i;
        EXPECT_EQ(PayLines().back(), c.line) << i;
    }
}

// ---- Pay-config refresh ----------------------------------------------------

class PayConfigRunnerTest : public PaymentFlowTest {
protected:
    void SetUp() override {
        PaymentFlowTest::SetUp();
        // Installed before the module, so no delay is drawn from the real generator. Each draw
        // records its range and returns nextDelay_, which makes the schedule exact.
        platform::Random::SetSource([this](int lo, int hi) {
            draws_.push_back(std::to_string(lo) + ".." + std::to_string(hi));
            return nextDelay_;
        });
        SetUpPayments(std::make_shared<RecordingPaymentBridge>());
    }
    void TearDown() override {
        // The source is global and captures this, so it is taken out before the fixture is
        // destroyed.
        platform::Random::SetSource(nullptr);
        PaymentFlowTest::TearDown();
    }
    void Login(const std::string& user) {
        // The profile is in place before the event, so the handlers already find the user.
        SignIn(user);
        account_->OnLoginEvent().Raise();
    }
    void Logout() {
        account_->profile = nullptr;
        account_->OnLogoutEvent().Raise();
    }
    void Seconds(int s) {
        // One frame for each second, not one long frame, so a timer fires in the second it falls
        // due and the tests can check just before and at that moment.
        for (int i = 0; i < s; ++i) P().RunFrame(1000);
    }
    std::size_t ConfigRequests() const {
        std::size_t n = 0;
        // Counts by path, so other requests in the record do not matter.
        for (std::size_t i = 0; i < http_->Count(); ++i) n += PathOf(i) == "/pay/config" ? 1 : 0;
        return n;
    }
    // Read at the moment of the draw, so it has to be changed before the login it should affect.
    // Values belong in the drawn range, 5 to 30.
    int nextDelay_ = 12;
    std::vector<std::string> draws_;
};

TEST_F(PayConfigRunnerTest, FirstAfterTheDrawnDelayThenEveryPeriod) {
    Login("u-1");
    EXPECT_EQ(draws_, (std::vector<std::string>{"5..30"}));
    EXPECT_TRUE(HasPayLine("延迟 12 秒后开始更新支付配置，每 300 秒更新一次"));
    auto runner = P().Find("Zelto_IAP_Runner");
    ASSERT_TRUE(runner);
    EXPECT_TRUE(runner->IsPersistent());
    // With a drawn delay of 12, nothing is sent up to second 11 and the first request goes out at
    // 12. The next is due 300 later: none after 299 more seconds, one after the 300th.
    Seconds(11);
    EXPECT_EQ(ConfigRequests(), 0u);
    Seconds(1);
    ASSERT_EQ(ConfigRequests(), 1u);
    EXPECT_EQ(CheckedBody(0)["user_id"], "u-1");
    Answer(0, R"({"ret_code":0,"simulate_enable":true})");
    EXPECT_TRUE(IAPConfigSettings::EnableSimulate());
    EXPECT_TRUE(HasPayLine("支付配置已更新: SimulateEnable = True"));
    Seconds(299);
    EXPECT_EQ(ConfigRequests(), 1u);
    Seconds(1);
    ASSERT_EQ(ConfigRequests(), 2u);
    // The log shows the code from the body, 50001, and not the HTTP status 500.
    http_->Respond(1, 500, R"({"code":50001,"message":"busy"})");
    P().RunFrames(2);
    EXPECT_TRUE(HasPayLine("获取支付配置失败: 50001 - busy"));
    EXPECT_TRUE(IAPConfigSettings::EnableSimulate()) << "a failure keeps the flag";
    // A second login keeps the schedule.
    Login("u-1");
    // No second draw means the running timer was left alone, and the third request comes 300
    // seconds after the second.
    EXPECT_EQ(draws_.size(), 1u);
    Seconds(300);
    EXPECT_EQ(ConfigRequests(), 3u);
}

TEST_F(PayConfigRunnerTest, LogoutBeforeTheFirstRunSendsNothingAndClearsTheFlag) {
    IAPConfigSettings::SetEnableSimulate(true);
    Login("u-1");
    // Five seconds is still within the 12-second delay, so the logout has to cancel a run that is
    // waiting.
    Seconds(5);
    Logout();
    EXPECT_FALSE(IAPConfigSettings::EnableSimulate());
    EXPECT_TRUE(HasPayLine("用户已退出登录，支付配置已重置"));
    // Long enough for both the first run at 12 and the repeat at 312 to have shown themselves, had
    // the schedule survived.
    Seconds(400);
    EXPECT_EQ(ConfigRequests(), 0u);
    // A login after the logout draws again, on the same runner.
    nextDelay_ = 29;
    Login("u-2");
    EXPECT_EQ(draws_.size(), 2u);
    // The second login uses the runner object that is already there and does not add another.
    EXPECT_EQ(P().FindRoots("Zelto_IAP_Runner").size(), 1u);
    Seconds(29);
    ASSERT_EQ(ConfigRequests(), 1u);
    EXPECT_EQ(CheckedBody(0)["user_id"], "u-2");
}

TEST_F(PayConfigRunnerTest, WithoutAProfileTheRunEndsEarlyAndRepeats) {
    Login("u-1");
    // The profile goes without a logout event, so the schedule keeps running and the run at 12
    // seconds finds no user.
    account_->profile = nullptr;
    Seconds(12);
    EXPECT_TRUE(HasPayLine("用户ID 为空，无法获取支付配置"));
    EXPECT_EQ(ConfigRequests(), 0u);
    // SignIn raises no login event, so the request after 300 seconds comes from the old schedule.
    // An early end of one run does not stop the repeats.
    SignIn("u-3");
    Seconds(300);
    EXPECT_EQ(ConfigRequests(), 1u);
}

// ---- DefaultBridge ---------------------------------------------------------

TEST_F(PaymentFlowTest, DefaultBridgeWithSimulationOffEndsFailedNoAnyPayment) {
    SetUpPayments(std::make_shared<DefaultBridge>());
    Observe();
    // Written during Setup, before any payment has been tried.
    EXPECT_TRUE(HasPayLine("当前平台暂不支持支付功能。"));
    ZeltoIAP::Service().Execute(GemOrder());
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  -2004"}));
    EXPECT_TRUE(HasPayLine("当前环境暂不支持该功能，请使用移动端进行。"));
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    // The failure is decided locally. With simulation off, no request goes out.
    EXPECT_EQ(http_->Count(), 0u);
    // Starts at a value the callback cannot give here, so a 0 shows that the callback ran with an
    // empty list.
    std::size_t products = 99;
    ZeltoIAP::Service().FetchProductList(
        {"a", "b"}, [&](const std::vector<IAPProductPtr>& p) { products = p.size(); }, nullptr);
    EXPECT_EQ(products, 0u);
}

}  // namespace
