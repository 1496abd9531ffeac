/*
 * Answers a product request within the call itself, and ends a payment either in the simulated
 * service or with a Failed notice to the pay observer.
 */
#include "sdk/payments/DefaultBridge.h"

#include "sdk/payments/Logger.h"
#include "sdk/payments/SimulatePaymentService.h"

namespace Quorvel::Sdk::Payments {

void DefaultBridge::Setup() { Logger::LogWarning("当前平台暂不支持支付功能。"); }

void DefaultBridge::FetchProductList(const std::vector<std::string>&,
                                     ProductListCallable callable) {
    Core::AnswerSuccess(callable, std::vector<IAPProductPtr>());
}

void DefaultBridge::ExecutePay(const IAPOrder& order) {
    if (IAPConfigSettings::EnableSimulate()) {
        // The payment type is set on a copy, so the caller's order keeps its own. The copy still
        // shares the product and payer records.
        auto copy = order.Clone();
        copy->SetPayment(PaymentType::GooglePay);
        SimulatePaymentService::Instance().ExecutePay(*copy, "");
        return;
    }
    Logger::LogWarning("当前环境暂不支持该功能，请使用移动端进行。");
    ZeltoIAP::NotifyPayObserver(order, OrderFlow::Failed, ZeltoIAPError::NoAnyPayment());
}

}  // namespace Quorvel::Sdk::Payments
