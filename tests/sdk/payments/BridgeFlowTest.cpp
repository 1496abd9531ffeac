// The Android payment bridge end to end: the module, the development
// backend's order pair on 127.0.0.1 and the recording payment SDK.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/payments/AndroidSdkService.h"
#include "tests/sdk/payments/BridgeFixture.h"

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;
using testsupport::FakePaySdk;
using Reply = FakePaySdk::Reply;

// Gem60 and PriceZero are custom products that carry their own name and price; UnknownProvider is
// known by its id alone and has to be looked up at the provider.
enum class Product { Gem60, PriceZero, UnknownProvider };

IAPOrder OrderOf(Product product) {
    const IAPPayer payer("role-7", "Ann", "s1");
    switch (product) {
        case Product::PriceZero: return IAPOrder(IAPProduct("gem_free", "free", 0), payer);
        // FromProductId knows no real name or price yet, so the payment must fetch the product
        // list first. That fetch is scripted to return an empty list.
        case Product::UnknownProvider: return IAPOrder(*IAPProduct::FromProductId("gem_999"), payer);
        default: return IAPOrder(IAPProduct("gem_60", "60 宝石", 600), payer);
    }
}

// One payment: the set-up, the answer of the payment SDK, and what must be seen afterwards by
// observers, by the payment SDK and by the backend. Rows are filled by position, so a new member
// belongs at the end, with a default.
struct RoadCase {
    const char* name;
    Core::ServiceTarget target;
    std::vector<int> payItems;
    Product product = Product::Gem60;
    bool compliance = false;
    bool limit = false;          // the backend's spending limit
    bool failVerify = false;     // the backend fails the next verification
    // Empty when the payment must end before it reaches the payment SDK; nothing is scripted then.
    std::optional<Reply> paySdk;  // the payment SDK's answer
    // Written as step, order id and result. A payment that fails before an order exists has an
    // empty id, which is why "Failed  -2005" has two spaces.
    std::vector<std::string> steps;
    std::vector<std::string> sdkCalls;  // after InitSdk
    std::vector<std::string> routes;
    bool alert = false;  // the spending-limit alert, pressed
};

// Lets googletest print a failing row by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const RoadCase& c) { return out << c.name; }

const auto kMainland = Core::ServiceTarget::Mainland;
const auto kOverseas = Core::ServiceTarget::Overseas;
const std::vector<std::string> kPair = {"/v1/pay/create_order", "/v1/pay/verify_order"};
const std::vector<std::string> kCreate = {"/v1/pay/create_order"};

