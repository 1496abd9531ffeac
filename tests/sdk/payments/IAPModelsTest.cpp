/*
 * Checks how the payment records are read from JSON, written back and copied, mostly with tables
 * of input and expected result. Products come from JSON or from a bare identifier, and orders are
 * built on them together with a payer. The last test uses the SDK fixture because the tolerant
 * parsers report bad text in the log, which it then reads back.
 */
#include "sdk/payments/IAPModels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/core/JsonCodec.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Payments;
using Quorvel::Sdk::Core::DecodeJson;
using Quorvel::Sdk::Core::EncodeJson;

TEST(IAPProductTest, DecodedProducts) {
    struct Case {
        const char* json;
        const char* id;
        const char* name;
        const char* price;
        const char* currency;
        const char* description;
    };
    // The rows cover the lenient side of decoding: a price may be a number or a digit string, a
    // negative one becomes 0, key case is ignored, and a missing or null currency falls back to
    // CNY.
    const std::vector<Case> cases = {
        {R"({"id":"p1","name":"Gem","price":600})", "p1", "Gem", "600", "CNY", ""},
        {R"({"id":"p1","name":"Gem","price":-5,"currencyCode":"USD"})", "p1", "Gem", "0", "USD", ""},
        {R"({"id":"p1","name":"Gem","price":"1999","description":"d"})", "p1", "Gem", "1999", "CNY",
         "d"},
        {R"({"ID":"p2","Name":"Box","PRICE":7,"CurrencyCode":"EUR"})", "p2", "Box", "7", "EUR", ""},
        {R"({"id":"p3","name":"x","price":1,"currencyCode":null})", "p3", "x", "1", "CNY", ""},
    };
    for (const auto& c : cases) {
        const auto p = IAPProduct::FromJson(platform::ParseJson(c.json));
        EXPECT_EQ(p.Id(), c.id) << c.json;
        EXPECT_EQ(p.Name(), c.name) << c.json;
        EXPECT_EQ(p.PriceText(), c.price) << c.json;
        EXPECT_EQ(p.CurrencyCode(), c.currency) << c.json;
        EXPECT_EQ(p.Description(), c.description) << c.json;
        EXPECT_FALSE(p.IsProviderProduct());
    }
    // Prices are whole minor units, so a fraction is refused as a number and as text. Throwing
    // keeps 6.5 from being silently cut to 6.
    for (const char* bad : {R"({"id":"p","price":"6.5"})", R"({"id":"p","price":6.5})",
                            R"({"id":"p","price":"abc"})"}) {
        EXPECT_ANY_THROW(IAPProduct::FromJson(platform::ParseJson(bad))) << bad;
    }
}

TEST(IAPProductTest, ProviderProductFromItsId) {
    // The order is built from the product and read back through Product(), which shows that the
    // provider mark survives the constructor.
    const IAPOrder order(*IAPProduct::FromProductId("p1"), IAPPayer());
    const auto& p = *order.Product();
    EXPECT_TRUE(p.IsProviderProduct());
    EXPECT_EQ(p.Id(), "p1");
    EXPECT_EQ(p.Name(), "From_ProductId-p1");
    EXPECT_EQ(p.PriceText(), "0");
    EXPECT_EQ(p.CurrencyCode(), "");

    // Any other identifier becomes a provider product too.
    struct Plain final : IProductIdentifier {
        std::string IdentifierValue() const override { return "p9"; }
    };
    // The braces matter: with parentheses, Plain() and IAPPayer() could be read as parameter
    // types, and the line would declare a function instead of an order.
    const IAPOrder other{Plain(), IAPPayer()};
    EXPECT_TRUE(other.Product()->IsProviderProduct());
    EXPECT_EQ(other.Product()->Name(), "From_ProductId-p9");
}

