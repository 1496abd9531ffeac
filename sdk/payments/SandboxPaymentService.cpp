/*
 * Takes a sandbox order through creation and verification on the server, with no store payment in
 * between. ExecutePay works on a clone and sends the creation; its success action calls Verify,
 * which sends the second request. Observers hear Create, Paying and Completed in turn, or Failed
 * when a request fails. Setup must run first, as it fetches the services used here; without a
 * network service SendPay answers with a failure.
 */
#include "sdk/payments/SandboxPaymentService.h"

#include "platform/base/Format.h"
#include "sdk/payments/IAPRequests.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/PaySend.h"
#include "sdk/payments/ZeltoIAP.h"

namespace Quorvel::Sdk::Payments {

SandboxPaymentService& SandboxPaymentService::Instance() {
    static auto* instance = new SandboxPaymentService();  // lives until the process ends
    return *instance;
}

void SandboxPaymentService::Setup() {
    // The lookup happens once, so a service registered after the first call is not picked up.
    if (setupflag_)
        return;
    setupflag_ = true;
    auto& registry = Core::ModuleRegister::Service();
    coreConfiguration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    accountService_ =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
}

void SandboxPaymentService::ExecutePay(const IAPOrder& order) {
    // The caller's order stays unchanged. The actions below capture this clone by shared pointer,
    // which keeps it alive until the answer arrives.
    auto copy = order.Clone();
    copy->SetStatus(OrderStatus::Waiting);
    copy->SetPayment(PaymentType::SandboxPay);
    // The signed-in user replaces the order's user id, with "" when there is no profile. Without
    // an account service the cloned id stays.
    if (accountService_)
        copy->UserID = detail::SignedInUserId(*accountService_);
    Logger::Info("发起创建沙盒订单 - " + copy->Product()->Id() + ", uid = " + copy->UserID);
    detail::SendPay(
        network_,
        std::make_shared<PostCreateSandboxOrder>(*copy),
        [this, copy](const IAPCreateOrderRespone& answer) {
            Logger::Info(platform::Format("创建沙盒订单成功 - {0}",
                                          MaskedForLog(Core::EncodeJson(answer))));
            // Must precede Verify, whose request reads the order id from the clone as it is built.
            copy->SetID(answer.OrderId);
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Create);
            Verify(copy);
        },
        [copy](const Core::ServiceError& error) {
            Logger::Info(platform::Format("创建沙盒订单失败 - {0}, {1}", error.Code(),
                                          MaskedForLog(error.Message())));
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Failed,
                                        WarpperServiceError::ToIAPError(error));
        });
}

void SandboxPaymentService::Verify(const IAPOrderPtr& copy) {
    Logger::Info("发起支付沙盒订单 - " + copy->ID());
    ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Paying);
    Logger::Info("发起验证沙盒订单 - " + copy->ID());
    detail::SendPay(
        network_,
        std::make_shared<PostVerifySandboxOrderRequest>(*copy),
        [copy](const IAPCreateOrderRespone& answer) {
            // Set before the notification, so observers of Completed already see Success.
            copy->SetStatus(OrderStatus::Success);
            Logger::Info(platform::Format("验证沙盒订单成功 - {0}",
                                          MaskedForLog(Core::EncodeJson(answer))));
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Completed);
        },
        [copy](const Core::ServiceError& error) {
            Logger::Info(platform::Format("验证沙盒订单失败 - {0}, {1}", error.Code(),
                                          MaskedForLog(error.Message())));
            // The order goes back to Waiting, the same status it has when creation fails.
            copy->SetStatus(OrderStatus::Waiting);
            ZeltoIAP::NotifyPayObserver(*copy, OrderFlow::Failed,
                                        WarpperServiceError::ToIAPError(error));
        });
}

}  // namespace Quorvel::Sdk::Payments