// Pairs of rows differ in one point to show where a rule applies. Code 6001 becomes the cancel
// code -2003 with pay item 3 but stays 6001 with pay item 4. The backend's spending limit turns
// into -2005 with an alert just for mainland with a compliance module; overseas, or without the
// module, the observer gets 40021. A product that is refused, or a missing option, ends the
// payment before any backend route is asked.
const RoadCase kRoads[] = {
    {"success", kOverseas, {2}, Product::Gem60, false, false, false, PaidReply(),
     {"Create ord-1", "Paying ord-1", "Completed ord-1 Success"}, {"ExecutePayment", "FinishOrderStatus"}, kPair},
    {"verification_fails", kOverseas, {2}, Product::Gem60, false, false, true, PaidReply(),
     {"Create ord-1", "Paying ord-1", "Completed ord-1 Waiting"}, {"ExecutePayment"}, kPair},
    {"cancel", kOverseas, {2}, Product::Gem60, false, false, false, Reply::Failure(-2003, "用户取消支付"),
     {"Create ord-1", "Paying ord-1", "Failed ord-1 -2003"}, {"ExecutePayment"}, kCreate},
    {"alipay_6001_is_a_cancel", kMainland, {3}, Product::Gem60, false, false, false, Reply::Failure(6001, "中途取消"),
     {"Create ord-1", "Paying ord-1", "Failed ord-1 -2003"}, {"ExecutePayment"}, kCreate},
    {"wechat_6001_stays", kMainland, {4}, Product::Gem60, false, false, false, Reply::Failure(6001, "中途取消"),
     {"Create ord-1", "Paying ord-1", "Failed ord-1 6001"}, {"ExecutePayment"}, kCreate},
    {"another_failure", kOverseas, {2}, Product::Gem60, false, false, false, Reply::Failure(4000, "declined"),
     {"Create ord-1", "Paying ord-1", "Failed ord-1 4000"}, {"ExecutePayment"}, kCreate},
    {"limit_mainland_with_compliance", kMainland, {3}, Product::Gem60, true, true, false, std::nullopt,
     {"Failed  -2005"}, {}, kCreate, true},
    {"limit_overseas", kOverseas, {2}, Product::Gem60, true, true, false, std::nullopt, {"Failed  40021"}, {}, kCreate},
    {"limit_without_compliance", kMainland, {3}, Product::Gem60, false, true, false, std::nullopt,
     {"Failed  40021"}, {}, kCreate},
    {"custom_price_zero", kOverseas, {2}, Product::PriceZero, false, false, false, std::nullopt, {"Failed  -2002"}, {}, {}},
    {"unknown_provider_id", kOverseas, {2}, Product::UnknownProvider, false, false, false, std::nullopt,
     {"Failed  -2002"}, {"FetchProductList"}, {}},
    {"no_option", kOverseas, {3, 4}, Product::Gem60, false, false, false, std::nullopt, {"Failed  -2004"}, {}, {}},
};

class BridgeRoadTest : public BridgeFixture, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(BridgeRoadTest, OnePaymentEndsOnce) {
    const RoadCase& c = GetParam();
    Start({c.target, c.payItems, c.compliance});
    server_->SetPayLimit(c.limit);
    // Set after the start and for one request, so the verification of this payment is the one that
    // fails. The payment then completes as Waiting and FinishOrderStatus is not called, because
    // the receipt is not confirmed yet.
    if (c.failVerify)
        server_->SetFailFirst(devserver::RequestKind::PayVerify, 1);
    if (c.paySdk)
        sdk_->Script("ExecutePayment", *c.paySdk);
    // Scripted for each row but used by the provider product alone: an empty list means the id is
    // unknown, which ends in -2002.
    sdk_->Script("FetchProductList", Reply::Success("[]"));
    // Drops the calls made during the start, so that the expected list begins with the payment's
    // own.
    sdk_->ClearCalls();

