/*
 * Drives the payment service down its sandbox and simulated paths, with a fake HTTP service in
 * place of a server. A test typically picks a path through one of the set-up helpers, executes an
 * order and answers the requests by index, in the order they were sent. It then compares the
 * observer's step log with the expected sequence. Both paths send a create request first and, once
 * that is answered, a second request whose answer settles the order. The failure tests count
 * endings as well, so an order that ended twice would show up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/payments/DefaultBridge.h"
#include "sdk/payments/SimulatePaymentService.h"
#include "tests/sdk/payments/PaymentFixture.h"

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;

class PaymentPathsTest : public PaymentFixture {
protected:
    void SetUpSandbox() {
        config_->Environment = Core::ServiceEnvironment::Invitation;
        SetInvitationGateway("http://127.0.0.1:9");
        SetUpPayments();
        ZeltoIAP::AddPayObserver(log_.Observer());
    }
    // The simulated path needs two things: a bridge to fall back on and the enable switch. The
    // switch is a shared setting that a server answer can turn off again, so it is set for each
    // test here.
    void SetUpSimulation() {
        SetUpPayments(std::make_shared<DefaultBridge>());
        ZeltoIAP::AddPayObserver(log_.Observer());
        IAPConfigSettings::SetEnableSimulate(true);
    }
    // Counts the steps that end an order. Calling rfind with position 0 can only match at the
    // start, so it works as a prefix test. For "Create sb-2", "Paying sb-2", "Failed sb-2 40001"
    // the result is 1.
    std::size_t Ends() const {
        std::size_t n = 0;
        for (const auto& s : log_.steps)
            n += s.rfind("Completed", 0) == 0 || s.rfind("Failed", 0) == 0 ? 1 : 0;
        return n;
    }
    // The observer is registered once and goes on writing to this member after a test assigns a
    // fresh StepLog, so clearing between cases needs no new registration.
    StepLog log_;
};

TEST_F(PaymentPathsTest, SandboxCreatesPaysAndVerifiesWithoutAnyOption) {
    SetUpSandbox();
    SignIn("u-5");
    ZeltoIAP::Service().Execute(GemOrder());
    ASSERT_EQ(http_->Count(), 1u);
    EXPECT_EQ(PathOf(0), "/pay/create_order_sandbox");
    const auto create = CheckedBody(0);
    EXPECT_EQ(create["pay_category"], 99999);
    EXPECT_EQ(create["user_id"], "u-5");
    EXPECT_EQ(create["money"], "600");
    EXPECT_TRUE(HasPayLine("发起创建沙盒订单 - gem_60, uid = u-5"));
    // The prepare_id is planted here so that the loop at the end can show it stays out of the pay
    // log lines.
    Answer(0, R"({"ret_code":0,"order_id":"sb-1","prepare_id":"secret-prepay"})");
    ASSERT_EQ(http_->Count(), 2u);
    EXPECT_EQ(PathOf(1), "/pay/verify_order_sandbox");
    // Comparing the dumped text pins the member order as well as the values, and an additional
    // member would fail it too.
    EXPECT_EQ(CheckedBody(1).dump(),
              R"({"order_id":"sb-1","pay_category":99999,"product_id":"gem_60","user_id":"u-5",)"
              R"("app_id":"app-42","device_id":"dev-1234","device_name":"Pixel 8 Pro"})");
    Answer(1, R"({"ret_code":0,"order_id":"sb-1"})");
    EXPECT_EQ(log_.steps,
              (std::vector<std::string>{"Create sb-1", "Paying sb-1", "Completed sb-1 Success"}));
    EXPECT_EQ(log_.copies.back()->Payment(), PaymentType::SandboxPay);
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    // The sandbox path reports no charge_start, only a single charge_order, and that one has an
    // empty #method.
    EXPECT_TRUE(Events("charge_start").empty());
    const auto orders = Events("charge_order");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].properties["#method"], "");
    EXPECT_EQ(orders[0].properties["#order_id"], "sb-1");
    for (const auto& line : PayLines())
        EXPECT_EQ(line.find("secret-prepay"), std::string::npos) << line;
}

TEST_F(PaymentPathsTest, SandboxFailuresEndOnce) {
    struct Case {
        const char* name;
        bool failCreate;
        std::vector<std::string> steps;
        OrderStatus status;
    };
    // With a failed create there is no order id yet, hence the two spaces in "Failed  40001". The
    // status stays Waiting in both cases: a failed request does not turn the order into a Failure.
    const std::vector<Case> cases = {
        {"create fails", true, {"Failed  40001"}, OrderStatus::Waiting},
        {"verify fails", false, {"Create sb-2", "Paying sb-2", "Failed sb-2 40001"}, OrderStatus::Waiting},
    };
    SetUpSandbox();
    for (const auto& c : cases) {
        log_ = StepLog();
        const std::size_t first = http_->Count();
        ZeltoIAP::Service().Execute(GemOrder());
        if (!c.failCreate)
            Answer(first, R"({"ret_code":0,"order_id":"sb-2"})");
        // Count() - 1 is the newest request. That is the create request at index first when it
        // should fail, otherwise the verify request at first + 1.
        http_->Respond(http_->Count() - 1, 400, R"({"code":40001,"message":"bad order"})",
                       R"({"Trace-Id":"tr-9"})");
        P().RunFrames(2);
        EXPECT_EQ(log_.steps, c.steps) << c.name;
        EXPECT_EQ(log_.copies.back()->Status(), c.status) << c.name;
        EXPECT_EQ(log_.errors.at(0)->TraceID(), "tr-9") << c.name;
        EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying()) << c.name;
        // Further frames give a delayed second ending the chance to appear before the endings are
        // counted.
        P().RunFrames(5);
        EXPECT_EQ(Ends(), 1u) << c.name;
    }
}

// The environment changes only after set-up and the order still goes to the sandbox, so the path
// is chosen when an order is executed and not fixed during set-up.
TEST_F(PaymentPathsTest, InvitationSetAfterSetUpTakesTheSandbox) {
    SetUpPayments();
    config_->Environment = Core::ServiceEnvironment::Invitation;
    SetInvitationGateway("http://127.0.0.1:9");
    ZeltoIAP::Service().Execute(GemOrder());
    ASSERT_EQ(http_->Count(), 1u);
    EXPECT_EQ(PathOf(0), "/pay/create_order_sandbox");
}

TEST_F(PaymentPathsTest, SimulatedPathByStatus) {
    struct Case {
        int payStatus;
        const char* completed;
    };
    // Each of these ends as "Completed", because the query itself worked; the pay status only
    // selects the result: 2 gives Success, 1 Waiting and 5 Failure. "Failed" steps belong to
    // errors.
    const std::vector<Case> cases = {{2, "Completed sim-1 Success"},
                                     {1, "Completed sim-1 Waiting"},
                                     {5, "Completed sim-1 Failure"}};
    SetUpSimulation();
    SignIn("u-6");
    for (const auto& c : cases) {
        log_ = StepLog();
        // Requests pile up across the cases, so indexes are relative: the cases use 0 and 1, then
        // 2 and 3, then 4 and 5.
        const std::size_t first = http_->Count();
        ZeltoIAP::Service().Execute(GemOrder());
        ASSERT_EQ(PathOf(first), "/pay/create_order_by_simulate");
        const auto body = CheckedBody(first);
        EXPECT_EQ(body["system"], "android");
        EXPECT_EQ(body["user_id"], "u-6");
        EXPECT_FALSE(body.contains("pay_category"));
        Answer(first, R"({"ret_code":0,"order_id":"sim-1","simulate_enable":true})");
        ASSERT_EQ(PathOf(first + 1), "/pay/get_order_by_simulate");
        Answer(first + 1, "{\"pay_status\":" + std::to_string(c.payStatus) + "}");
        EXPECT_EQ(log_.steps, (std::vector<std::string>{"Create sim-1", "Paying sim-1", c.completed}))
            << c.payStatus;
        EXPECT_EQ(log_.copies.back()->Payment(), PaymentType::GooglePay);
        EXPECT_EQ(log_.copies.back()->Environment(), OrderEnvironment::Simulate);
        EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    }
    // The loop ended with pay status 5, yet the newest charge_complete event still carries
    // order_status 2.
    EXPECT_EQ(Events("charge_complete").back().properties["order_status"], 2);
}

TEST_F(PaymentPathsTest, SimulationSwitchedOffByTheServerSendsTheNextToTheBridge) {
    SetUpSimulation();
    ZeltoIAP::Service().Execute(GemOrder());
    // The create answer does contain an order id, so the failure names sim-2, but the disabled
    // flag stops the order before its query is sent. It also clears the local switch, which is why
    // the next order reaches the bridge and fails there with -2004, without any request.
    Answer(0, R"({"ret_code":0,"order_id":"sim-2","simulate_enable":false})");
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed sim-2 -1"}));
    EXPECT_EQ(log_.errors[0]->Message(), "模拟支付已关闭，无法创建模拟订单");
    EXPECT_FALSE(IAPConfigSettings::EnableSimulate());
    EXPECT_EQ(http_->Count(), 1u);
    ZeltoIAP::Service().Execute(GemOrder());
    EXPECT_EQ(log_.steps.back(), "Failed  -2004");
    EXPECT_EQ(http_->Count(), 1u);
}

TEST_F(PaymentPathsTest, SimulatedFailuresEndOnce) {
    SetUpSimulation();
    ZeltoIAP::Service().Execute(GemOrder());
    http_->FailExchange(0, -3, "connect failed");
    P().RunFrames(2);
    ASSERT_EQ(log_.steps.size(), 1u);
    // Only the prefix is checked, so the code for a lost connection is left open; the double space
    // again shows the missing order id.
    EXPECT_EQ(log_.steps[0].rfind("Failed  ", 0), 0u);
    ZeltoIAP::Service().Execute(GemOrder());
    Answer(1, R"({"ret_code":0,"order_id":"sim-3","simulate_enable":true})");
    // Index 0 was the create request that failed, 1 the second create, and 2 is the query for
    // sim-3.
    http_->Respond(2, 500, R"({"code":50000,"message":"down"})");
    P().RunFrames(2);
    EXPECT_EQ(log_.steps.back(), "Failed sim-3 50000");
    EXPECT_EQ(log_.copies.back()->Status(), OrderStatus::Waiting);
    EXPECT_EQ(Ends(), 2u);
}

// A user id already in the order wins, otherwise the signed-in profile supplies it, and without a
// profile the field is sent as an empty string.
TEST_F(PaymentPathsTest, SimulatedUserIdIsKeptOrFilled) {
    SetUpSimulation();
    SignIn("u-7");
    auto withUser = GemOrder();
    withUser.UserID = "bridge-user";
    SimulatePaymentService::Instance().ExecutePay(withUser, "linux");
    EXPECT_EQ(CheckedBody(0)["user_id"], "bridge-user");
    EXPECT_EQ(CheckedBody(0)["system"], "linux");
    SimulatePaymentService::Instance().ExecutePay(GemOrder(), "");
    EXPECT_EQ(CheckedBody(1)["user_id"], "u-7");
    account_->profile = nullptr;
    SimulatePaymentService::Instance().ExecutePay(GemOrder(), "");
    EXPECT_EQ(CheckedBody(2)["user_id"], "");
}

}  // namespace
