/*
 * Turns an order into JSON for the charge events, in three layers: CompleteProperties starts from
 * OrderProperties, which starts from ProductProperties, so a key added to the lowest layer reaches
 * all three events. The builders only read the order and return a fresh object; the Charge methods
 * pass a local one on to the reporter.
 */
#include "sdk/payments/AnalysisReport.h"

#include <cstdint>

#include "sdk/account/InnerAnalysis.h"

namespace Quorvel::Sdk::Payments {

platform::OrderedJson AnalysisReport::ProductProperties(const IAPOrder& order) {
    const auto& product = order.Product();
    // An order without a product still yields the full set of keys, with price 0 and empty
    // strings.
    const std::int64_t unitPrice = product ? product->Price() : 0;
    // Wraps like the 64-bit product of the original arithmetic, without overflow.
    const auto amount = static_cast<std::int64_t>(static_cast<std::uint64_t>(unitPrice) *
                                                  static_cast<std::uint64_t>(order.Quantity()));
    platform::OrderedJson j = platform::OrderedJson::object();
    j["#product_id"] = product ? product->Id() : "";
    j["product_name"] = product ? product->Name() : "";
    j["#unit_price"] = unitPrice;
    // With a unit price of 600 and quantity 3, "#amount" is 1800, in the same unit as the price.
    j["#quantity"] = order.Quantity();
    j["#amount"] = amount;
    j["#currency"] = product ? product->CurrencyCode() : "";
    return j;
}

platform::OrderedJson AnalysisReport::OrderProperties(const IAPOrder& order) {
    auto j = ProductProperties(order);
    j["#order_id"] = order.ID();
    j["#method"] = GetPaymentMethodName(order.Payment());
    return j;
}

platform::OrderedJson AnalysisReport::CompleteProperties(const IAPOrder& order,
                                                         const ZeltoIAPError* error) {
    auto j = OrderProperties(order);
    if (error) {
        // A given error decides the result alone, and the order's status is not read: code -2003,
        // which the bridges treat as a cancel, gives 3, another code such as 6001 gives 2.
        j["order_status"] = error->Code() == -2003 ? 3 : 2;
        j["return_code"] = error->Code();
        j["return_message"] = error->Message();
        return j;
    }
    switch (order.Status()) {
        // Waiting counts as paid: VerifyZeltoOrder completes an order in that state when payment
        // succeeded but verification failed.
        case OrderStatus::Waiting:
        case OrderStatus::Success: j["order_status"] = 1; break;
        case OrderStatus::Failure: j["order_status"] = 2; break;
        default: break;
    }
    j["return_code"] = 200;
    j["return_message"] = "支付成功";
    return j;
}

std::string AnalysisReport::GetPaymentMethodName(PaymentType type) {
    switch (type) {
        case PaymentType::AppleInAppPurchase: return "苹果内购";
        case PaymentType::GooglePay: return "谷歌支付";
        case PaymentType::AliPay: return "支付宝";
        case PaymentType::WeChatPay: return "微信支付";
        default: return "";
    }
}

void AnalysisReport::ChargeStart(const IAPOrder& order) {
    // The bridge reports this before the order is created, so no order id exists to send.
    auto j = ProductProperties(order);
    Account::InnerAnalysis::ReportEvent("charge_start", &j);
}

void AnalysisReport::ChargeOrder(const IAPOrder& order) {
    auto j = OrderProperties(order);
    Account::InnerAnalysis::ReportEvent("charge_order", &j);
}

void AnalysisReport::ChargeComplete(const IAPOrder& order, const ZeltoIAPError* error) {
    auto j = CompleteProperties(order, error);
    Account::InnerAnalysis::ReportEvent("charge_complete", &j);
}

void AnalysisReport::PageShow(const std::string& pageName) {
    Account::InnerAnalysis::ReportPageShow(pageName);
}

}  // namespace Quorvel::Sdk::Payments