    ZeltoIAP::Service().Execute(OrderOf(c.product));
    // A refusal may end the payment inside Execute itself, so by now it is either running or has
    // ended once.
    EXPECT_TRUE(ZeltoIAP::Bridge().IsPaying() || Ends() == 1);
    if (c.alert) {
        ASSERT_TRUE(WaitFor([&] { return !compliance_->alerts.empty(); }));
        // Ten frames give a payment that does not wait for the button time to end wrongly; it must
        // still be running until Press().
        Frames(10);
        EXPECT_EQ(Ends(), 0u) << "the alert waits for its button";
        EXPECT_TRUE(ZeltoIAP::Bridge().IsPaying());
        const auto& alert = compliance_->alerts.back();
        EXPECT_EQ(alert.title, "健康系统提示");
        EXPECT_EQ(alert.content, "您本月的充值金额已达上限，暂时无法继续充值。");
        EXPECT_EQ(alert.buttonText, "我知道了");
        compliance_->Press();
    }
    ASSERT_TRUE(WaitForEnd()) << "the payment never ended";
    // A few more frames, so that a second end arriving late would be counted by the checks below.
    Frames(5);
    EXPECT_EQ(log_.steps, c.steps);
    EXPECT_EQ(Ends(), 1u);
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
    EXPECT_EQ(Bridge().CurrentOrder(), nullptr) << "cleared by the finish notification";
    EXPECT_EQ(sdk_->Methods(), c.sdkCalls);
    EXPECT_EQ(PayRoutes(), c.routes);
    if (compliance_ && !c.alert) {
        EXPECT_TRUE(compliance_->alerts.empty());
    }
    // Each road reports one completion, failures included. The start event is missing just for
    // -2004, where the payment ends before that event is sent.
    EXPECT_EQ(Events("charge_complete").size(), 1u);
    EXPECT_EQ(Events("charge_start").size(), c.steps.front() == "Failed  -2004" ? 0u : 1u);
    // The scripted receipt contains 64 times 'a'. Finding that run in a log line would mean the
    // receipt was written out, by the SDK here or by the backend in the next loop.
    for (const auto& line : PayLines()) EXPECT_EQ(line.find(std::string(64, 'a')), std::string::npos) << line;
    for (const auto& line : Printed()) EXPECT_EQ(line.find(std::string(64, 'a')), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Roads, BridgeRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

class BridgeFlowTest : public BridgeFixture {};

TEST_F(BridgeFlowTest, TheSuccessRoadInOrder) {
    // The defaults of BridgeSetup: overseas, pay item 2, no compliance module and the
    // second-generation bridge.
    Start({});
    sdk_->Script("ExecutePayment", Paid());
    ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
    ASSERT_TRUE(WaitForEnd());
    // Beginnings of lines, in the order the payment must write them. Other lines may come between,
    // since each one is looked up by its prefix.
    const std::vector<std::string> lines = {
        "开始创建订单流程", "检查商品数据信息", "当前为自定义商品，继续流程", "创建订单成功 - ord-1",
        "开始执行支付流程 - GooglePay", "发起 Android SDK 支付：GooglePay - ", "用户支付成功",
        "发起验证订单 - ord-1", "验证订单成功 - "};
    std::size_t last = 0;
    for (const auto& prefix : lines) {
        const std::size_t at = PayLineAt(prefix);
        ASSERT_NE(at, std::string::npos) << prefix;
        // Compares with the position of the previous prefix, so a step logged ahead of its
        // predecessor fails here.
        EXPECT_GE(at, last) << prefix;
        last = at;
    }
    const auto pay = sdk_->CallsOf("ExecutePayment");
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0].type, 2);
    // The answer to the order request, in a fixed member order, with the product id added at the
    // end.
    EXPECT_EQ(pay[0].text,
              R"({"ret_code":0,"message":"ok","order_id":"ord-1","simulate_enable":false,"product_id":"gem_60"})");
    const auto finish = sdk_->CallsOf("FinishOrderStatus");
    ASSERT_EQ(finish.size(), 1u);
    // The payment SDK is told to finish with the receipt itself, not with the order id.
    EXPECT_EQ(finish[0].text, "rcpt-" + std::string(64, 'a'));
    const auto verify = Requests("/v1/pay/verify_order");
    ASSERT_EQ(verify.size(), 1u);
    const auto body = platform::OrderedJson::parse(verify[0].body);
    // OrderedJson keeps the order of the text, so this compares the order of the members as well
    // as their names.
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"order_id", "pay_category", "product_id", "user_id", "receipt",
                                              "tx_id", "app_id", "device_id", "device_name"}));
    // The signed-in account of the fixture, not the role "role-7" that the order names as payer.
    EXPECT_EQ(body["user_id"], "u-1");
    EXPECT_EQ(body["pay_category"], 2);
    EXPECT_EQ(server_->MadeOrders().at("ord-1").verifications, 1);
    const auto start = Events("charge_start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].properties["#unit_price"], 600);
}

