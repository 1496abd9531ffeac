/*
 * Sends payment requests over the fake HTTP service and compares each recorded envelope, as
 * serialized text, with a golden string, so field order and null values count too. A table row
 * pairs a path with a lambda that builds and sends one request and with the body text it should
 * give. The row index is also the index of the recorded exchange, so a row has to send exactly one
 * request. A second test checks how the game service environment turns into the server_order_type
 * field.
 */
#include "sdk/payments/IAPRequests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/sdk/payments/PaymentFixture.h"

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;

// Send is public because the lambdas in the case table call it through a plain IAPRequestsTest
// reference, which protected access would not allow even from inside a test body.
class IAPRequestsTest : public PaymentFixture {
public:
    template <class R>
    void Send(std::shared_ptr<R> request) {
        using T = typename R::ResultType;
        // The concrete request is cast up to the base for its own ResultType, so one helper serves
        // requests with different results. The callable is default-constructed because these tests
        // look at what goes out and never answer.
        Network().Send<T>(std::static_pointer_cast<Core::ZeltoRequestAbstract<T>>(request),
                          Core::ResultCallable<T>());
    }
    // The envelope with "nonce", "timestamp" and "sign" checked and blanked.
    std::string Golden(std::size_t i) const {
        // Checks the signature while the real timestamp and nonce are still in place. The parsed
        // body it returns is dropped, since the comparison works on the raw body text inside the
        // envelope.
        CheckedBody(i);
        auto envelope = http_->At(i).Json();
        auto& headers = envelope["headers"];
        for (const char* name : {"nonce", "timestamp", "sign"}) {
            // Presence is checked before the assignment below, because operator[] would create a
            // missing header and could hide its absence.
            EXPECT_TRUE(headers.contains(name)) << name;
            headers[name] = "*";
        }
        return envelope.dump();
    }
};

struct RequestCase {
    const char* path;
    // Receives the shared order as const. Lambdas that capture test locals by reference rely on
    // those locals outliving the loop that calls them.
    std::function<void(IAPRequestsTest&, const IAPOrder&)> send;
    std::string body;  // the body text, escaped as in the envelope
};

