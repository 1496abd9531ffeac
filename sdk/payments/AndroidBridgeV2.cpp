/*
 * Puts the configuration check in front of the shared order steps: ExecutePay reaches
 * StartPaymentFlow at once or from the fetch's success callback, and that method branches to
 * simulation, to a single option or to the page. Refusals before an order is stored are reported
 * on a clone and leave innerOrder_ as it was.
 */
#include "sdk/payments/AndroidBridgeV2.h"

#include "sdk/payments/AnalysisReport.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/PaySend.h"
#include "sdk/payments/SimulatePaymentService.h"
#include "sdk/payments/ui/PaymentSelectUI.h"

namespace Quorvel::Sdk::Payments {

void AndroidBridgeV2::ExecutePay(const IAPOrder& order) {
    if (!coreConfiguration_) {
        Notify(order.Clone(), OrderFlow::Failed,
               std::make_shared<const ZeltoIAPError>(-1, "configuration service not integrated"));
        return;
    }
    if (coreConfiguration_->IsUpdated()) {
        StartPaymentFlow(order);
        return;
    }
    // The fetch may answer after the caller's order is gone, so the callbacks work on this clone.
    const IAPOrderPtr copy = order.Clone();
    coreConfiguration_->FetchServerConfig(Core::ResultCallable<Core::AppServerConfigPtr>(
        [this, copy](const Core::AppServerConfigPtr&) {
            Logger::Info("尝试再次获取服务配置更新成功");
            StartPaymentFlow(*copy);
        },
        [copy](const Core::ServiceError& error) {
            auto converted = WarpperServiceError::ToIAPError(error);
            // Swaps in the predefined error of the same code, so observers get its message instead
            // of the one the service sent.
            if (converted->Code() == ZeltoIAPError::PackageNameInvalid()->Code())
                converted = ZeltoIAPError::PackageNameInvalid();
            Notify(copy, OrderFlow::Failed, converted);
        }));
}

void AndroidBridgeV2::StartPaymentFlow(const IAPOrder& order) {
    if (IAPConfigSettings::EnableSimulate()) {
        StartSimulatePaymentFlow(order);
        return;
    }
    if (paymentOptions_.empty()) {
        Logger::LogWarning("服务后台未配置或开启任何支付功能");
        Notify(order.Clone(), OrderFlow::Failed, ZeltoIAPError::NoAnyPayment());
        return;
    }
    innerOrder_ = order.Clone();
    innerOrder_->SetStatus(OrderStatus::Waiting);
    if (accountService_)
        innerOrder_->UserID = detail::SignedInUserId(*accountService_);
    pickedOnPage_ = false;
    // Reported once the order is stored with its user id, but before an option is chosen, so a
    // payment abandoned on the page still counts as started.
    AnalysisReport::ChargeStart(*innerOrder_);
    if (paymentOptions_.size() == 1) {
        innerOrder_->SetPayment(paymentOptions_.front()->Type());
        CreateZeltoOrder();
        return;
    }
    OpenSelectPage();
}

void AndroidBridgeV2::StartSimulatePaymentFlow(const IAPOrder& order) {
    innerOrder_ = order.Clone();
    innerOrder_->SetStatus(OrderStatus::Waiting);
    if (accountService_)
        innerOrder_->UserID = detail::SignedInUserId(*accountService_);
    innerOrder_->SetPayment(PaymentType::WeChatPay);
    AnalysisReport::ChargeStart(*innerOrder_);
    SimulatePaymentService::Instance().ExecutePay(*innerOrder_, "");
}

void AndroidBridgeV2::OnCancelledFromUI() {
    Logger::Info("用户取消选择支付方式 UI 交互");
    PaymentSelectUI::Instance().Close();
    // The order may already have been cleared by the finish notification; then there is nothing to
    // cancel and no step is sent.
    if (innerOrder_)
        Notify(innerOrder_, OrderFlow::Failed, ZeltoIAPError::Cancelled());
}

}  // namespace Quorvel::Sdk::Payments