TEST_F(BridgeFlowTest, TheOrderJsonWithAndWithoutItsOptionalMembers) {
    IAPCreateOrderRespone bare;
    bare.RetCode = 0;
    // A missing order id is written as null, while a missing message, prepay id or pay method is
    // left out.
    EXPECT_EQ(AndroidSdkService::OrderJson(bare, "p1"),
              R"({"ret_code":0,"order_id":null,"simulate_enable":false,"product_id":"p1"})");
    IAPCreateOrderRespone full;
    full.RetCode = 1;
    full.Message = "ok";
    full.OrderId = "o-9";
    full.PrepayId = "pp";
    full.UUID = "u";
    full.Extra = platform::OrderedJson{{"appid", "wx"}, {"sign", "s"}};
    full.ExtendWechat = platform::OrderedJson{{"k", 1}};
    full.PayMethod = "app";
    full.AliPayMethod = "ali";
    full.SimulateEnable = true;
    // Some members are renamed on the way: PrepayId becomes prepare_id, Extra becomes
    // wechat_params and AliPayMethod becomes alipay_method.
    EXPECT_EQ(AndroidSdkService::OrderJson(full, "gem_60"),
              R"({"ret_code":1,"message":"ok","order_id":"o-9","prepare_id":"pp","uuid":"u",)"
              R"("wechat_params":{"appid":"wx","sign":"s"},"extend_wechat":{"k":1},"pay_method":"app",)"
              R"("alipay_method":"ali","simulate_enable":true,"product_id":"gem_60"})");
}

TEST_F(BridgeFlowTest, WeChatParametersReachTheSdkButNoLogLine) {
    Start({kMainland, {4}});
    sdk_->Script("ExecutePayment", Paid());
    ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
    ASSERT_TRUE(WaitForEnd());
    const auto pay = sdk_->CallsOf("ExecutePayment");
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0].type, 4);
    const auto order = platform::OrderedJson::parse(pay[0].text);
    // Read from the text that the payment SDK received, so the search below looks for the value
    // really in use.
    const std::string prepay = order["wechat_params"]["prepayid"].get<std::string>();
    EXPECT_EQ(prepay, "wx-prepay-ord-1");
    for (const auto& line : PayLines()) EXPECT_EQ(line.find(prepay), std::string::npos) << line;
}