TEST_F(IAPRequestsTest, GoldenEnvelopes) {
    IAPOrder order = GemOrder();
    order.SetID("ord-1");
    order.SetPayment(PaymentType::AliPay);
    order.SetQuantity(2);
    order.SetExtra("x=1");
    order.UserID = "u-9";
    // Copied after the other setters, so it differs from order only in the empty user. The rows
    // that send it expect "user_id" to be "0".
    IAPOrder noUser = order;
    noUser.UserID = "";
    // The open id set here comes back as "platform_uid" in the mini-game create bodies and as
    // "open_id" in one order_status body.
    ZeltoIAP::SetOpenId("open-3");
    // Static state read when the requests are made: Review gives the "shenhe" seen in the create
    // bodies.
    ZeltoIAP::SetGameServiceEnvironment(GameServiceEnvTarget::Review);
    AndroidPaymentDetails details;
    details.ReceiptValue = "rcpt";
    details.TxId = "tx-1";
    details.ProductId = "gem_60";
    // The JSON has no product id, which is why the row that sends this receipt expects
    // "product_id" to be null.
    IAPReceipt receipt = Core::DecodeJson<IAPReceipt>(R"({"order_id":"o7","receipt":"R","tx_id":"t"})");

    // Leading fields shared by the ordinary, sandbox and simulated create bodies. The backslashes
    // are literal characters in these raw strings, because the body is itself a JSON string inside
    // the envelope's JSON. The trailing comma lets each row append its own fields.
    const std::string create =
        R"(\"user_id\":\"u-9\",\"game_area\":\"s1\",\"game_nickname\":\"Ann\",\"game_uid\":\"role-7\",)"
        R"(\"money\":\"600\",\"currency\":\"CNY\",\"product_id\":\"gem_60\",\"product_name\":\"60 宝石\",)"
        R"(\"quantity\":2,)";
    // Tail of the bodies that describe the device. The WeChat JSAPI, Alipay mini-game, TikTok,
    // order_status and cancel bodies end with appOnly instead, which carries the app id alone.
    const std::string device = R"(,\"app_id\":\"app-42\",\"device_id\":\"dev-1234\",\"device_name\":\"Pixel 8 Pro\")";
    const std::string appOnly = R"(,\"app_id\":\"app-42\")";
    const std::string game =
        R"(\"game_area\":\"s1\",\"game_nickname\":\"Ann\",\"game_uid\":\"role-7\",\"money\":\"600\",)"
        R"(\"product_id\":\"gem_60\",\"product_name\":\"60 宝石\",\"quantity\":2,)";
    const std::vector<RequestCase> cases = {
        {"/pay/config", [](auto& t, auto&) { t.Send(std::make_shared<PostPayConfigRequest>("u-9")); },
         R"(\"user_id\":\"u-9\")" + device},
        {"/pay/create_order",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostCreateZeltoOrder>(o)); },
         create + R"(\"pay_category\":3,\"server_order_type\":\"shenhe\",\"extra\":\"x=1\")" + device},
        {"/pay/verify_order",
         [&](auto& t, auto& o) { t.Send(std::make_shared<PostVerifyZeltoOrder>(o, details)); },
         R"(\"order_id\":\"ord-1\",\"pay_category\":3,\"product_id\":\"gem_60\",\"user_id\":\"u-9\",)"
         R"(\"receipt\":\"rcpt\",\"tx_id\":\"tx-1\")" + device},
        {"/pay/verify_order",
         [&](auto& t, auto&) {
             // Built from a receipt alone, so the order id, receipt and transaction id come from
             // the decoded JSON (o7, R, t). The user stays an empty string here, not "0".
             t.Send(std::make_shared<PostVerifyZeltoOrder>(PaymentType::WeChatPay, receipt));
         },
         R"(\"order_id\":\"o7\",\"pay_category\":4,\"product_id\":null,\"receipt\":\"R\",\"tx_id\":\"t\",)"
         R"(\"user_id\":\"\")" + device},
        {"/pay/verify_order",
         [&](auto& t, auto&) {
             // This constructor knows no user, and the expected body leaves out "user_id"
             // altogether.
             t.Send(std::make_shared<PostVerifyZeltoOrder>(PaymentType::GooglePay, "o8", details));
         },
         R"(\"order_id\":\"o8\",\"pay_category\":2,\"product_id\":\"gem_60\",\"receipt\":\"rcpt\",)"
         R"(\"tx_id\":\"tx-1\")" + device},
        {"/pay/create_order_sandbox",
         [](auto& t, auto& o) {
             // The order is shared with later rows, so the sandbox payment type goes on a clone.
             // The verify_order_sandbox row below sends the order still set to AliPay and expects
             // 99999 as well, so that request does not take its category from the order.
             auto copy = o.Clone();
             copy->SetPayment(PaymentType::SandboxPay);
             t.Send(std::make_shared<PostCreateSandboxOrder>(*copy));
         },
         create + R"(\"pay_category\":99999,\"server_order_type\":\"shenhe\",\"extra\":\"x=1\")" + device},
        {"/pay/verify_order_sandbox",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostVerifySandboxOrderRequest>(o)); },
         R"(\"order_id\":\"ord-1\",\"pay_category\":99999,\"product_id\":\"gem_60\",\"user_id\":\"u-9\")" +
             device},
        {"/pay/create_order_by_simulate",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostSimCreateOrderRequest>(o)); },
         create + R"(\"extra\":\"x=1\",\"server_order_type\":\"shenhe\",\"system\":\"android\")" + device},
        {"/pay/create_order_by_simulate",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostSimCreateOrderRequest>(o, "linux")); },
         create + R"(\"extra\":\"x=1\",\"server_order_type\":\"shenhe\",\"system\":\"linux\")" + device},
        {"/pay/get_order_by_simulate",
         [](auto& t, auto&) { t.Send(std::make_shared<PostSimOrderStatusRequest>("ord-1")); },
         R"(\"order_id\":\"ord-1\")" + device},
        {"/pay/create_order_wechat_jsapi",
         [&](auto& t, auto&) {
             // The three strings end up as wx_version "8.0", wx_platform_systerm_version "14" and
             // wx_system "android".
             t.Send(std::make_shared<PostWeChatCreateOrder>("8.0", "14", "android", noUser));
         },
         game + R"(\"wx_code\":\"\",\"wx_system\":\"android\",\"user_id\":\"0\",\"extra\":\"x=1\",)"
                R"(\"platform_uid\":\"open-3\",\"wx_version\":\"8.0\",\"wx_platform_systerm_version\":\"14\",)"
                R"(\"server_order_type\":\"shenhe\",\"version\":\"v1.3\")" + appOnly},
        {"/pay/order_status",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostWeChatOrderStatus>(o)); },
         R"(\"order_id\":\"ord-1\",\"wx_code\":\"\",\"user_id\":\"u-9\")" + appOnly},
        {"/pay/order_status",
         [](auto& t, auto&) { t.Send(std::make_shared<PostWeChatOrderStatus>("o2", "payer", "")); },
         R"(\"order_id\":\"o2\",\"wx_code\":\"\",\"user_id\":\"0\")" + appOnly},
        {"/pay/create_order_ali_mini_game",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostAlipayCreateOrder>("iOS", o)); },
         game + R"(\"platform_uid\":\"open-3\",\"system\":\"iOS\",\"user_id\":\"u-9\",\"extra\":\"x=1\",)"
                R"(\"server_order_type\":\"shenhe\",\"code\":\"\")" + appOnly},
        {"/pay/order_status",
         [&](auto& t, auto&) { t.Send(std::make_shared<PostAlipayOrderStatusRequest>(noUser)); },
         R"(\"order_id\":\"ord-1\",\"user_id\":\"0\",\"wx_code\":\"\",\"open_id\":\"open-3\")" + appOnly},
        {"/pay/create_order_tiktok",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostTikTokCreateOrder>("android", o)); },
         game + R"(\"platform_uid\":\"open-3\",\"system\":\"android\",\"user_id\":\"u-9\",)"
                R"(\"server_order_type\":\"shenhe\",\"extra\":\"x=1\")" + appOnly},
        {"/pay/order_status",
         [](auto& t, auto& o) { t.Send(std::make_shared<PostTikTokOrderStatusRequest>(o)); },
         R"(\"order_id\":\"ord-1\",\"user_id\":\"u-9\")" + appOnly},
        {"/pay/cancel_order", [](auto& t, auto& o) { t.Send(std::make_shared<PostCancelOrder>(o)); },
         R"(\"id\":\"ord-1\")" + appOnly},
    };
    SetUpNetwork(true);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].send(*this, order);
        // Fatal on purpose: if a row sent nothing or sent twice, Golden(i) would read a missing
        // exchange or another row's, and each later comparison would be off as well.
        ASSERT_EQ(http_->Count(), i + 1) << cases[i].path;
        // The row's path follows the base URL and its body text is put between braces. The rest of
        // the envelope, including the timeout and the header order, is the same for each row.
        EXPECT_EQ(Golden(i),
                  std::string(R"({"url":"http://127.0.0.1:9/v1)") + cases[i].path +
                      R"(","method":"POST","timeout":15.0,"body":"{)" + cases[i].body +
                      R"(}","headers":{"Content-Type":"application/json","device_category":"android",)"
                      R"("mainland":"true","Accept-Language":"en","app_id":"app-42","nonce":"*",)"
                      R"("timestamp":"*","sign":"*"}})")
            << i << " " << cases[i].path;
    }
}

// Values 0, 1 and 2 have their own texts. The numbers 7 and -1 stand for no listed environment and
// fall back to "prod".
TEST_F(IAPRequestsTest, ServerOrderTypeByEnvironment) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "prod"}, {1, "shenhe"}, {2, "test"}, {7, "prod"}, {-1, "prod"}};
    for (const auto& [value, text] : cases) {
        ZeltoIAP::SetGameServiceEnvironment(static_cast<GameServiceEnvTarget>(value));
        EXPECT_EQ(ZeltoIAP::GetServiceEnvTarget(), text) << value;
        // Built anew on each pass, after the environment has changed, so the body shows the
        // current value.
        const PostCreateZeltoOrder request(GemOrder());
        // Find returns a pointer that can be null. A missing field then compares as JSON null
        // against the text and fails the check without a null dereference.
        EXPECT_EQ(request.Body().Find("server_order_type") ? *request.Body().Find("server_order_type")
                                                          : platform::OrderedJson(),
                  text);
    }
}

}  // namespace
