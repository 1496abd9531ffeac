#pragma once
// The account module's entry points into the SDK: its registration (the
// player calls PreRegisterModule after the core's RegisterCoreModules(),
// before the game starts the SDK) and the contact-us hook of the login
// pages, which reaches the customer-service module only by a notification.
#include <functional>

namespace Quorvel::Sdk::Account {

class RegisterModuleImpl {
public:
    RegisterModuleImpl() = delete;
    // Registers AccountService::Instance() (made by this first use); a
    // second call is ignored by the registry.
    static void PreRegisterModule();
};

class CustomerService {
public:
    static constexpr const char* kCustomerServiceModule = "SDK.ZeltoCustomerService";
    static constexpr const char* kOpenContactUsNotification = "SDK.OpenContactUs.Message";

    CustomerService() = delete;
    // With the customer-service module registered: Info "通知打开联系客服界面",
    // the notification, true; else Warning "未接入客服服务 SDK", false. Then
    // onFinishAction (may be empty) with the result.
    static void OpenContactUs(const std::function<void(bool)>& onFinishAction);
};

}  // namespace Quorvel::Sdk::Account