TEST_F(BridgeFlowTest, AProviderProductIsFetchedOnceAndItsFirstRecordStays) {
    // The fetched record replaces the placeholder made from the id, and is then kept for later
    // payments.
    Start({});
    sdk_->Script("FetchProductList",
                 Reply::Success(R"([{"id":"gem_60","name":"60 宝石","price":600,"currencyCode":"USD"}])"));
    sdk_->Script("ExecutePayment", Paid());
    ZeltoIAP::Service().Execute(IAPOrder(*IAPProduct::FromProductId("gem_60"), IAPPayer()));
    ASSERT_TRUE(WaitForEnd());
    // The order handed to observers carries the fetched name, while the start event below, sent
    // earlier, still has the placeholder name and price 0.
    EXPECT_EQ(log_.copies.back()->Product()->Name(), "60 宝石");
    const auto start = Events("charge_start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].properties["product_name"], "From_ProductId-gem_60") << "charge_start precedes the check";
    EXPECT_EQ(start[0].properties["#unit_price"], 0);
    EXPECT_TRUE(HasPayLine("获取商品数据成功 - 1 条"));

    // A later game fetch of the id with another record: the cache keeps the first.
    sdk_->Script("FetchProductList", Reply::Success(R"([{"id":"gem_60","name":"changed","price":1}])"));
    std::vector<IAPProductPtr> fetched;
    ZeltoIAP::Service().FetchProductList({"gem_60"}, [&](const auto& p) { fetched = p; }, nullptr);
    // The answer arrives while frames run. Waiting here also ensures that fetched, captured by
    // reference, is filled before it is read.
    ASSERT_TRUE(WaitFor([&] { return !fetched.empty(); }));
    EXPECT_EQ(fetched[0]->Name(), "changed") << "answers pass unchanged";
    // A fetch made by the game does not overwrite a cached id, so the name and price seen by the
    // first payment stay in use.
    EXPECT_EQ(Bridge().CachedProduct("gem_60")->Name(), "60 宝石");

    sdk_->ClearCalls();
    sdk_->Script("ExecutePayment", Paid());
    ZeltoIAP::Service().Execute(IAPOrder(*IAPProduct::FromProductId("gem_60"), IAPPayer()));
    // The log already holds one end, so the wait is for a second; with the default of 0 it would
    // return at once.
    ASSERT_TRUE(WaitForEnd(1));
    EXPECT_EQ(sdk_->Methods(), (std::vector<std::string>{"ExecutePayment", "FinishOrderStatus"}))
        << "no second Android fetch";
    EXPECT_TRUE(HasPayLine("当前商品数据已缓存，直接使用"));
    // Compares pointers, since an equal copy would not prove that the cache was used.
    EXPECT_EQ(log_.copies.back()->Product().get(), Bridge().CachedProduct("gem_60").get())
        << "the cached record itself";
}

TEST_F(BridgeFlowTest, AFailedProductFetchIsConverted) {
    Start({});
    sdk_->Script("FetchProductList", Reply::Failure(-5, "store down"));
    ZeltoIAP::Service().Execute(IAPOrder(*IAPProduct::FromProductId("gem_60"), IAPPayer()));
    ASSERT_TRUE(WaitForEnd());
    // The provider's own code -5 reaches the observer, with an empty order id because no order was
    // made; the empty route list confirms it.
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  -5"}));
    EXPECT_TRUE(HasPayLine("获取商品数据失败 - -5, store down"));
    EXPECT_TRUE(PayRoutes().empty());
}

TEST_F(BridgeFlowTest, MissedReceiptsAreConfirmedAndHandedOverOnce) {
    Start({});
    sdk_->Script("ExecutePayment", Paid());
    // The verification of the payment fails, which leaves ord-1 paid but unconfirmed. That is the
    // state in which a receipt turns up later as missed.
    server_->SetFailFirst(devserver::RequestKind::PayVerify, 1);
    ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(log_.steps.back(), "Completed ord-1 Waiting");

    std::vector<std::vector<std::string>> handed;
    auto subscription = ZeltoIAP::Service().AddMissReceiptHandler([&](const std::vector<IAPReceipt>& receipts) {
        std::vector<std::string> ids;
        for (const auto& r : receipts) ids.push_back(r.Id());
        handed.push_back(ids);
    });
    const std::string receipt = "rcpt-" + std::string(64, 'b');
    // One receipt for an order the backend made and one for an order it never made, so that a
    // success and a refusal are seen in the same batch.
    ASSERT_TRUE(FakePaySdk::PostMissedReceipts(
        R"([{"order_id":"ord-1","receipt":")" + receipt + R"(","tx_id":"tx-7"},)"
        R"({"order_id":"ord-404","product_id":"gem_60","receipt":")" + receipt + R"(","tx_id":"tx-8"}])"));
    // Three requests: the failed one of the payment and one for each posted receipt.
    ASSERT_TRUE(WaitFor([&] { return Requests("/v1/pay/verify_order").size() == 3; }));
    // The requests are recorded before their answers are handled, so this also waits until the
    // good receipt is queued and the refusal is logged.
    ASSERT_TRUE(WaitFor([&] {
        return Bridge().MissReceiptCount() == 1 && HasPayLine("验证收据 ord-404 失败 - 40030, 订单不存在");
    }));
    Frames(5);

    // The two checks go out at once: find the one of ord-1.
    platform::OrderedJson first;
    const auto verify = Requests("/v1/pay/verify_order");
    // Starts at 1 to skip the payment's own verification; of the two that follow, either may be
    // first.
    for (std::size_t i = 1; i < verify.size(); ++i) {
        auto body = platform::OrderedJson::parse(verify[i].body);
        if (body["order_id"] == "ord-1")
            first = body;
    }
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["pay_category"], 2);
    EXPECT_EQ(first["user_id"], "") << "the order id says whose it is";
    EXPECT_TRUE(first["product_id"].is_null());
    // Called once: the confirmed receipt is finished at the payment SDK, the refused one is not.
    EXPECT_EQ(sdk_->CallsOf("FinishOrderStatus").size(), 1u);
    EXPECT_EQ(log_.steps.size(), 3u) << "observers hear nothing of missed receipts";
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());

    // The first call hands over the queue and empties it, so the second has nothing to deliver and
    // handed keeps a single entry.
    ZeltoIAP::Service().CheckMissReceiptQueue();
    ZeltoIAP::Service().CheckMissReceiptQueue();
    EXPECT_EQ(handed, (std::vector<std::vector<std::string>>{{"ord-1"}}));
    for (const auto& line : PayLines()) EXPECT_EQ(line.find(receipt), std::string::npos) << line;

    // This text is not JSON but contains the receipt. The parse failure must be logged without
    // quoting its input, which the last loop checks.
    ASSERT_TRUE(FakePaySdk::PostMissedReceipts(R"(receipt=)" + receipt + " not json"));
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& line : PayLines())
            if (line.rfind("遗漏的凭据组解析失败 - ", 0) == 0)
                return true;
        return false;
    }));
    for (const auto& line : PayLines()) EXPECT_EQ(line.find(receipt), std::string::npos) << line;
}

