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

void AccountService::Login(const LoginApiClassPtr& apiClass, const LoginApiCallable& callable) {
    if (auto password = std::dynamic_pointer_cast<ApiLoginWithPassword>(apiClass)) {
        Logger::Info("使用密码登录，账号：" + password->Account);
        Manager.Login(std::move(password), callable);
    } else if (auto code = std::dynamic_pointer_cast<ApiLoginWithCode>(apiClass)) {
        Logger::Info("使用验证码登录，账号：" + code->Account);
        Manager.Login(std::move(code), callable);
    } else if (auto provider = std::dynamic_pointer_cast<ApiLoginWithProvider>(apiClass)) {
        Logger::Info("使用第三方登录，提供商：" + ToString(provider->Provider));
        Manager.Login(std::move(provider), callable);
    } else if (auto guest = std::dynamic_pointer_cast<ApiLoginWithGuest>(apiClass)) {
        Logger::Info("使用游客登录");
        Manager.Login(std::move(guest), callable);
    } else if (auto token = std::dynamic_pointer_cast<ApiLoginWithToken>(apiClass)) {
        Logger::Info("使用令牌登录");
        Manager.Login(std::move(token), callable);
    } else {
        callable.InvokeLoginFailure(std::make_shared<LoginApiError>(-1, "不支持的登录方式"));
    }
}

void AccountService::SwitchAccount(const std::string& uid,
                                   Core::ResultCallable<AccessTokenPtr> callable) {
    Logger::Info("调用切换 " + uid + " 账号");
    Manager.SwitchAccount(uid, std::move(callable));
}

std::vector<UserProfileView> AccountService::GetLocalRecord() const {
    Logger::Info("获取本地登录记录");
    std::vector<UserProfileView> profiles;
    for (const auto& record : Manager.GetLocalRecords()) profiles.push_back(record->Profile);
    return profiles;
}

void AccountService::RemoveLocalRecord(const std::string& uid) {
    Logger::Info("移除了 uid = " + uid + " 下的本地记录");
    Manager.RemoveRecord(uid);
}

void AccountService::OpenWechatMiniGame(const ZSDKWeChatExtraConfig& config) {
    NativeBridge::Instance().TryOpenMiniGame(config);
}

}  // namespace Quorvel::Sdk::Account
