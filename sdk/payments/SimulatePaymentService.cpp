/*
 * Chains two server requests on one private clone of the caller's order. ExecutePay posts the
 * create request, and its success handler calls PayAndConfirm, which posts the status request.
 * Steps go out through ZeltoIAP::NotifyPayObserver in the order Create, Paying, Completed; an
 * error answer to either request ends the run with Failed instead. Setup has to come before
 * ExecutePay, because the network service used by both requests is looked up there.
 */
#include "sdk/payments/SimulatePaymentService.h"

#include "platform/base/Format.h"
#include "sdk/payments/IAPRequests.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/PaySend.h"
#include "sdk/payments/PaymentOptions.h"
#include "sdk/payments/ZeltoIAP.h"

namespace Quorvel::Sdk::Payments {

SimulatePaymentService& SimulatePaymentService::Instance() {
    static auto* instance = new SimulatePaymentService();  // lives until the process ends
    return *instance;
}

void SimulatePaymentService::Setup() {
    // The lookups happen on the first call only, so a service registered or replaced afterwards is
    // not picked up here.
    if (setupflag_)
        return;
    setupflag_ = true;
    auto& registry = Core::ModuleRegister::Service();
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    accountService_ =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
}

void SimulatePaymentService::ExecutePay(const IAPOrder& order, const std::string& system) {
    // The answer handlers share this clone by pointer, which keeps it alive until the last of them
    // is gone and leaves the caller's order unchanged.
    auto copy = order.Clone();
    copy->SetEnvironment(OrderEnvironment::Simulate);
    copy->SetStatus(OrderStatus::Waiting);
    // A user id set by the caller wins; the signed-in account fills in an empty one only.
    if (accountService_ && copy->UserID.empty())
        copy->UserID = detail::SignedInUserId(*accountService_);
    Logger::Info("发起创建模拟订单 - " + copy->Product()->Id() + ", uid = " + copy->UserID);
    // The success handler holds a raw this, which relies on the shared instance never being
    // destroyed.
    detail::SendPay(
        network_, std::make_shared<PostSimCreateOrderRequest>(*copy, system),
        [this, copy](const IAPCreateOrderRespone& answer) {
            Logger::Info(platform::Format("创建模拟订单成功 - {0}",
                                          MaskedForLog(Core::EncodeJson(answer))));
            // Set before the switch is tested, so a refused order also reaches the observers with
            // its server id.
            copy->SetID(answer.OrderId);
            if (!answer.SimulateEnable) {
                // The refusal also turns the local setting off. The run ends here with code -1 and
                // PayAndConfirm is not reached.
                IAPConfigSettings::SetEnableSimulate(false);
                ZeltoIAP::NotifyPayObserver(
                    *copy, OrderFlow::Failed,
                    std::make_shared<const ZeltoIAPError>(-1, "模拟支付已关闭，无法创建模拟订单"));
                return;
            }
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Create);
            PayAndConfirm(copy);
        },
        [copy](const Core::ServiceError& error) {
            Logger::Info(platform::Format("创建模拟订单失败 - {0}, {1}", error.Code(),
                                          MaskedForLog(error.Message())));
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Failed,
                                        WarpperServiceError::ToIAPError(error));
        });
}

void SimulatePaymentService::PayAndConfirm(const IAPOrderPtr& copy) {
    Logger::Info("发起支付模拟订单 - " + copy->ID());
    // Reported before the request is sent, so Paying cannot arrive after Completed or Failed.
    ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Paying);
    Logger::Info("发起验证模拟订单 - " + copy->ID());
    detail::SendPay(
        network_, std::make_shared<PostSimOrderStatusRequest>(copy->ID()),
        [copy](const IAPOrderStatusRespone& answer) {
            Logger::Info(platform::Format("验证模拟订单成功 - {0}",
                                          MaskedForLog(Core::EncodeJson(answer))));
            // The dispatcher clones the order it is given, so the status must be in place before
            // the notice.
            copy->SetStatus(answer.Status());
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Completed);
        },
        [copy](const Core::ServiceError& error) {
            Logger::Info(platform::Format("验证模拟订单失败 - {0}, {1}", error.Code(),
                                          MaskedForLog(error.Message())));
            copy->SetStatus(OrderStatus::Waiting);
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Failed,
                                        WarpperServiceError::ToIAPError(error));
        });
}

}  // namespace Quorvel::Sdk::Payments