TEST_F(BridgeFlowTest, SimulationTakesItsPathWithoutAnyOption) {
    // Overseas with pay item 3 offers no option, as the no_option row shows with -2004, so a
    // success here proves that simulation does not depend on one.
    Start({kOverseas, {3}});
    // Simulation is switched on at both ends: for this user at the backend, and in the client's
    // settings on the next line.
    server_->SetPaySimulateFor("u-1", true);
    IAPConfigSettings::SetEnableSimulate(true);
    ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Create sim-1", "Paying sim-1", "Completed sim-1 Success"}));
    EXPECT_EQ(log_.copies.back()->Payment(), PaymentType::WeChatPay);
    EXPECT_EQ(Events("charge_start").size(), 1u);
    const auto create = Requests("/v1/pay/create_order_by_simulate");
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(platform::OrderedJson::parse(create[0].body)["user_id"], "u-1");
    // The payment SDK is not asked to pay, although the observers see the usual Create, Paying and
    // Completed steps.
    EXPECT_TRUE(sdk_->CallsOf("ExecutePayment").empty());
}

TEST_F(BridgeFlowTest, TheOptionsOfTheConfigurationFetchedAtPaymentTime) {
    // Two failures use up the fetch at start and its one retry; the third fetch, made by the
    // payment, succeeds and brings the options.
    Start({kOverseas, {2}, false, false, 2});  // both fetches of the start fail
    ASSERT_TRUE(WaitFor([&] { return server_->RequestCount(devserver::RequestKind::InitInfo) >= 2; }));
    // Being counted at the backend does not mean that the answer was handled here; these frames
    // let the second failure arrive before the state is checked.
    Frames(5);
    ASSERT_FALSE(configuration()->IsUpdated());
    sdk_->Script("ExecutePayment", Paid());
    ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(log_.steps.back(), "Completed ord-1 Success");
    EXPECT_TRUE(HasPayLine("尝试再次获取服务配置更新成功"));
    EXPECT_EQ(sdk_->CallsOf("ExecutePayment").at(0).type, 2);
}

TEST_F(BridgeFlowTest, ThePackageNameErrorOfTheConfigurationFetch) {
    // One failure more than above, so that the fetch made by the payment fails as well.
    Start({kOverseas, {2}, false, false, 3});
    server_->SetInitInfoFailCode(31000);
    ASSERT_TRUE(WaitFor([&] { return server_->RequestCount(devserver::RequestKind::InitInfo) >= 2; }));
    ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  31000"}));
    // The observer gets the error the SDK defines for this code, with its own message and no trace
    // id.
    EXPECT_EQ(log_.errors[0]->Message(), ZeltoIAPError::PackageNameInvalid()->Message());
    EXPECT_TRUE(log_.errors[0]->TraceID().empty());
    // The payment ends at the configuration check, ahead of the start event.
    EXPECT_TRUE(Events("charge_start").empty());
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());
}

// ---- the first-generation bridge ---------------------------------------------------

