/*
 * Puts the account service into the SDK's module registry and passes contact-us requests on by
 * notification when the customer-service module is registered.
 */
#include "sdk/account/RegisterModuleImpl.h"

#include <string>

#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Account {

void RegisterModuleImpl::PreRegisterModule() {
    Core::ModuleRegister::Service().Register(AccountService::Instance());
}

void CustomerService::OpenContactUs(const std::function<void(bool)>& onFinishAction) {
    const bool present = Core::ModuleRegister::Service().Get(kCustomerServiceModule) != nullptr;
    if (present) {
        Logger::Info("通知打开联系客服界面");
        Core::NotificationCenter::Default().Post(std::string(kOpenContactUsNotification));
    } else {
        Logger::Warning("未接入客服服务 SDK");
    }
    // Runs on both paths. True means that the module was found and the notification posted, not
    // that a page has opened.
    if (onFinishAction)
        onFinishAction(present);
}

}  // namespace Quorvel::Sdk::Account
