/*
 * Runs a payment by replacing the current order with a Waiting clone and then handing control to
 * the shared core: straight to CreateZeltoOrder when one option is left, otherwise through the
 * selection page, whose pick comes back in OnPaymentExecuted.
 */
#include "sdk/payments/AndroidBridge.h"

#include "sdk/payments/Logger.h"
#include "sdk/payments/PaySend.h"

namespace Quorvel::Sdk::Payments {

AndroidBridge::AndroidBridge()
    : AndroidBridgeCore(Variant{.clearOnFinish = false,
                                .productCheckInfo = false,
                                .createdLogged = false,
                                .alertWithOneOption = false,
                                .alipay6001Cancels = false}) {}

void AndroidBridge::ExecutePay(const IAPOrder& order) {
    innerOrder_ = nullptr;
    innerOrder_ = order.Clone();
    innerOrder_->SetStatus(OrderStatus::Waiting);
    // Reset per payment, since OnCreateFailed reads it: a pick left over from an earlier order
    // would let a single-option order raise the limit alert.
    pickedOnPage_ = false;
    if (paymentOptions_.empty()) {
        Logger::LogWarning("服务后台未配置或开启任何支付功能");
        Notify(innerOrder_, OrderFlow::Failed, ZeltoIAPError::NoAnyPayment());
        return;
    }
    if (accountService_)
        innerOrder_->UserID = detail::SignedInUserId(*accountService_);
    if (paymentOptions_.size() == 1) {
        innerOrder_->SetPayment(paymentOptions_.front()->Type());
        CreateZeltoOrder();
        return;
    }
    OpenSelectPage();
}

void AndroidBridge::OnCancelledFromUI() {
    Logger::Info("用户取消选择支付方式 UI 交互");
    if (innerOrder_)
        Notify(innerOrder_, OrderFlow::Failed, ZeltoIAPError::Cancelled());
}

}  // namespace Quorvel::Sdk::Payments