TEST_F(BridgeFlowTest, FirstGenerationDifferences) {
    struct Case {
        const char* name;
        Core::ServiceTarget target;
        std::vector<int> items;
        bool limit;
        std::optional<Reply> paySdk;
        std::vector<std::string> steps;
    };
    // One process per bridge start: the cases share it and differ by the
    // backend's settings and the scripted SDK.
    Start({kMainland, {3}, true, true});
    // The order numbers run on across the cases: the first makes ord-1 and the second ord-2. The
    // third is refused by the limit and has no order id.
    const Case cases[] = {
        {"Alipay 6001 stays 6001", kMainland, {3}, false, Reply::Failure(6001, "x"),
         {"Create ord-1", "Paying ord-1", "Failed ord-1 6001"}},
        {"-2003 is a cancel", kMainland, {3}, false, Reply::Failure(-2003, "x"),
         {"Create ord-2", "Paying ord-2", "Failed ord-2 -2003"}},
        {"one option's 40021 has no alert", kMainland, {3}, true, std::nullopt, {"Failed  40021"}},
    };
    for (const auto& c : cases) {
        // Clears the content and keeps the object, since the observer added by Start() goes on
        // writing to it. It also resets the count of ends, so WaitForEnd() waits for this case and
        // not for the one before.
        log_ = StepLog();  // the observer of Start writes into it
        server_->SetPayLimit(c.limit);
        if (c.paySdk)
            sdk_->Script("ExecutePayment", *c.paySdk);
        ZeltoIAP::Service().Execute(OrderOf(Product::Gem60));
        ASSERT_TRUE(WaitForEnd()) << c.name;
        EXPECT_EQ(log_.steps, c.steps) << c.name;
    }
    EXPECT_TRUE(compliance_->alerts.empty());
    EXPECT_TRUE(Events("charge_start").empty()) << "no charge_start";
    // The second generation clears the current order when the payment finishes; here it stays set,
    // so a non-null order does not mean that a payment is running.
    EXPECT_NE(Bridge().CurrentOrder(), nullptr) << "the current order outlives a payment";
    EXPECT_FALSE(HasPayLine("创建订单成功 - ord-1")) << "Create then Paying unlogged";
    EXPECT_EQ(PayLineAt("开始执行支付流程"), std::string::npos);
    EXPECT_EQ(PayLineAt("检查商品数据信息"), std::string::npos) << "no Info lines of the product check";
}

TEST_F(BridgeFlowTest, FirstGenerationStartsWithoutTheConfiguration) {
    Start({kOverseas, {2}, false, true, 2});
    ASSERT_TRUE(WaitFor([&] { return server_->RequestCount(devserver::RequestKind::InitInfo) >= 2; }));
    Frames(5);
    // The count before the payment; if it is unchanged afterwards, the payment did not fetch the
    // configuration.
    const int fetches = server_->RequestCount(devserver::RequestKind::InitInfo);
    ZeltoIAP::Service().Execute(OrderOf(Product::PriceZero));
    ASSERT_TRUE(WaitForEnd());
    // The price of 0 would be refused too, but the missing options are found first, so the code is
    // -2004 and not -2002.
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  -2004"}));
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::InitInfo), fetches) << "no configuration check";
    // Supplies by hand the option that the failed fetches did not bring, so the same order now
    // gets as far as the product check.
    ZeltoIAP::Bridge().BridgeMethods().UpdatePaymentOptions(PaymentOptions::ToPaymentOptions({{2, true}}));
    ZeltoIAP::Service().Execute(OrderOf(Product::PriceZero));
    // One end is already logged from the payment above, so this waits for the second.
    ASSERT_TRUE(WaitForEnd(1));
    EXPECT_EQ(log_.steps.back(), "Failed  -2002");
    const auto lines = PayLines();
    EXPECT_EQ(lines.back(), "得到的商品数据异常，请检查商品数据后重试。") << "the Warning after the Failed step";
}

}  // namespace
