#include "sdk/account/AccountService.h"

#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/Logger.h"
#include "sdk/account/LogoutService.h"
#include "sdk/account/NativeBridge.h"

namespace Quorvel::Sdk::Account {

const std::shared_ptr<AccountService>& AccountService::Instance() {
    static const auto instance = std::make_shared<AccountService>();  // lives for the process
    return instance;
}

void AccountService::RefreshInnerToken(Core::ResultCallable<> callable) {
    Logger::Info("触发刷新内部令牌");
    Manager.RefreshInnerToken(std::move(callable));
}

void AccountService::Setup() {
    auto& center = Core::NotificationCenter::Default();
    center.AddObserver(observer_, std::string(AccountManager::kLoginSuccess),
                       [this] { onLogin_.Raise(); });
    center.AddObserver(observer_, LogoutService::NotificationLogoutKey,
                       [this] { onLogout_.Raise(); });
    network_ = Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(
        Core::ServiceIdentifier::Network);
    Manager.Initialize();
    NativeBridge::Instance().Initialize();
    InnerAnalysis::Initialize();
    Logger::Info("初始化成功");
}

void AccountService::OpenWechatMiniGame(const ZSDKWeChatExtraConfig& config) {
    NativeBridge::Instance().TryOpenMiniGame(config);
}

}  // namespace Quorvel::Sdk::Account