TEST(IAPProductTest, DisplayPrice) {
    struct Case {
        std::int64_t price;
        const char* shown;
    };
    // Whole yuan and two fen digits in integer arithmetic: exact above 2^24 too.
    const std::vector<Case> cases = {
        {600, "￥6.00"},          {1999, "￥19.99"},         {0, "￥0.00"},
        {5, "￥0.05"},            {16777217, "￥167772.17"}, {13107201, "￥131072.01"},
        {-250, "￥-2.50"},        {INT64_MIN, "￥-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        IAPProduct p("p", "n", 0);
        // SetPrice keeps a negative value, so -250 shows as -2.50, whereas decoding a product from
        // JSON turns a negative price into 0.
        p.SetPrice(c.price);
        EXPECT_EQ(p.DisplayPrice(), c.shown) << c.price;
    }
    IAPProduct shown("p", "n", 600);
    // A display price set explicitly wins over the text worked out from the 600.
    shown.SetDisplayPrice("$0.99");
    EXPECT_EQ(shown.DisplayPrice(), "$0.99");
}

TEST(IAPRecordsTest, ReceiptsAndStatus) {
    const auto r = DecodeJson<IAPReceipt>(R"({"order_id":"o1","receipt":"R","tx_id":"t"})");
    EXPECT_EQ(r.Id(), "o1");
    // An absent product_id stays an empty optional, and the encoded text below leaves the key out
    // entirely. Members are written in a fixed order, so tx_id comes before receipt although the
    // input had them the other way round.
    EXPECT_FALSE(r.ProductId.has_value());
    EXPECT_EQ(r.UserId, "");
    EXPECT_EQ(r.ReceiptValue, "R");
    EXPECT_EQ(EncodeJson(r), R"({"order_id":"o1","tx_id":"t","receipt":"R"})");
    const auto withProduct =
        DecodeJson<IAPReceipt>(R"({"order_id":"o2","product_id":"p","user_id":"u"})");
    EXPECT_EQ(withProduct.ProductId.value_or("-"), "p");
    EXPECT_EQ(withProduct.UserId, "");

    // Of the values tried, only 1 and 2 have a status of their own; 3, 5 and 0 all give Failure.
    // Cancellation is visible only through IsCanceled, which is true for 5, so code that checks
    // Status() alone cannot tell it from another failure.
    const std::vector<std::pair<int, OrderStatus>> statuses = {
        {1, OrderStatus::Waiting}, {2, OrderStatus::Success}, {3, OrderStatus::Failure},
        {5, OrderStatus::Failure}, {0, OrderStatus::Failure}};
    for (const auto& [raw, status] : statuses) {
        const auto s =
            DecodeJson<IAPOrderStatusRespone>("{\"pay_status\":" + std::to_string(raw) + "}");
        EXPECT_EQ(s.Status(), status) << raw;
        EXPECT_EQ(s.IsCanceled(), raw == 5) << raw;
    }
}

TEST(IAPRecordsTest, CreateAnswerKeepsOptionalMembersOut) {
    // The nested wechat_params object is written with its keys sorted, so b,a comes back as a,b.
    // Anything that depends on the original key order cannot rely on this round trip.
    const auto a = DecodeJson<IAPCreateOrderRespone>(
        R"({"ret_code":0,"order_id":"o1","simulate_enable":true,"wechat_params":{"b":1,"a":2}})");
    EXPECT_EQ(a.OrderId, "o1");
    EXPECT_TRUE(a.SimulateEnable);
    EXPECT_EQ(EncodeJson(a),
              R"({"ret_code":0,"order_id":"o1","wechat_params":{"a":2,"b":1},"simulate_enable":true})");
    EXPECT_EQ(EncodeJson(IAPConfigRespone()), R"({"ret_code":0,"message":"","simulate_enable":false})");
}

TEST(IAPRecordsTest, OrderCopiesShareTheirRecords) {
    IAPOrder order(IAPProduct("gem", "Gem", 600), IAPPayer("u", "Ann", "s1"));
    // Clone copies the order's own fields but only the pointers to product and payer. Setting the
    // copy's status leaves the original Waiting, while a change inside the shared product would
    // reach both.
    const auto copy = order.Clone();
    copy->SetStatus(OrderStatus::Success);
    EXPECT_EQ(order.Status(), OrderStatus::Waiting);
    EXPECT_EQ(copy->Product(), order.Product());
    EXPECT_EQ(copy->Payer(), order.Payer());
    // Price is written as a string, while status and payment are written as numbers.
    EXPECT_EQ(EncodeJson(order),
              R"({"order_id":"","status":1,"product":{"id":"gem","name":"Gem","description":"",)"
              R"("price":"600","displayPrice":"","currencyCode":"CNY"},)"
              R"("payer":{"id":"u","name":"Ann","info":"s1"},"payment":0,"quantity":1,"extra":""})");
}

class IAPParsersTest : public testsupport::SdkFixture {};

// Bad text must not throw out of these parsers. They fall back to defaults, such as -1 for the
// result code, and log one line.
TEST_F(IAPParsersTest, AlipayTextsAndIAPValue) {
    EXPECT_EQ(AlipayApiSystemInfo(R"({"platform":"iOS"})").Platform(), "iOS");
    EXPECT_EQ(AlipayApiSystemInfo("not json").Platform(), "");
    const AlipayPaymentResult ok(R"({"resultCode":9000})");
    EXPECT_TRUE(ok.IsSuccess());
    // A success answer without errorCode leaves the field at -1, so test IsSuccess() rather than
    // the error code.
    EXPECT_EQ(ok.ErrorCode, -1);
    const AlipayPaymentResult cancel(R"({"resultCode":6001,"errorCode":3,"errorMessage":"m"})");
    EXPECT_TRUE(cancel.IsCanceled());
    EXPECT_EQ(cancel.ErrorMessage, "m");
    const AlipayPaymentResult broken("{");
    EXPECT_EQ(broken.ResultCode, -1);
    const auto lines = TaggedLines("[ ZeltoIAP ]");
    // Only "not json" and "{" may have logged, in that order; the three valid texts add nothing.
    // The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("解析支付宝小程序系统信息失败 - ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("解析支付宝小程序支付结果失败 - ", 0), 0u);

    IAPReceipt target;
    // TryGet reports failure through its result in both cases, an empty value and malformed text.
    EXPECT_FALSE(IAPValue::Empty().TryGet(target));
    EXPECT_TRUE(IAPValue::Create(R"({"order_id":"o"})").TryGet(target));
    EXPECT_EQ(target.Id(), "o");
    EXPECT_FALSE(IAPValue::Create("{oops").TryGet(target));
    // The two Alipay lines are still in the log, so the newest entry is taken from the back.
    EXPECT_EQ(TaggedLines("[ ZeltoIAP ]").back().rfind("IAPValue Deserialize error. ", 0), 0u);
}

}  // namespace
