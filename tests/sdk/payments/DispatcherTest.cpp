/*
 * Drives ZeltoIAP::NotifyPayObserver through the steps of an order and checks what reaches the
 * observers, the analytics events and the log. The fixture sets payments up on a recording bridge;
 * a dispatch test then registers observers, announces steps in order and compares what was
 * recorded. The observer list sits behind static calls, and the order of registration decides who
 * hears a step first. Two further tests look at the properties built for charge events and at how
 * errors are compared and converted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/payments/AnalysisReport.h"
#include "tests/sdk/payments/PaymentFixture.h"

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;
using testsupport::RecordingPaymentBridge;

class DispatcherTest : public PaymentFixture {
protected:
    // The base set-up has to run first, and the bridge must exist before SetUpPayments receives
    // it.
    void SetUp() override {
        PaymentFixture::SetUp();
        bridge_ = std::make_shared<RecordingPaymentBridge>();
        SetUpPayments(bridge_);
    }
    // Reads the events back from the player's data folder and keeps their names in the order read,
    // so one comparison checks both the count and the sequence.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& e : testsupport::ReadAnalyticsEvents(player_->DataFolder()))
            names.push_back(e.name);
        return names;
    }
    // Announces a complete run with one unmodified order. Its status is never set here, so the
    // logs end in "Completed ... Waiting": the flow argument picks the callback, not the order's
    // status.
    void RunSteps(const IAPOrder& order) {
        ZeltoIAP::NotifyPayObserver(order, OrderFlow::Create);
        ZeltoIAP::NotifyPayObserver(order, OrderFlow::Paying);
        ZeltoIAP::NotifyPayObserver(order, OrderFlow::Completed);
    }
    std::shared_ptr<RecordingPaymentBridge> bridge_;
};

TEST_F(DispatcherTest, TwoObserversHearEveryStepOnOneCopyEach) {
    StepLog a;
    StepLog b;
    auto oa = a.Observer();
    ZeltoIAP::AddPayObserver(oa);
    ZeltoIAP::AddPayObserver(oa);  // held once
    ZeltoIAP::AddPayObserver(b.Observer());
    IAPOrder order = GemOrder();
    order.SetID("o1");
    RunSteps(order);

    const std::vector<std::string> expected = {"Create o1", "Paying o1", "Completed o1 Waiting"};
    EXPECT_EQ(a.steps, expected);
    EXPECT_EQ(b.steps, expected);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.copies[i], b.copies[i]) << "one copy per step, shared";
        // Observers never receive the caller's own object, yet the product record is the same
        // pointer on both sides, so a change to that record would show in the caller's order as
        // well.
        EXPECT_NE(a.copies[i].get(), &order);
        EXPECT_EQ(a.copies[i]->Product(), order.Product()) << "shallow copy";
    }
    EXPECT_NE(a.copies[0], a.copies[1]) << "a new copy per step";
    // Create sends charge_order and Completed sends charge_complete, once per observer, while
    // Paying sends nothing: 2 observers x 2 steps = 4 events. The repeated add of the first
    // observer does not raise the count.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"charge_order", "charge_order",
                                                      "charge_complete", "charge_complete"}));
}

// Charge events are sent per observer, so with an empty list neither a full run nor a failure
// leaves one behind. Removing an observer that was never added has to pass without an exception.
TEST_F(DispatcherTest, NoObserverNoEventAndRemovalIsHarmless) {
    auto stranger = std::make_shared<IAPObserver>();
    ZeltoIAP::RemovePayObserver(stranger);
    RunSteps(GemOrder());
    ZeltoIAP::NotifyPayObserver(GemOrder(), OrderFlow::Failed, ZeltoIAPError::Cancelled());
    EXPECT_TRUE(EventNames().empty());
}

// Fixes the order at the end of a payment: kPaymentProcessFinished is posted first, then the
// failure callback runs. Both handlers append to the same vector, which is what makes their
// relative order visible.
TEST_F(DispatcherTest, FinishIsPostedBeforeTheObserversHearTheEnd) {
    std::vector<std::string> seen;
    Core::NotificationObserver finishObserver;
    Core::NotificationCenter::Default().AddObserver(finishObserver, ZeltoIAP::kPaymentProcessFinished,
                                                    [&] { seen.push_back("finish"); });
    auto o = std::make_shared<IAPObserver>();
    o->OnPaymentCreatedOrderAction = [&](const IAPOrderPtr&) { seen.push_back("create"); };
    o->OnPaymentFailedAction = [&](const IAPOrderPtr&, const ZeltoIAPErrorPtr& e) {
        seen.push_back("failed " + std::to_string(e->Code()));
    };
    ZeltoIAP::AddPayObserver(o);
    ZeltoIAP::NotifyPayObserver(GemOrder(), OrderFlow::Create);
    // This observer sets no action for Paying, so the step must pass silently and add no entry.
    ZeltoIAP::NotifyPayObserver(GemOrder(), OrderFlow::Paying);
    ZeltoIAP::NotifyPayObserver(GemOrder(), OrderFlow::Failed, ZeltoIAPError::LineOfLimit());
    // A flow value with no matching step adds neither a callback nor a second "finish"; the list
    // still ends with the failure.
    ZeltoIAP::NotifyPayObserver(GemOrder(), static_cast<OrderFlow>(9));
    EXPECT_EQ(seen, (std::vector<std::string>{"create", "finish", "failed -2005"}));
}

// Observers run in registration order, so placing the thrower in the middle shows both sides: the
// one before it hears Completed, the one after it does not. The exception must stay inside
// NotifyPayObserver, or RunSteps would abort the test.
TEST_F(DispatcherTest, AThrowingObserverSkipsTheRestOfItsStepOnly) {
    StepLog first;
    StepLog after;
    auto thrower = std::make_shared<IAPObserver>();
    int calls = 0;
    thrower->OnPaymentCompletedAction = [&](const IAPOrderPtr&) {
        ++calls;
        throw std::runtime_error("game bug");
    };
    ZeltoIAP::AddPayObserver(first.Observer());
    ZeltoIAP::AddPayObserver(thrower);
    ZeltoIAP::AddPayObserver(after.Observer());
    IAPOrder order = GemOrder();
    order.SetID("o2");
    RunSteps(order);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(first.steps, (std::vector<std::string>{"Create o2", "Paying o2", "Completed o2 Waiting"}));
    EXPECT_EQ(after.steps, (std::vector<std::string>{"Create o2", "Paying o2"}));
    std::size_t errors = 0;
    // rfind with position 0 can match only at the start of the line, so this counts lines that
    // begin with the prefix. One throw must give exactly one such line.
    for (const auto& line : PayLines())
        errors += line.rfind("观察者回调异常 - ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(errors, 1u);
}

// A dispatch works on the list as it stood when the step began. The remover is registered first,
// so its changes happen before the second observer's turn; that observer still hears Create, and
// the newly added one starts with Paying.
TEST_F(DispatcherTest, ListChangesInADispatchApplyFromTheNext) {
    StepLog later;
    auto laterObserver = later.Observer();
    auto remover = std::make_shared<IAPObserver>();
    StepLog removed;
    auto removedObserver = removed.Observer();
    remover->OnPaymentCreatedOrderAction = [&](const IAPOrderPtr&) {
        ZeltoIAP::RemovePayObserver(removedObserver);
        ZeltoIAP::AddPayObserver(laterObserver);
    };
    ZeltoIAP::AddPayObserver(remover);
    ZeltoIAP::AddPayObserver(removedObserver);
    IAPOrder order = GemOrder();
    order.SetID("o3");
    RunSteps(order);
    EXPECT_EQ(removed.steps, (std::vector<std::string>{"Create o3"}));
    EXPECT_EQ(later.steps, (std::vector<std::string>{"Paying o3", "Completed o3 Waiting"}));
}

// The charge events' properties, as sent (the reporter adds its two keys).
TEST_F(DispatcherTest, AnalyticsGoldenProperties) {
    auto three = GemOrder();
    three.SetQuantity(3);
    three.SetID("o4");
    three.SetPayment(PaymentType::WeChatPay);
    auto waiting = GemOrder();
    waiting.SetID("o5");
    waiting.SetPayment(PaymentType::SandboxPay);
    // Shared opening of each golden text. It stops after a comma with the object still open, and
    // each case appends the remaining members and the closing brace.
    const std::string product =
        R"({"#product_id":"gem_60","product_name":"60 宝石","#unit_price":600,)";
    struct Case {
        const char* name;
        // The comparison is on dumped text, so the order in which members are inserted is part of
        // what is checked, not just their values.
        platform::OrderedJson sent;
        std::string golden;
    };
    // The amount is unit price times quantity, 600 x 3 = 1800. In the completion cases the error
    // decides the outcome: cancellation gives order_status 3, the other errors shown give 2, and
    // no error on a waiting order gives 1 with return_code 200.
    const std::vector<Case> cases = {
        {"start 600 x 3", AnalysisReport::ProductProperties(three),
         product + R"("#quantity":3,"#amount":1800,"#currency":"CNY"})"},
        {"cancelled", AnalysisReport::CompleteProperties(three, ZeltoIAPError::Cancelled().get()),
         product + R"("#quantity":3,"#amount":1800,"#currency":"CNY","#order_id":"o4",)"
                   R"("#method":"微信支付","order_status":3,"return_code":-2003,"return_message":"订单已被取消"})"},
        {"limit", AnalysisReport::CompleteProperties(three, ZeltoIAPError::LineOfLimit().get()),
         product + R"("#quantity":3,"#amount":1800,"#currency":"CNY","#order_id":"o4",)"
                   R"("#method":"微信支付","order_status":2,"return_code":-2005,"return_message":"支付额度限制"})"},
        {"completed waiting, sandbox", AnalysisReport::CompleteProperties(waiting, nullptr),
         product + R"("#quantity":1,"#amount":600,"#currency":"CNY","#order_id":"o5",)"
                   R"("#method":"","order_status":1,"return_code":200,"return_message":"支付成功"})"},
        {"no network before creation",
         AnalysisReport::CompleteProperties(GemOrder(), ZeltoIAPError::NetworkConnectFailed().get()),
         product + R"("#quantity":1,"#amount":600,"#currency":"CNY","#order_id":"",)"
                   R"("#method":"","order_status":2,"return_code":-2100,"return_message":"网络连接失败"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sent.dump(), c.golden) << c.name;

    // Without an error the order's own status counts: Failure maps to 2, and a value outside the
    // known statuses leaves order_status out instead of sending a made-up number.
    auto failure = GemOrder();
    failure.SetStatus(OrderStatus::Failure);
    EXPECT_EQ(AnalysisReport::CompleteProperties(failure, nullptr)["order_status"], 2);
    auto odd = GemOrder();
    odd.SetStatus(static_cast<OrderStatus>(7));
    EXPECT_FALSE(AnalysisReport::CompleteProperties(odd, nullptr).contains("order_status"));
    const std::vector<std::pair<PaymentType, const char*>> methods = {
        {PaymentType::AppleInAppPurchase, "苹果内购"}, {PaymentType::GooglePay, "谷歌支付"},
        {PaymentType::AliPay, "支付宝"}, {PaymentType::WeChatPay, "微信支付"},
        {PaymentType::TikTokGamePay, ""}, {PaymentType::SandboxPay, ""}};
    for (const auto& [type, name] : methods) EXPECT_EQ(AnalysisReport::GetPaymentMethodName(type), name);

    // Through the reporter: one object per observer, with the two keys added.
    ZeltoIAP::AddPayObserver(std::make_shared<IAPObserver>());
    ZeltoIAP::NotifyPayObserver(three, OrderFlow::Create);
    const auto events = Events("charge_order");
    // Stops the test here if the count is wrong, because events[0] on an empty vector would be
    // undefined.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties["#amount"], 1800);
    EXPECT_TRUE(events[0].properties.contains("sdk_version"));
}

TEST_F(DispatcherTest, ErrorsAreEqualByCode) {
    // These are pointers, so != compares addresses. Two reads of the same error therefore differ,
    // and callers need AreEqual to test for a particular error.
    EXPECT_NE(ZeltoIAPError::Cancelled(), ZeltoIAPError::Cancelled()) << "a new value per read";
    // Code -2003 matches although the message differs. Null equals only null, so an absent error
    // is never taken for a cancellation.
    EXPECT_TRUE(ZeltoIAPError::AreEqual(ZeltoIAPError::Cancelled(),
                                        std::make_shared<ZeltoIAPError>(-2003, "other")));
    EXPECT_FALSE(ZeltoIAPError::AreEqual(ZeltoIAPError::Cancelled(), nullptr));
    EXPECT_TRUE(ZeltoIAPError::AreEqual(nullptr, nullptr));
    // Conversion carries the server's code over unchanged, 40021 here, together with the trace ID.
    Core::ServiceError server(40021, "limit");
    server.SetTraceID("trace-1");
    const auto converted = WarpperServiceError::ToIAPError(server);
    EXPECT_EQ(converted->Code(), 40021);
    EXPECT_EQ(converted->TraceID(), "trace-1");
    EXPECT_EQ(ZeltoIAPError::PackageNameInvalid()->TraceID(), "");
}

}  // namespace
