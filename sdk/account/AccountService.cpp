/*
 * Gives the game one entry point for account work: it logs the calls and forwards them to Manager,
 * which does the work and answers the callables. Login, register and password-reset requests
 * arrive as base pointers and are sorted here by their runtime type; a type that is not supported
 * is answered here with -1. Setup ties the login and logout notifications to the service's own
 * events and starts the manager, the native bridge and the analysis.
 */
#include "sdk/account/AccountService.h"

#include "platform/base/Format.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/Logger.h"
#include "sdk/account/LogoutService.h"
#include "sdk/account/NativeBridge.h"

namespace Quorvel::Sdk::Account {

const std::shared_ptr<AccountService>& AccountService::Instance() {
    // A function-local static is built on the first call, even when threads race for it, and the
    // returned reference stays valid because the pointer itself is static.
    static const auto instance = std::make_shared<AccountService>();  // lives for the process
    return instance;
}

void AccountService::RefreshInnerToken(Core::ResultCallable<> callable) {
    Logger::Info("触发刷新内部令牌");
    Manager.RefreshInnerToken(std::move(callable));
}

// The observers go in before Manager.Initialize, so a login or logout notification posted during
// it already reaches onLogin_ or onLogout_.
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

// The first cast that fits picks the Manager.Login overload. A null apiClass fits none and ends in
// the last branch, just like an unknown type.
void AccountService::Login(const LoginApiClassPtr& apiClass, const LoginApiCallable& callable) {
    if (auto password = std::dynamic_pointer_cast<ApiLoginWithPassword>(apiClass)) {
        // The account is logged before std::move gives the pointer away; the branches below that
        // log a field need the same order.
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

// Returns a new vector in the order of the manager's records, empty when there are none.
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

// The cast also sends a null apiClass to the -1 failure, so the manager's Register is only given a
// non-null api, whose fields are read unchecked further down.
void AccountService::RegisterAccountAPI(const RegisterApiClassPtr& apiClass,
                                        const RegisterCallable& callable) {
    if (auto api = std::dynamic_pointer_cast<ApiRegisterWithPassword>(apiClass)) {
        Logger::Info("发起注册账号流程：" + api->Account);
        Manager.Register(api, callable);
        return;
    }
    callable.InvokeRegisterFailure(std::make_shared<RegisterAccountError>(-1, "不支持的注册方式"));
}

// Guards the reset service in the same way: a null request or one of another type does not reach
// it.
void AccountService::RetrieveAccountAPI(const RetrieveApiClassPtr& apiClass,
                                        const RetrieveCallable& callable) {
    if (auto api = std::dynamic_pointer_cast<ApiRetrieveWithCode>(apiClass)) {
        Logger::Info("发起找回账号流程：" + api->Account);
        Manager.Retrieve(api, callable);
        return;
    }
    callable.InvokeRetrieveFailure(std::make_shared<RetrieveAccountError>(-1, "不支持的找回方式"));
}

// A null api is not refused here; the deletion service sends an empty code for it.
void AccountService::DeleteAccountAPI(const std::shared_ptr<ApiDeleteAccountWithCode>& api,
                                      DeleteAccountCallable callable) {
    Logger::Info("发起注销账号流程");
    Manager.DeleteAccount(api, std::move(callable));
}

void AccountService::RevokeDeleteAccount(RevokeDeleteAccountCallable callable) {
    Logger::Info("撤销注销账号流程");
    Manager.RevokeDeleteAccount(std::move(callable));
}

// The profile has to come first: RefreshInnerTokenVerify compares the token's category with
// CurrentUserProfile, so a stale guest profile would make it skip the new token. A failed profile
// refresh ends the chain and the token is left as it is.
void AccountService::UpdateProfile(Core::ResultCallable<> callable) {
    Logger::Info("更新当前用户信息");
    Manager.RefreshUserProfile(Core::ResultCallable<>(
        [this, callable] { Manager.RefreshInnerTokenVerify(callable); },
        [callable](const Core::ServiceError& error) { Core::AnswerFailure(callable, error); }));
}

void AccountService::SendCode(const std::string& number, SendCodeType type,
                              SendCodeCallable callable) {
    Logger::Info(platform::Format("发送验证码到 {0}，类型：{1}", number, ToString(type)));
    Manager.SendCode(number, type, std::move(callable), true);
}

// No number is given for the account already bound, so false turns off the number checks, which
// would refuse the empty string with NoContent.
void AccountService::SendCode(SendCodeType type, SendCodeCallable callable) {
    Logger::Info(platform::Format("发送验证码到当前绑定的账号，类型：{0}", ToString(type)));
    Manager.SendCode("", type, std::move(callable), false);
}

void AccountService::VerifyCode(const std::string& number, const std::string& code,
                                SendCodeType type, VerifyCodeCallable callable) {
    Logger::Info("验证 " + number + " 的验证码 ");
    Manager.VerifyCode(number, code, type, std::move(callable));
}

void AccountService::FetchBindInfo(BindStatusCallable callable) {
    Logger::Info("获取绑定状态");
    Manager.FetchBindInfo(std::move(callable));
}

// A null api is replaced by a default-built object, so the manager's own checks decide, as for
// other input.
void AccountService::BindEmailOrPhone(const std::shared_ptr<ApiBindWithCode>& api,
                                      BindCallable callable) {
    const ApiBindWithCode empty;
    const ApiBindWithCode& a = api ? *api : empty;
    Logger::Info("调用绑定手机号或邮箱 " + a.Account);
    Manager.BindEmailOrPhone(a.Account, a.Password, a.Code, std::move(callable));
}

void AccountService::BindEmailOrPhone(const std::string& number, const std::string& password,
                                      const std::string& code, BindCallable callable) {
    Logger::Info("调用绑定手机号或邮箱 " + number);
    Manager.BindEmailOrPhone(number, password, code, std::move(callable));
}

void AccountService::BindProvider(AccountProviders provider, BindCallable callable) {
    Logger::Info(platform::Format("调用绑定 {0}", ToString(provider)));
    Manager.BindProvider(provider, std::move(callable));
}

// A null api becomes Unknown and is passed on, so the manager needs no null case.
void AccountService::BindProvider(const std::shared_ptr<ApiBindWithProvider>& api,
                                  BindCallable callable) {
    const AccountProviders provider = api ? api->Provider : AccountProviders::Unknown;
    Logger::Info(platform::Format("调用绑定第三方账号 {0}", ToString(provider)));
    Manager.BindProvider(provider, std::move(callable));
}

void AccountService::UnBindProvider(const std::string& providerId,
                                    Core::ResultCallable<> callable) {
    Logger::Info("调用解除绑定 " + providerId);
    Manager.UnBindProvider(providerId, std::move(callable));
}

// A null api becomes Unknown, which the manager refuses with -1 once the session test and the
// status fetch have passed.
void AccountService::UnBindProvider(const std::shared_ptr<ApiUnbindWithProvider>& api,
                                    UnbindCallable callable) {
    const AccountProviders provider = api ? api->Provider : AccountProviders::Unknown;
    Logger::Info(platform::Format("调用解除绑定 {0}", ToString(provider)));
    Manager.UnBindProvider(provider, std::move(callable));
}

}  // namespace Quorvel::Sdk::Account
