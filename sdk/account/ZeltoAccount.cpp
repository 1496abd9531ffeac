#include "sdk/account/ZeltoAccount.h"

#include <stdexcept>

#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

constexpr const char* kNotStarted = "[ZeltoAccount] 请先调用核心模块初始化方法";

// The account module, once the SDK's set-up has finished.
AccountService& Module() {
    auto& registry = Core::ModuleRegister::Service();
    if (!registry.SetupDone())
        throw std::logic_error(kNotStarted);
    auto module = std::dynamic_pointer_cast<AccountService>(
        registry.Get(Core::ServiceIdentifier::AccountService));
    if (!module)
        throw std::logic_error(kNotStarted);
    return *module;
}

}  // namespace

std::shared_ptr<ApiLoginWithPassword> ZeltoAccountAPI::CreateLoginWithPasswordFlow() const {
    return std::make_shared<ApiLoginWithPassword>();
}
std::shared_ptr<ApiLoginWithCode> ZeltoAccountAPI::CreateLoginWithCodeFlow() const {
    return std::make_shared<ApiLoginWithCode>();
}
std::shared_ptr<ApiLoginWithGuest> ZeltoAccountAPI::CreateLoginWithGuestFlow() const {
    return std::make_shared<ApiLoginWithGuest>();
}
std::shared_ptr<ApiLoginWithProvider> ZeltoAccountAPI::CreateLoginWithProviderFlow() const {
    return std::make_shared<ApiLoginWithProvider>();
}
std::shared_ptr<ApiLoginWithToken> ZeltoAccountAPI::CreateLoginWithTokenFlow() const {
    return std::make_shared<ApiLoginWithToken>();
}

void ZeltoAccountAPI::Login(const LoginApiClassPtr& apiClass,
                            const LoginApiCallable& callable) const {
    Module().Login(apiClass, callable);
}

ZeltoAccountAPI& ZeltoAccount::API() {
    static ZeltoAccountAPI api;  // the one instance
    return api;
}

bool ZeltoAccount::DebugLog() {
    return Logger::Enable();
}

void ZeltoAccount::SetDebugLog(bool enable) {
    Logger::SetEnable(enable);
}

AccountSettings& ZeltoAccount::Settings() {
    return AccountSettings::Instance();
}

void ZeltoAccount::Login(LoginCallable callable) {
    Module().Login(std::move(callable));
}

void ZeltoAccount::Logout() {
    Module().Logout();
}

void ZeltoAccount::OpenWechatMiniGame(const ZSDKWeChatExtraConfig& config) {
    Module().OpenWechatMiniGame(config);
}

}  // namespace Quorvel::Sdk::Account
